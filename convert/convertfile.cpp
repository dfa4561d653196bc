#include "convertfile.h"

#include <optional>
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
    // After a failed write nothing more can reach the output: reading on
    // would only delay the report.
    while (!Output.Failed()) {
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

bool TDropOutputs::WrittenFromAnother(std::optional<TFileVersion> Output, TFileId Input) const {
    if (!Output)
        return false;
    const auto written = InputOf.find(*Output);
    return written != InputOf.end() && written->second != Input;
}

void TDropOutputs::Written(TFileVersion Output, TFileId Input) { InputOf[Output] = Input; }

int ConvertFile(const std::string& Path, const ConversionOptions& Options, TMessageBox& Box) {
    TDropOutputs alone;
    return ConvertFile(Path, Options, Box, alone);
}

int ConvertFile(const std::string& Path, const ConversionOptions& Options, TMessageBox& Box, TDropOutputs& Drop) {
    const std::string errorCaption = "Error";

    // The input is opened in its folder, and the output is made in that very
    // folder: a folder renamed or swapped for a link meanwhile can never
    // send the output elsewhere.
    const TFolder folder(Path);
    const std::size_t nameStart = FileNameStart(Path);
    TTextInput input = TTextInput::FromFile(TInputFile(folder, Path.substr(nameStart)));
    if (!input.IsOpen()) {
        Box.Show("ファイルのオープンに失敗しました", errorCaption, MB_OK);
        return 0;
    }

    TTextOutput output(folder, OutputPath(Path).substr(nameStart));
    // Files, not names, are compared: a.log and A.LOG are one file where
    // letter case is ignored, and a path can be spelt in many ways.
    const std::optional<TFileVersion> outputNow = output.Replaced();
    std::string refusal;
    if (output.Failed())
        refusal = "出力ファイルの作成に失敗しました";
    else if (Drop.WrittenFromAnother(outputNow, input.Id()))
        refusal = "別のファイルから同じ名前の出力ファイルを作成済みです";
    // The output takes the name away from whatever held it. That must never
    // be the input's only name (an input without ".txt", or a log.txt that
    // is a link to its log.log): the log itself would be gone.
    else if (outputNow && outputNow->Id == input.Id() && input.LinkCount() <= 1)
        refusal = "出力ファイルの作成に失敗しました";
    if (!refusal.empty()) {
        output.Discard();
        input.Close();
        Box.Show(refusal, errorCaption, MB_OK);
        return 0;
    }

    std::string failure;
    bool keep = true;
    try {
        ConvertEntries(input, output, Options);
    } catch (const TInvalidEntry& invalid) {
        // The lines before the invalid entry are a result of their own.
        failure = std::to_string(invalid.Line) + "行目のログが不正です。";
    } catch (const TReadFailure&) {
        failure = "ファイルの読み込みに失敗しました";
        keep = false;
    }

    // The output is in place before anyone is told: a drop made while the
    // report is open must find it whole and closed. A failed write leaves
    // the earlier file, and outweighs any other outcome: the person must
    // learn that the output is not what it should be. The input is closed
    // first: Windows replaces no name while a file under it is open, and
    // the output's name may lead to the input itself (a hard link).
    input.Close();
    if (keep && output.Close())
        Drop.Written(output.Version(), input.Id());
    else if (output.Failed() || keep)
        failure = "出力ファイルの書き込みに失敗しました";
    output.Discard();

    if (!failure.empty()) {
        Box.Show(failure, errorCaption, MB_OK);
        return 0;
    }
    Box.Show("コンバートが完了しました", "完了", MB_OK | MB_SETFOREGROUND);
    return 1;
}
