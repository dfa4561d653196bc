#include "run.h"

#include "commandline.h"
#include "consolebox.h"
#include "convertfile.h"
#include "dropwalk.h"
#include "lookup.h"

namespace {

constexpr int ExitCompleted = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// Why Path cannot be walked at all, or empty when it names something. A
// drop never holds such a path, but a typed one can be mistyped, and a
// script must not take silence for success.
std::string Unreachable(const std::string& Path) {
    std::error_code error;
    switch (LookUp(Path, error)) {
    case TLookup::Found:
        return {};
    case TLookup::Missing:
        return "no such file or folder";
    case TLookup::Failed:
        break;
    }
    return "cannot be examined: " + error.message();
}

}  // namespace

int RunConverter(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    TCommandLine commandLine;
    try {
        commandLine = ParseCommandLine(Args);
    } catch (const TUsageError& error) {
        Err << "tavimor-convert: " << error.Message << '\n' << UsageText << std::flush;
        return ExitUsage;
    }
    if (commandLine.Action == TCommandLine::TAction::Help) {
        Out << UsageText << std::flush;
        return Out ? ExitCompleted : ExitFailed;
    }
    if (commandLine.Action == TCommandLine::TAction::Version) {
        Out << "tavimor-convert " TAVIMOR_VERSION "\n" << std::flush;
        return Out ? ExitCompleted : ExitFailed;
    }

    bool allCompleted = true;
    // The whole run is one drop: a.txt and a.TXT must not overwrite each
    // other's a.log, whether named together or found in one folder.
    TDropOutputs written;
    const TOptionsSource options = [&] { return commandLine.Options; };
    const TConverter convert = [&](const TInputPath& Input, const ConversionOptions& Options) {
        TConsoleBox box(Input.Path, Out, Err);
        const int result = ConvertFile(Input, Options, box, written);
        if (result != 1)
            allCompleted = false;
        return result;
    };
    // A window can pass over a folder it cannot read; a script must hear
    // that nothing in it was converted.
    const TUnreadableFolder unreadable = [&](const std::string& Path, const std::error_code& Error) {
        Err << Path + ": cannot be read: " + Error.message() + "\n" << std::flush;
        allCompleted = false;
    };
    // The paths are walked one at a time only so that a PATH naming nothing
    // is reported in its place among the conversions' reports; the walk
    // keeps nothing from one path to the next, so this is the same as one
    // drop of all of them.
    for (const std::string& path : commandLine.Paths) {
        if (std::string why = Unreachable(path); !why.empty()) {
            Err << path + ": " + why + "\n" << std::flush;
            allCompleted = false;
            continue;
        }
        WalkDrop({path}, options, convert, unreadable);
    }

    if (!Out) {
        Err << "tavimor-convert: cannot write to standard output\n" << std::flush;
        return ExitFailed;
    }
    return allCompleted ? ExitCompleted : ExitFailed;
}
