#pragma once

#include <string>

#include "win32.h"

// A top-level window of ours: registers its class, makes the window and
// hands every message to the object behind it. No C++ exception may cross
// the system's frames, so each message is handled under a guard that
// reports what escapes and lets the program go on.
class TForm {
public:
    TForm() = default;
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;
    virtual ~TForm();

    HWND Handle() const { return Window; }

protected:
    // Makes the window; Caption is UTF-8.
    void CreateHandle(const wchar_t* ClassName, const std::string& Caption, DWORD Style, int Left, int Top, int Width,
                      int Height);

    // One message; what is not handled goes to DefaultHandler.
    virtual LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam);
    LRESULT DefaultHandler(UINT Message, WPARAM WParam, LPARAM LParam);

private:
    static LRESULT CALLBACK StandardWndProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    HWND Window = nullptr;
};
