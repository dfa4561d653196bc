#include "commandline.h"

#include "quotename.h"
#include "translate.h"

// The help is one text to translate: its lines are laid out together.
const char* HelpText() {
    return Translate(
        "Usage: tavimor-convert [--party-and-public | --party-only | --public-only]\n"
        "                       [--except-pl-say] PATH...\n"
        "Converts game chat logs X.txt into X.log beside them. A PATH that is a\n"
        "folder converts every *.txt directly inside it.\n"
        "\n"
        "  --party-and-public  keep party and public chat (the default)\n"
        "  --party-only        keep party chat only\n"
        "  --public-only       keep public chat only\n"
        "  --except-pl-say     drop player remarks (messages opening with a parenthesis)\n"
        "  -h, --help          show this help and exit\n"
        "  --version           show the version and exit\n"
        "  --                  take every argument after it as a PATH\n"
        "\n"
        "Every file gets one line, PATH: result: completions on standard output,\n"
        "failures on standard error.\n"
        "\n"
        "Exit status: 0 when every file was converted, 1 when any was not, a PATH\n"
        "names nothing or no .txt file, or a folder cannot be read, 2 for a wrong\n"
        "command line.\n");
}

namespace {

// Arg as the usage error shows it between its quote marks: as typed, or,
// when it holds a control character, quoted as a name is, the text's own
// marks then being the outer ones, so that the line stays one line and
// still reads back in a shell as what was typed.
std::string ShownOption(const std::string& Arg) {
    const std::string quoted = QuotedName(Arg);
    return quoted == Arg ? Arg : quoted.substr(1, quoted.size() - 2);
}

// The channels are one group: choosing one turns the others off.
ConversionOptions WithChannel(ConversionOptions Options, bool PartyAndPublic, bool PartyOnly, bool PublicOnly) {
    Options.PartyAndPublic = PartyAndPublic;
    Options.PartyOnly = PartyOnly;
    Options.PublicOnly = PublicOnly;
    return Options;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
    TCommandLine result;
    bool optionsEnded = false;
    for (const std::string& arg : Args) {
        // "-" alone is a name like any other.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            result.Paths.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            result.Action = TCommandLine::TAction::Help;
            return result;
        } else if (arg == "--version") {
            result.Action = TCommandLine::TAction::Version;
            return result;
        } else if (arg == "--party-and-public") {
            result.Options = WithChannel(result.Options, true, false, false);
        } else if (arg == "--party-only") {
            result.Options = WithChannel(result.Options, false, true, false);
        } else if (arg == "--public-only") {
            result.Options = WithChannel(result.Options, false, false, true);
        } else if (arg == "--except-pl-say") {
            result.Options.ExceptPlSay = true;
        } else {
            throw TUsageError{FormatText(Translate("tavimor-convert: unknown option '%s'"), {ShownOption(arg)})};
        }
    }
    if (result.Paths.empty())
        throw TUsageError{Translate("tavimor-convert: no PATH given")};
    return result;
}
