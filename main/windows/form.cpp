/*
 * Binds a C++ object to a top-level window. CreateHandle registers the window class on first use
 * and passes the object as the creation parameter. StandardWndProc stores the object in the
 * window's user data at WM_NCCREATE and forwards each later message to the virtual WndProc. The
 * binding is dropped at WM_NCDESTROY or in the destructor, and messages with no bound object go
 * straight to DefWindowProcW.
 */
#include "form.h"

#include <stdexcept>

#include "application.h"
#include "widepath.h"

TForm::~TForm() {
    if (Window != nullptr) {
        // Unbinding first sends the messages that DestroyWindow raises to DefWindowProcW rather
        // than to an object that is already being destroyed.
        SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        DestroyWindow(Window);
    }
}

void TForm::CreateHandle(const wchar_t* ClassName, const std::string& Caption, DWORD Style, int Left, int Top,
                         int Width, int Height) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    // A class name that is already registered is reused as it stands, with whatever icon and
    // procedure it was registered with.
    if (!GetClassInfoExW(instance, ClassName, &windowClass)) {
        windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &TForm::StandardWndProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
        windowClass.hIconSm = static_cast<HICON>(LoadImageW(
            instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        // A system colour index plus one stands for that colour's brush here.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        windowClass.lpszClassName = ClassName;
        if (RegisterClassExW(&windowClass) == 0)
            throw std::runtime_error("ウィンドウクラスを登録できませんでした");
    }
    std::wstring title;
    ToWide(Caption, title);
    // The object is known to the window from its first message on.
    if (CreateWindowExW(0, ClassName, title.c_str(), Style, Left, Top, Width, Height, nullptr, nullptr, instance,
                        this) == nullptr)
        throw std::runtime_error("ウィンドウを作れませんでした");
}

LRESULT TForm::WndProc(UINT Message, WPARAM WParam, LPARAM LParam) { return DefaultHandler(Message, WParam, LParam); }

LRESULT TForm::DefaultHandler(UINT Message, WPARAM WParam, LPARAM LParam) {
    return DefWindowProcW(Window, Message, WParam, LParam);
}

LRESULT CALLBACK TForm::StandardWndProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (Message == WM_NCCREATE) {
        auto* created = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(LParam)->lpCreateParams);
        created->Window = Window;
        SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
    // Messages that come before WM_NCCREATE, or after the binding is cleared, find no object.
    if (form == nullptr)
        return DefWindowProcW(Window, Message, WParam, LParam);
    try {
        LRESULT result = form->WndProc(Message, WParam, LParam);
        if (Message == WM_NCDESTROY) {
            // No message follows WM_NCDESTROY; clearing Window lets the destructor see that the
            // window is already gone.
            form->Window = nullptr;
            SetWindowLongPtrW(Window, GWLP_USERDATA, 0);
        }
        return result;
    } catch (...) {
        Application->HandleException();
    }
    return 0;
}
