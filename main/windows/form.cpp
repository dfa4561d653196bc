#include "form.h"

#include <stdexcept>

#include "application.h"
#include "widepath.h"

TForm::~TForm() {
    if (Window != nullptr) {
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        DestroyWindow(Window);
    }
}

void TForm::CreateHandle(const wchar_t* ClassName, const std::string& Caption, DWORD Style, int Left, int Top,
                         int Width, int Height) {
    const HINSTANCE Instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW Class{};
    if (!GetClassInfoExW(Instance, ClassName, &Class)) {
        Class = {};
        Class.cbSize = sizeof Class;
        Class.lpfnWndProc = &TForm::StandardWndProc;
        Class.hInstance = Instance;
        Class.hIcon = static_cast<HICON>(LoadImageW(Instance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
        Class.hIconSm = static_cast<HICON>(LoadImageW(Instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
        Class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        Class.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        Class.lpszClassName = ClassName;
        if (RegisterClassExW(&Class) == 0)
            throw std::runtime_error("ウィンドウクラスを登録できませんでした");
    }
    std::wstring Title;
    ToWide(Caption, Title);
    // The object is known to the window from its first message on.
    if (CreateWindowExW(0, ClassName, Title.c_str(), Style, Left, Top, Width, Height, nullptr, nullptr, Instance,
                        this) == nullptr)
        throw std::runtime_error("ウィンドウを作れませんでした");
}

LRESULT TForm::WndProc(UINT Message, WPARAM WParam, LPARAM LParam) {
    return DefaultHandler(Message, WParam, LParam);
}

LRESULT TForm::DefaultHandler(UINT Message, WPARAM WParam, LPARAM LParam) {
    return DefWindowProcW(Window, Message, WParam, LParam);
}

LRESULT CALLBACK TForm::StandardWndProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_NCCREATE) {
        auto* Created = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
        Created->Window = Window;
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Created));
    }
    auto* Form = reinterpret_cast<TForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Form == nullptr)
        return DefWindowProcW(Window, Message, WParam, LParam);
    try {
        LRESULT Result = Form->WndProc(Message, WParam, LParam);
        if (Message == WM_NCDESTROY) {
            Form->Window = nullptr;
            SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        }
        return Result;
    } catch (...) {
        Application->HandleException();
    }
    return 0;
}
