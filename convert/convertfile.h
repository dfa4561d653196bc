#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "conversionoptions.h"
#include "messagebox.h"
#include "textfile.h"

// The outputs that one drop (or one run of the command line) has written,
// each with the input it came from. Two inputs can share an output: a.txt
// and a.TXT both give a.log. The second must not silently replace what the
// first one wrote.
class TDropOutputs {
public:
    // Whether the file Output (nothing: no file) was written in this drop
    // from an input other than Input.
    bool WrittenFromAnother(std::optional<TFileVersion> Output, TFileId Input) const;
    // Notes that the file Output was written from Input.
    void Written(TFileVersion Output, TFileId Input);

private:
    std::map<TFileVersion, TFileId> InputOf;
};

// A file that a drop gives to convert.
struct TInputPath {
    // What the person knows the file by; the reports name it.
    std::string Path;
    // False for an entry of a folder whose name no path of this platform
    // can carry as that one name: on Windows, a name that holds "\" or
    // ":", which Wine lists from a Linux disk as it is. Path would then
    // lead to another file, or to none, so the file is never opened by it;
    // it gets the report of a file that cannot be opened.
    bool Reachable = true;
    // The open folder that holds the file, where the caller holds it open
    // for all the files of a folder; nothing where the conversion is to
    // open it itself, and close it before its report.
    const TFolder* Folder = nullptr;
};

// Converts the chat log at Input.Path into its ".log" sibling, or into
// Options.OutputFolder when that is given: one line "name:message" per
// entry of the selected channels. Shows exactly one report on Box and
// returns 1 when the whole input was converted, 0 when a report of failure
// was shown.
// The ".log" file is replaced whole or not at all: it is the earlier file
// until the new one is complete (or cut short by an invalid entry), and it
// stays the earlier file when the conversion fails or is killed. It is in
// place, and both files and their folder are closed, before the report
// appears: a file reported as done is complete on disk, and nothing is held
// while the report waits. A folder given in Input.Folder is the caller's,
// and stays open: only a caller whose reports never wait gives one.
// Drop holds the outputs written so far in the same drop; an output that
// one of them wrote from another input is not replaced.
// Exceptions other than the conversion's own failures (std::bad_alloc)
// pass to the caller, with both files closed, the ".log" file untouched
// and no report shown. No line of a log is held whole, so memory runs out
// only when the system has none to give (the walk turns it into
// TOutOfMemory, naming the file).
int ConvertFile(const TInputPath& Input, const ConversionOptions& Options, TMessageBox& Box, TDropOutputs& Drop);

// How a conversion of standard input ended.
enum class TFilterResult {
    Completed,
    Failed,
    // Standard output is a pipe whose reader has gone: the pipeline is
    // over, and nobody is left to tell.
    PipeClosed,
};

// Converts the log on standard input onto standard output: the bytes that
// ConvertFile would put into X.log, written as they come, a block at a
// time, so memory stays as flat as for a file (fixed buffers and the
// current header line). Options.OutputFolder plays no part. Shows exactly
// one report on Box, unless the pipe closed. What went out cannot be taken
// back: on an invalid entry or a failed read, the lines before it have
// been written.
TFilterResult ConvertStandardInput(const ConversionOptions& Options, TMessageBox& Box);

// Why Folder cannot take the outputs of a run (it names nothing, is no
// folder, may not be written, or lies on a read-only file system), or no
// error. Checked before any file is converted; nothing is left in Folder.
std::error_code OutputFolderError(const std::string& Folder);

// An entry whose message line is empty while player remarks are being
// dropped; Line is the output line the entry would have taken.
struct TInvalidEntry {
    std::int64_t Line;
};

// A read from the input failed before its end.
struct TReadFailure {
    std::error_code Error;
};

// The conversion loop over open streams: reads entries from Input until its
// end, or until Output has failed, and writes the kept ones to Output.
// Throws TInvalidEntry or TReadFailure; Output then holds every line
// written before. Reads Input a block at a time (convertentries.cpp) and
// holds nothing but fixed buffers, however long the lines.
void ConvertEntries(TTextInput& Input, TTextOutput& Output, const ConversionOptions& Options);
