#include "winmessagebox.h"

#include "application.h"
#include "widepath.h"
#include "win32.h"

void TWinMessageBox::Show(const std::string& Text, const std::string& Caption, unsigned Style) {
    // Once the program is ending no one is left to read a report.
    if (Application != nullptr && Application->Terminated())
        return;
    std::wstring WideText;
    std::wstring WideCaption;
    if (!ToWide(Text, WideText))
        WideText = L"?";
    if (!ToWide(Caption, WideCaption))
        WideCaption = L"?";
    MessageBoxW(nullptr, WideText.c_str(), WideCaption.c_str(), MB_OK | (Style & MB_SETFOREGROUND));
}
