#pragma once

#include <exception>
#include <string>

// Memory ran out while the file Path was being converted. The conversion
// holds nothing that grows with a log, so only a system with no memory to
// give leads to this. ConvertFile lets
// std::bad_alloc pass with both files closed and the ".log" untouched; the
// walk over a drop turns it into this, so that the person reads what
// happened and to which file, in the window's error box and on the command
// line alike.
class TOutOfMemory : public std::exception {
public:
    explicit TOutOfMemory(const std::string& Path) : FilePath(Path), Text(TextFor(Path)) {}
    const char* what() const noexcept override { return Text.c_str(); }
    const std::string& Path() const noexcept { return FilePath; }

    // The same words for a file's name as a front end spells it (the
    // command line quotes a name that would break its line).
    static std::string TextFor(const std::string& Name) {
        return "メモリが足りないため、ファイル " + Name + " をコンバートできませんでした";
    }

private:
    std::string FilePath;
    std::string Text;
};

// The same when no file is known.
inline constexpr const char* OutOfMemoryText = "メモリが足りないため、処理を続けられませんでした";
