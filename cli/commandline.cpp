#include "commandline.h"

#include <algorithm>

#include "optiontable.h"
#include "quotename.h"
#include "translate.h"

namespace {

// The help is laid out for a terminal of this many columns.
constexpr std::size_t HelpWidth = 80;

// A flag as the help lists it, with its text still to translate.
struct THelpLine {
    std::string Shown;
    const char* Help;
};

// The usage: Lead, then the words filled into lines of the help's width,
// those after the first line lined up under the first word.
std::string UsageLines(const std::string& Lead, const std::vector<std::string>& Words) {
    const std::size_t indent = Columns(Lead) + 1;
    std::string text = Lead;
    std::size_t column = Columns(Lead);
    bool lineHoldsAWord = false;
    for (const std::string& word : Words) {
        if (lineHoldsAWord && column + 1 + Columns(word) > HelpWidth) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
        } else {
            text += ' ';
            ++column;
        }
        text += word;
        column += Columns(word);
        lineHoldsAWord = true;
    }
    return text + "\n";
}

// Arg as the usage error shows it between its quote marks: as typed, or,
// when it holds a control character, quoted as a name is, the text's own
// marks then being the outer ones, so that the line stays one line and
// still reads back in a shell as what was typed.
std::string ShownOption(const std::string& Arg) {
    const std::string quoted = QuotedName(Arg);
    return quoted == Arg ? Arg : quoted.substr(1, quoted.size() - 2);
}

}  // namespace

std::size_t Columns(std::string_view Text) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < Text.size();) {
        const auto lead = static_cast<unsigned char>(Text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t codePoint = length == 1 ? lead : static_cast<char32_t>(lead & (0x3Fu >> (length - 1)));
        for (std::size_t k = 1; k < length && i + k < Text.size(); ++k)
            codePoint = (codePoint << 6) | static_cast<char32_t>(static_cast<unsigned char>(Text[i + k]) & 0x3Fu);
        const bool wide = (codePoint >= 0x2E80 && codePoint <= 0xA4CF) ||
                          (codePoint >= 0xAC00 && codePoint <= 0xD7A3) ||
                          (codePoint >= 0xF900 && codePoint <= 0xFAFF) ||
                          (codePoint >= 0xFF00 && codePoint <= 0xFF60) || (codePoint >= 0xFFE0 && codePoint <= 0xFFE6);
        columns += wide ? 2 : 1;
        i += length;
    }
    return columns;
}

std::string HelpText() {
    std::vector<std::string> words;
    for (const std::vector<std::string>& choice : UsageChoices()) {
        std::string word = "[";
        for (const std::string& flag : choice)
            word += (word.size() > 1 ? " | " : "") + flag;
        words.push_back(word + "]");
    }
    words.push_back(Translate("PATH..."));
    std::string text = UsageLines(Translate("Usage: tavimor-convert"), words);
    text += Translate(
        "Converts game chat logs X.txt into X.log beside them. A PATH that is a\n"
        "folder converts every *.txt directly inside it. A PATH of - converts\n"
        "standard input onto standard output (./- is a file named -).\n");
    text += "\n";

    std::vector<THelpLine> lines;
    for (const TOptionRow& row : OptionRows)
        lines.push_back({ShownFlag(row, true), row.Help});
    lines.push_back({"-h, --help", TranslateLater("show this help and exit")});
    lines.push_back({"--version", TranslateLater("show the version and exit")});
    lines.push_back({"--", TranslateLater("take every argument after it as a PATH")});
    std::size_t flagColumns = 0;
    for (const THelpLine& line : lines)
        flagColumns = std::max(flagColumns, Columns(line.Shown));
    for (const THelpLine& line : lines)
        text += "  " + line.Shown + std::string(flagColumns - Columns(line.Shown) + 2, ' ') + Translate(line.Help) +
                "\n";

    text += "\n";
    text += Translate(
        "Every file gets one line, PATH: result: completions on standard output,\n"
        "failures on standard error; with a PATH of -, all on standard error.\n"
        "\n"
        "Exit status: 0 when every file was converted, 1 when any was not, a PATH\n"
        "names nothing or no .txt file, or a folder cannot be read, 2 for a wrong\n"
        "command line or an output folder that cannot be written.\n");
    return text;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
    TCommandLine result;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < Args.size(); ++i) {
        const std::string& arg = Args[i];
        // "-" alone is a PATH: standard input.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            result.Paths.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            result.Action = TCommandLine::TAction::Help;
            return result;
        }
        if (arg == "--version") {
            result.Action = TCommandLine::TAction::Version;
            return result;
        }
        // A value is the next argument, or, after a long flag, what follows
        // "=" in the same one.
        const std::size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        const std::string flag = arg.substr(0, equals);
        const TOptionRow* row = FindOption(flag);
        if (row == nullptr)
            throw TUsageError{FormatText(Translate("tavimor-convert: unknown option '%s'"), {ShownOption(flag)})};
        if (row->Value == nullptr) {
            if (equals != std::string::npos)
                throw TUsageError{
                    FormatText(Translate("tavimor-convert: option '%s' takes no value"), {ShownOption(flag)})};
            result.Options = WithOption(result.Options, *row);
        } else if (equals != std::string::npos) {
            result.Options = WithOption(result.Options, *row, arg.substr(equals + 1));
        } else if (i + 1 < Args.size()) {
            result.Options = WithOption(result.Options, *row, Args[++i]);
        } else {
            throw TUsageError{FormatText(Translate("tavimor-convert: option '%s' needs a value"), {ShownOption(flag)})};
        }
    }
    if (result.Paths.empty())
        throw TUsageError{Translate("tavimor-convert: no PATH given")};
    return result;
}
