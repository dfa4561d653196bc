#include "run.h"

#include <algorithm>
#include <new>

#include "commandline.h"
#include "consolebox.h"
#include "convertfile.h"
#include "dropwalk.h"
#include "lookup.h"
#include "outofmemory.h"
#include "quotename.h"
#include "translate.h"

namespace {

constexpr int ExitCompleted = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// One line on Stream, written and flushed at once: lines on the two
// streams then keep their order when both go to one terminal or file.
void PrintLine(std::ostream& Stream, const std::string& Line) { Stream << Line + "\n" << std::flush; }

// Why Path cannot be walked at all, as a line naming it. A drop never
// holds such a path, but a typed one can be mistyped, and a script must
// not take silence for success.
std::string Unreachable(const std::string& Path, TLookup Found, const std::error_code& Error) {
    if (Found == TLookup::Missing)
        return FormatText(Translate("%s: no such file or folder"), {QuotedName(Path)});
    return FormatText(Translate("%s: cannot be examined: %s"), {QuotedName(Path), SystemReason(Error)});
}

// Whether everything meant for Out got there; if not, says so on Err: a
// help or a report that was lost must not end in silence.
bool OutputWritten(const std::ostream& Out, std::ostream& Err) {
    if (Out)
        return true;
    PrintLine(Err, Translate("tavimor-convert: cannot write to standard output"));
    return false;
}

}  // namespace

int RunConverter(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    TCommandLine commandLine;
    try {
        commandLine = ParseCommandLine(Args);
    } catch (const TUsageError& error) {
        // The fault and where to read more; the whole help would bury the
        // fault on a small terminal.
        PrintLine(Err, error.Message);
        PrintLine(Err, Translate("Try 'tavimor-convert --help' for more information."));
        return ExitUsage;
    }
    if (commandLine.Action == TCommandLine::TAction::Help) {
        Out << HelpText() << std::flush;
        return OutputWritten(Out, Err) ? ExitCompleted : ExitFailed;
    }
    if (commandLine.Action == TCommandLine::TAction::Version) {
        Out << "tavimor-convert " TAVIMOR_VERSION "\n" << std::flush;
        return OutputWritten(Out, Err) ? ExitCompleted : ExitFailed;
    }

    const ConversionOptions& chosen = commandLine.Options;
    // Before any file is touched: a folder that cannot take the outputs
    // would fail every file alike.
    if (!chosen.OutputFolder.empty()) {
        if (const std::error_code error = OutputFolderError(chosen.OutputFolder)) {
            PrintLine(Err, FormatText(Translate("tavimor-convert: output folder %s: %s"),
                                      {QuotedName(chosen.OutputFolder), SystemReason(error)}));
            PrintLine(Err, Translate("Try 'tavimor-convert --help' for more information."));
            return ExitUsage;
        }
    }
    // With standard input among the PATHs, standard output carries the log
    // alone, and every report goes to standard error.
    const bool filtering = std::find(commandLine.Paths.begin(), commandLine.Paths.end(), "-") !=
                           commandLine.Paths.end();
    std::ostream& completions = filtering ? Err : Out;

    bool allCompleted = true;
    // The whole run is one drop: a.txt and a.TXT must not overwrite each
    // other's a.log, whether named together or found in one folder.
    TDropOutputs written;
    const TOptionsSource options = [&] { return chosen; };
    const TConverter convert = [&](const TInputPath& Input, const ConversionOptions& Options) {
        TConsoleBox box(Input.Path, completions, Err);
        const int result = ConvertFile(Input, Options, box, written);
        if (result != 1)
            allCompleted = false;
        return result;
    };
    // A window passes over what holds no log in silence; a script must
    // hear why a path it named gave nothing. A folder without a log is
    // no failure, but a file named that is not a log, or a folder that
    // cannot be read, leaves something unconverted.
    TWalkNotices notices;
    notices.Unreadable = [&](const std::string& Path, const std::error_code& Error) {
        PrintLine(Err, FormatText(Translate("%s: cannot be read: %s"), {QuotedName(Path), SystemReason(Error)}));
        allCompleted = false;
    };
    notices.NotTextFile = [&](const std::string& Path) {
        PrintLine(Err, FormatText(Translate("%s: not a .txt file"), {QuotedName(Path)}));
        allCompleted = false;
    };
    notices.NoTextFile = [&](const std::string& Path) {
        PrintLine(Err, FormatText(Translate("%s: no .txt file in this folder"), {QuotedName(Path)}));
    };
    notices.Unreachable = [&](const std::string& Path, TLookup Found, const std::error_code& Error) {
        PrintLine(Err, Unreachable(Path, Found, Error));
        allCompleted = false;
    };
    // A report on a console never waits for a person, so the walk may hold
    // a folder open for all of its logs.
    const auto filter = [&] {
        TConsoleBox box("-", Err, Err);
        TFilterResult result = TFilterResult::Failed;
        try {
            result = ConvertStandardInput(chosen, box);
        } catch (const std::bad_alloc&) {
            throw TOutOfMemory("-");
        }
        if (result != TFilterResult::Completed)
            allCompleted = false;
        return result;
    };
    try {
        // The PATHs between two "-" are walked as they stand; each "-" is
        // converted in its place.
        std::vector<std::string> paths;
        for (const std::string& path : commandLine.Paths) {
            if (path != "-") {
                paths.push_back(path);
                continue;
            }
            WalkDrop(paths, options, convert, notices, TFolderHold::PerFolder);
            paths.clear();
            // The reader of standard output has gone: the pipeline is over,
            // and the run ends quietly as SIGPIPE would end it (on Linux,
            // where the signal is not ignored, it already has). Later PATHs
            // are not touched.
            if (filter() == TFilterResult::PipeClosed)
                return ExitFailed;
        }
        WalkDrop(paths, options, convert, notices, TFolderHold::PerFolder);
    } catch (const TOutOfMemory& error) {
        // Ends the run as it ends a drop, naming the file on one line.
        PrintLine(Err, "tavimor-convert: " + TOutOfMemory::TextFor(QuotedName(error.Path())));
        return ExitFailed;
    }

    return OutputWritten(Out, Err) && allCompleted ? ExitCompleted : ExitFailed;
}
