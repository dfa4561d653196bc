#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "messagebox.h"

struct TReport {
    TReportKind Kind;
    std::string Text;
    bool operator==(const TReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TReport& Report) {
    return Out << '{' << (Report.Kind == TReportKind::Completed ? "Completed" : "Failed") << ", " << Report.Text << '}';
}

// Remembers every report instead of showing it. OnShow, when set, runs while
// the "box" is open, as a person could act while a real one waits.
class TRecordingBox : public TMessageBox {
public:
    void Show(TReportKind Kind, const std::string& Text) override {
        Reports.push_back({Kind, Text});
        if (OnShow)
            OnShow();
    }
    std::vector<TReport> Reports;
    std::function<void()> OnShow;
};

// Each report with its kind: a comparison with these also checks that a
// completion is told as one and every failure as a failure, which is what
// the command line sorts its streams by.
inline const TReport Completed{TReportKind::Completed, "コンバートが完了しました"};
inline const TReport OpenFailed{TReportKind::Failed, "ファイルのオープンに失敗しました"};
inline const TReport CreateFailed{TReportKind::Failed, "出力ファイルの作成に失敗しました"};
inline const TReport WriteFailed{TReportKind::Failed, "出力ファイルの書き込みに失敗しました"};
inline const TReport OutputTaken{TReportKind::Failed, "別のファイルから同じ名前の出力ファイルを作成済みです"};
inline const TReport ReadFailed{TReportKind::Failed, "ファイルの読み込みに失敗しました"};
inline TReport InvalidEntry(int Line) { return {TReportKind::Failed, std::to_string(Line) + "行目のログが不正です。"}; }
