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
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "不明な例外が発生しました";
    }
}

namespace {

// The executable's name without its folder and ".exe".
std::string ExecutableName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return "tavimor";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    if (name.size() > 4 && CompareStringOrdinal(name.c_str() + name.size() - 4, 4, L".exe", 4, TRUE) == CSTR_EQUAL)
        name.resize(name.size() - 4);
    std::string utf8;
    if (!ToUtf8(name, utf8) || utf8.empty())
        return "tavimor";
    return utf8;
}

}  // namespace

TApplication::TApplication() : AppTitle(ExecutableName()) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

void TApplication::HandleException() {
    std::string text;
    try {
        text = CurrentExceptionText();
    } catch (...) {
        text = OutOfMemoryText;
    }
    ShowException(text);
}

void TApplication::ShowException(const std::string& Message) {
    std::wstring text;
    std::wstring caption;
    if (!ToWide(Message, text))
        text = L"?";
    ToWide(AppTitle, caption);
    // No owner: the main window stays usable, as with the reports.
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

int TApplication::Run(const std::function<TForm*()>& CreateForm) {
    std::unique_ptr<TForm> mainForm;
    try {
        mainForm.reset(CreateForm());
        if (mainForm != nullptr) {
            MainWindow = mainForm->Handle();
            ShowWindow(MainWindow, SW_SHOWNORMAL);
            UpdateWindow(MainWindow);
            MSG message;
            // Ends on the quit message that Terminate posts: report boxes
            // open meanwhile pass it on, so it arrives here once every drop
            // in hand has returned, and leaves nothing behind in the queue.
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                // Tab and the arrow keys move between the controls.
                if (IsWindow(MainWindow) && IsDialogMessageW(MainWindow, &message))
                    continue;
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    } catch (...) {
        HandleException();
    }
    MainWindow = nullptr;
    try {
        mainForm.reset();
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
