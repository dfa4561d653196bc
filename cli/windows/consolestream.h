#pragma once

#include <windows.h>

#include <streambuf>
#include <string>

// An output stream's buffer over a standard handle that reads right
// wherever it goes. The program's text is UTF-8. On a console it is
// written as UTF-16 through WriteConsoleW, which shows every character
// whatever the console's code page; redirected to a file or a pipe, the
// UTF-8 bytes go out as they are. Text is held until a flush, which the
// reports do after every line, so a character is never cut in two.
class TConsoleStreamBuf : public std::streambuf {
public:
    explicit TConsoleStreamBuf(DWORD StandardHandle);
    ~TConsoleStreamBuf() override;
    TConsoleStreamBuf(const TConsoleStreamBuf&) = delete;
    TConsoleStreamBuf& operator=(const TConsoleStreamBuf&) = delete;

    // Whether the handle is a console (and so gets UTF-16).
    bool IsConsole() const { return Console; }

protected:
    int_type overflow(int_type Byte) override;
    std::streamsize xsputn(const char* Bytes, std::streamsize Count) override;
    int sync() override;

private:
    HANDLE Handle;
    bool Console = false;
    std::string Pending;
};
