#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "messagebox.h"

struct TReport {
    TReportKind Kind;
    std::string Text;
    std::string Caption;
    unsigned Style;
    bool operator==(const TReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TReport& Report) {
    return Out << '{' << (Report.Kind == TReportKind::Completed ? "Completed" : "Failed") << ", " << Report.Text
               << ", " << Report.Caption << ", " << Report.Style << '}';
}

// Remembers every report instead of showing it. OnShow, when set, runs while
// the "box" is open, as a person could act while a real one waits.
class TRecordingBox : public TMessageBox {
public:
    void Show(TReportKind Kind, const std::string& Text, const std::string& Caption, unsigned Style) override {
        Reports.push_back({Kind, Text, Caption, Style});
        if (OnShow)
            OnShow();
    }
    std::vector<TReport> Reports;
    std::function<void()> OnShow;
};

// Each report with its kind: a comparison with these also checks that a
// completion is told as one and every failure as a failure, which is what
// the command line sorts its streams by.
inline const TReport Completed{TReportKind::Completed, "コンバートが完了しました", "完了", BoxOk | BoxSetForeground};
inline const TReport OpenFailed{TReportKind::Failed, "ファイルのオープンに失敗しました", "Error", BoxOk};
inline const TReport CreateFailed{TReportKind::Failed, "出力ファイルの作成に失敗しました", "Error", BoxOk};
inline const TReport WriteFailed{TReportKind::Failed, "出力ファイルの書き込みに失敗しました", "Error", BoxOk};
inline const TReport OutputTaken{TReportKind::Failed, "別のファイルから同じ名前の出力ファイルを作成済みです", "Error", BoxOk};
inline const TReport ReadFailed{TReportKind::Failed, "ファイルの読み込みに失敗しました", "Error", BoxOk};
inline TReport InvalidEntry(int Line) { return {TReportKind::Failed, std::to_string(Line) + "行目のログが不正です。", "Error", BoxOk}; }
