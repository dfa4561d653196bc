#include "winmessagebox.h"

#include "application.h"
#include "widepath.h"
#include "win32.h"

namespace {

// The system's flags for a report's style: the one place where the core's
// own names meet the system's.
UINT SystemStyle(unsigned Style) {
    UINT flags = MB_OK;
    if ((Style & BoxSetForeground) != 0)
        flags |= MB_SETFOREGROUND;
    return flags;
}

}  // namespace

void TWinMessageBox::Show(TReportKind Kind, const std::string& Text) {
    // Once the program is ending no one is left to read a report.
    if (Application != nullptr && Application->Terminated())
        return;
    const TReportLook look = LookOf(Kind);
    std::wstring wideText;
    std::wstring wideCaption;
    if (!ToWide(Text, wideText))
        wideText = L"?";
    if (!ToWide(look.Caption, wideCaption))
        wideCaption = L"?";
    MessageBoxW(nullptr, wideText.c_str(), wideCaption.c_str(), SystemStyle(look.Style));
}
