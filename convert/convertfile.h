#pragma once

#include <cstdint>
#include <string>

#include "conversionoptions.h"
#include "messagebox.h"
#include "textfile.h"

// Converts the chat log at Path into Path's ".log" sibling: one line
// "name:message" per entry of the selected channels. Shows exactly one
// report on Box and returns 1 when the whole input was converted, 0 when a
// report of failure was shown. Both files are closed before the report
// appears, so a file reported as done is complete on disk.
// Exceptions other than the conversion's own failures (std::bad_alloc)
// pass to the caller, with both files closed and no report shown.
int ConvertFile(const std::string& Path, const ConversionOptions& Options, TMessageBox& Box);

// An entry whose message line is empty while player remarks are being
// dropped; Line is the output line the entry would have taken.
struct TInvalidEntry {
    std::int64_t Line;
};

// A read from the input failed before its end.
struct TReadFailure {
    int Error;
};

// The conversion loop over open streams: reads entries from Input until its
// end and writes the kept ones to Output. Throws TInvalidEntry or
// TReadFailure; Output then holds every line written before.
void ConvertEntries(TTextInput& Input, TTextOutput& Output, const ConversionOptions& Options);
