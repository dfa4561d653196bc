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

// What ConvertEntries gave, as the failure to report (empty when all went
// well); Keep says whether the lines written make a result of their own.
std::string RunEntries(TTextInput& Input, TTextOutput& Output, const ConversionOptions& Options, bool& Keep) {
    Keep = true;
    try {
        ConvertEntries(Input, Output, Options);
    } catch (const TInvalidEntry& invalid) {
        // The lines before the invalid entry are a result of their own.
        return std::to_string(invalid.Line) + "行目のログが不正です。";
    } catch (const TReadFailure&) {
        Keep = false;
        return "ファイルの読み込みに失敗しました";
    }
    return {};
}

constexpr const char* WriteFailure = "出力ファイルの書き込みに失敗しました";

TOutcome Completed() { return {TReportKind::Completed, "コンバートが完了しました"}; }

// The whole conversion short of its report. Every file it opens, the
// folder included, is closed when it returns: a report box may stay open
// for hours, and meanwhile the person must be free to rename, move or
// delete the folder and its files.
TOutcome Convert(const TInputPath& Input, const ConversionOptions& Options, TDropOutputs& Drop) {
    const std::string& path = Input.Path;
    // The input is opened in its folder, and the output is made in that very
    // folder, or in the one output folder: a folder renamed or swapped for a
    // link meanwhile can never send the output elsewhere.
    const std::optional<TFolder> ownFolder = Input.Folder ? std::nullopt : std::optional<TFolder>(std::in_place, path);
    const TFolder& folder = Input.Folder ? *Input.Folder : *ownFolder;
    const std::size_t nameStart = FileNameStart(path);
    TTextInput input = TTextInput::FromFile(TInputFile(folder, path.substr(nameStart)));
    if (!input.IsOpen())
        return Failure(OpenFailure);

    const std::string outputPath = OutputPath(path, Options.OutputFolder);
    const std::optional<TFolder> outputFolder = Options.OutputFolder.empty()
                                                    ? std::nullopt
                                                    : std::optional<TFolder>(std::in_place, outputPath);
    TTextOutput output(outputFolder ? *outputFolder : folder, outputPath.substr(FileNameStart(outputPath)));
    // Files, not names, are compared: a.log and A.LOG are one file where
    // letter case is ignored, and a path can be spelt in many ways; and
    // a/x.txt and b/x.txt give one DIR/x.log.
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

    bool keep = true;
    std::string failure = RunEntries(input, output, Options, keep);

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
        failure = WriteFailure;
    output.Discard();

    if (!failure.empty())
        return Failure(failure);
    return Completed();
}

}  // namespace

int ConvertFile(const TInputPath& Input, const ConversionOptions& Options, TMessageBox& Box, TDropOutputs& Drop) {
    const TOutcome outcome = Input.Reachable ? Convert(Input, Options, Drop) : Failure(OpenFailure);
    Box.Show(outcome.Kind, outcome.Text);
    return outcome.Kind == TReportKind::Completed ? 1 : 0;
}

TFilterResult ConvertStandardInput(const ConversionOptions& Options, TMessageBox& Box) {
    TTextInput input = TTextInput::FromFile(TInputFile::StandardInput());
    TTextOutput output = TTextOutput::ToStandardOutput();
    TOutcome outcome = Completed();
    if (!input.IsOpen()) {
        outcome = Failure(OpenFailure);
    } else {
        bool keep = true;
        const std::string failure = RunEntries(input, output, Options, keep);
        input.Close();
        if (!output.Close() && IsBrokenPipe(output.LastError()))
            return TFilterResult::PipeClosed;
        // What went out stays out: a read failure or an invalid entry is
        // told after the lines before it, as in X.log.
        if (output.Failed())
            outcome = Failure(WriteFailure);
        else if (!failure.empty())
            outcome = Failure(failure);
    }
    Box.Show(outcome.Kind, outcome.Text);
    return outcome.Kind == TReportKind::Completed ? TFilterResult::Completed : TFilterResult::Failed;
}

std::error_code OutputFolderError(const std::string& Folder) {
    // The very replacement a conversion makes, begun and thrown away: it
    // fails as a conversion would (no such folder, not a folder, no right to
    // write, a read-only file system, root included), and leaves nothing.
    const std::string probe = OutputPath(".tavimor-check.txt", Folder);
    const TFolder folder(probe);
    if (!folder.IsOpen())
        return folder.Error();
    TReplacement replacement(folder, probe.substr(FileNameStart(probe)));
    const std::error_code error = replacement.LastError();
    replacement.Discard();
    return error;
}
