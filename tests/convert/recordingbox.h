#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "messagebox.h"

struct TReport {
    std::string Text;
    std::string Caption;
    unsigned Style;
    bool operator==(const TReport&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TReport& Report) {
    return Out << '{' << Report.Text << ", " << Report.Caption << ", " << Report.Style << '}';
}

// Remembers every report instead of showing it. OnShow, when set, runs while
// the "box" is open, as a person could act while a real one waits.
class TRecordingBox : public TMessageBox {
public:
    void Show(const std::string& Text, const std::string& Caption, unsigned Style) override {
        Reports.push_back({Text, Caption, Style});
        if (OnShow)
            OnShow();
    }
    std::vector<TReport> Reports;
    std::function<void()> OnShow;
};

inline const TReport Completed{"コンバートが完了しました", "完了", MB_OK | MB_SETFOREGROUND};
inline const TReport OpenFailed{"ファイルのオープンに失敗しました", "Error", MB_OK};
inline const TReport CreateFailed{"出力ファイルの作成に失敗しました", "Error", MB_OK};
inline const TReport WriteFailed{"出力ファイルの書き込みに失敗しました", "Error", MB_OK};
inline const TReport OutputTaken{"別のファイルから同じ名前の出力ファイルを作成済みです", "Error", MB_OK};
inline const TReport ReadFailed{"ファイルの読み込みに失敗しました", "Error", MB_OK};
inline TReport InvalidEntry(int Line) { return {std::to_string(Line) + "行目のログが不正です。", "Error", MB_OK}; }
