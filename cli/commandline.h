#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "conversionoptions.h"

// What the command line asks for.
struct TCommandLine {
    enum class TAction { Convert, Help, Version };
    TAction Action = TAction::Convert;
    ConversionOptions Options;
    std::vector<std::string> Paths;
};

// A command line that makes no sense; Message says why, in one line that
// names the program, in the user's language.
struct TUsageError {
    std::string Message;
};

// Reads the arguments after the program's name. Options may stand anywhere
// before "--", which ends them; within a group of options (the channels)
// the one given last wins, as only one radio button can be on, and so does
// the last value of an option given twice. A value is the next argument
// ("-o DIR", "--output-dir DIR") or follows "=" ("--output-dir=DIR").
// "-" is a PATH, standard input, wherever it stands. Throws TUsageError
// for an unknown option, a value missing or given to a switch, or no PATH
// at all.
TCommandLine ParseCommandLine(const std::vector<std::string>& Args);

// The help, in the user's language, ending with a line break: the usage
// and a line for each option made from the table of options, with the
// command line's own flags after them.
std::string HelpText();

// The columns a terminal gives Text (UTF-8): two for the wide characters of
// East Asian scripts and the full-width forms, one for the rest. The help
// is laid out by it.
std::size_t Columns(std::string_view Text);
