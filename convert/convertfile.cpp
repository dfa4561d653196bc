#include "convertfile.h"

#include <optional>
#include <string_view>

#include "logname.h"

bool TDropOutputs::WrittenFromAnother(std::optional<TFileVersion> Output, TFileId Input) const {
    if (!Output)
        return false;
    const auto written = InputOf.find(*Output);
    return written != InputOf.end() && written->second != Input;
}

void TDropOutputs::Written(TFileVersion Output, TFileId Input) { InputOf[Output] = Input; }

namespace {

// What a conversion tells the person when it is over.
struct TOutcome {
    TReportKind Kind;
    std::string Text;
};

TOutcome Failure(const std::string& Text) { return {TReportKind::Failed, Text}; }

constexpr const char* OpenFailure = "ファイルのオープンに失敗しました";

// The whole conversion short of its report. Every file it opens, the
// folder included, is closed when it returns: a report box may stay open
// for hours, and meanwhile the person must be free to rename, move or
// delete the folder and its files.
TOutcome Convert(const std::string& Path, const ConversionOptions& Options, TDropOutputs& Drop) {
    // The input is opened in its folder, and the output is made in that very
    // folder: a folder renamed or swapped for a link meanwhile can never
    // send the output elsewhere.
    const TFolder folder(Path);
    const std::size_t nameStart = FileNameStart(Path);
    TTextInput input = TTextInput::FromFile(TInputFile(folder, Path.substr(nameStart)));
    if (!input.IsOpen())
        return Failure(OpenFailure);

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
        return Failure(refusal);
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

    if (!failure.empty())
        return Failure(failure);
    return {TReportKind::Completed, "コンバートが完了しました"};
}

}  // namespace

int ConvertFile(const TInputPath& Input, const ConversionOptions& Options, TMessageBox& Box, TDropOutputs& Drop) {
    const TOutcome outcome = Input.Reachable ? Convert(Input.Path, Options, Drop) : Failure(OpenFailure);
    Box.Show(outcome.Kind, outcome.Text);
    return outcome.Kind == TReportKind::Completed ? 1 : 0;
}
