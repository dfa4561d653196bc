#include "application.h"

#include <commctrl.h>

#include <exception>
#include <memory>
#include <new>

#include "form.h"
#include "outofmemory.h"
#include "widepath.h"

TApplication* Application = nullptr;

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return OutOfMemoryText;
    } catch (const std::exception& Error) {
        return Error.what();
    } catch (...) {
        return "不明な例外が発生しました";
    }
}

namespace {

// The executable's name without its folder and ".exe".
std::string ExecutableName() {
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
        if (Length == 0)
            return "tavimor";
        if (Length < Path.size()) {
            Path.resize(Length);
            break;
        }
        Path.resize(Path.size() * 2);
    }
    std::wstring Name = Path.substr(Path.find_last_of(L"\\/") + 1);
    if (Name.size() > 4 && CompareStringOrdinal(Name.c_str() + Name.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL)
        Name.resize(Name.size() - 4);
    std::string Utf8;
    if (!ToUtf8(Name, Utf8) || Utf8.empty())
        return "tavimor";
    return Utf8;
}

}  // namespace

TApplication::TApplication() : AppTitle(ExecutableName()) {
    INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&Controls);
}

void TApplication::HandleException() {
    std::string Text;
    try {
        Text = CurrentExceptionText();
    } catch (...) {
        Text = OutOfMemoryText;
    }
    ShowException(Text);
}

void TApplication::ShowException(const std::string& Message) {
    std::wstring Text;
    std::wstring Caption;
    if (!ToWide(Message, Text))
        Text = L"?";
    ToWide(AppTitle, Caption);
    // No owner: the main window stays usable, as with the reports.
    MessageBoxW(nullptr, Text.c_str(), Caption.c_str(), MB_OK | MB_ICONERROR);
}

int TApplication::Run(const std::function<TForm*()>& CreateForm) {
    std::unique_ptr<TForm> MainForm;
    try {
        MainForm.reset(CreateForm());
        if (MainForm != nullptr) {
            MainWindow = MainForm->Handle();
            ShowWindow(MainWindow, SW_SHOWNORMAL);
            UpdateWindow(MainWindow);
            MSG Message;
            // Ends on the quit message that Terminate posts: report boxes
            // open meanwhile pass it on, so it arrives here once every drop
            // in hand has returned, and leaves nothing behind in the queue.
            while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
                // Tab and the arrow keys move between the controls.
                if (IsWindow(MainWindow) && IsDialogMessageW(MainWindow, &Message))
                    continue;
                TranslateMessage(&Message);
                DispatchMessageW(&Message);
            }
        }
    } catch (...) {
        HandleException();
    }
    MainWindow = nullptr;
    try {
        MainForm.reset();
    } catch (...) {
    }
    return 0;
}

void TApplication::Terminate() {
    Quitting = true;
    // Also ends the loops of open report boxes, which pass it on, so every
    // drop in hand runs to its end and returns.
    PostQuitMessage(0);
}
