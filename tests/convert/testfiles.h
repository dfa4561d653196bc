/*
 * Test helpers for conversion: TTempDir gives each test its own folder under the system temp
 * directory and removes it afterwards, WriteBytes and ReadBytes move raw bytes without newline
 * translation, and TRecordingBox stands in for the message box, keeping each report as text,
 * caption and style for comparison with the expected reports below.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "messagebox.h"

// A fresh folder per test, removed with everything in it afterwards.
class TTempDir {
public:
    // mkdtemp fills in the XXXXXX in place, so the pattern's own buffer is passed and then becomes
    // Path.
    TTempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavimor-XXXXXX").string();
        Path = ::mkdtemp(pattern.data());
    }
    ~TTempDir() {
        // Giving the owner full rights first lets remove_all empty the folder even if a test made
        // it read-only; errors are ignored so the destructor never throws.
        std::error_code ignored;
        std::filesystem::permissions(Path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(Path, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    // Plain joining: dir / "a/b.txt" gives Path + "/a/b.txt".
    std::string operator/(const std::string& Name) const { return Path + "/" + Name; }

    std::string Path;
};

inline void WriteBytes(const std::string& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// A missing file reads as an empty string.
inline std::string ReadBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
        // The report is stored before OnShow runs, so the callback already finds it in Reports.
        Reports.push_back({Text, Caption, Style});
        if (OnShow)
            OnShow();
    }
    std::vector<TReport> Reports;
    std::function<void()> OnShow;
};

// Only the completion carries MB_SETFOREGROUND; the defaulted == compares all three fields, so a
// wrong style fails a test.
inline const TReport Completed{"コンバートが完了しました", "完了", MB_OK | MB_SETFOREGROUND};
inline const TReport OpenFailed{"ファイルのオープンに失敗しました", "Error", MB_OK};
inline const TReport CreateFailed{"出力ファイルの作成に失敗しました", "Error", MB_OK};
inline const TReport WriteFailed{"出力ファイルの書き込みに失敗しました", "Error", MB_OK};
inline const TReport ReadFailed{"ファイルの読み込みに失敗しました", "Error", MB_OK};
inline TReport InvalidEntry(int Line) { return {std::to_string(Line) + "行目のログが不正です。", "Error", MB_OK}; }
