#include "convertfile.h"

#include <string_view>

#include "filename.h"

namespace {

constexpr std::string_view PartyTag = "<Party>";
constexpr std::string_view PublicTag = "<Public>";
// The name field starts this many bytes after the first byte of the tag, for
// both tags: "<Party>" and two bytes more, "<Public>" and one byte more.
constexpr std::size_t NameFieldOffset = 9;
// "（", the full-width opening parenthesis, in code page 932.
constexpr std::string_view FullWidthParen = "\x81\x69";

// Where the header's name field starts, or npos when Line is no header of a
// selected channel. The party tag is looked for first, wherever it stands.
std::size_t NameFieldStart(std::string_view Line, const ConversionOptions& Options) {
    if (Options.PartySelected()) {
        if (std::size_t tag = Line.find(PartyTag); tag != std::string_view::npos)
            return tag + NameFieldOffset;
    }
    if (Options.PublicSelected()) {
        if (std::size_t tag = Line.find(PublicTag); tag != std::string_view::npos)
            return tag + NameFieldOffset;
    }
    return std::string_view::npos;
}

// The speaker's name: the name field up to its last "(".
std::string_view NameOf(std::string_view Header, std::size_t FieldStart) {
    std::string_view field = FieldStart < Header.size() ? Header.substr(FieldStart) : std::string_view{};
    return field.substr(0, field.rfind('('));
}

bool IsPlayerRemark(std::string_view Message) {
    return Message.front() == '(' || Message.starts_with(FullWidthParen);
}

// Reads one line, turning a failed read into the failure it is instead of
// taking it for the end of the log.
void NextLine(std::string& Line, TTextInput& Input) {
    ReadLine(Line, Input);
    if (Input.Failed())
        throw TReadFailure{Input.Error()};
}

}  // namespace

void ConvertEntries(TTextInput& Input, TTextOutput& Output, const ConversionOptions& Options) {
    // The next output line's number; a 64-bit count cannot wrap on any log.
    std::int64_t n = 1;
    std::string header;
    std::string message;
    for (;;) {
        NextLine(header, Input);
        // A last line without a line break is never taken as a header.
        if (Input.Eof())
            return;
        std::size_t field = NameFieldStart(header, Options);
        if (field == std::string_view::npos)
            continue;
        // The line after a header is its message, whatever it holds; at the
        // end of the input it is empty or the unterminated last line.
        NextLine(message, Input);
        if (Options.ExceptPlSay) {
            if (message.empty())
                throw TInvalidEntry{n};
            if (IsPlayerRemark(message))
                continue;
        }
        Output.Write(NameOf(header, field));
        Output.Put(':');
        Output.Write(message);
        Output.Put('\n');
        ++n;
    }
}

int ConvertFile(const std::string& Path, const ConversionOptions& Options, TMessageBox& Box) {
    const std::string errorCaption = "Error";

    TTextInput input(Path);
    if (!input.IsOpen()) {
        Box.Show("ファイルのオープンに失敗しました", errorCaption, MB_OK);
        return 0;
    }

    // Opening the output empties it, so it must never be the input itself
    // (a link named like the output, or an input without ".txt").
    const std::string outputPath = OutputPath(Path);
    TTextOutput output;
    if (!input.SameFileAs(outputPath))
        output = TTextOutput(outputPath);
    if (output.Failed()) {
        input.Close();
        Box.Show("出力ファイルの作成に失敗しました", errorCaption, MB_OK);
        return 0;
    }

    std::string failure;
    try {
        ConvertEntries(input, output, Options);
    } catch (const TInvalidEntry& invalid) {
        failure = std::to_string(invalid.Line) + "行目のログが不正です。";
    } catch (const TReadFailure&) {
        failure = "ファイルの読み込みに失敗しました";
    }

    // Everything reaches the disk before anyone is told: a drop made while
    // the report is open must find the output whole and closed.
    const bool written = output.Close();
    input.Close();
    // Lost output outweighs any other outcome: the file is not what it claims.
    if (!written)
        failure = "出力ファイルの書き込みに失敗しました";

    if (!failure.empty()) {
        Box.Show(failure, errorCaption, MB_OK);
        return 0;
    }
    Box.Show("コンバートが完了しました", "完了", MB_OK | MB_SETFOREGROUND);
    return 1;
}
