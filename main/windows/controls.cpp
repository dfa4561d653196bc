#include "controls.h"

#include <stdexcept>

#include "widepath.h"

namespace {

std::wstring Wide(std::string_view Utf8) {
    std::wstring Result;
    if (!ToWide(Utf8, Result))
        throw std::runtime_error("不正な UTF-8 の文字列です");
    return Result;
}

// Width of Text drawn in Font on Window.
int TextWidth(HWND Window, HFONT Font, const std::wstring& Text) {
    HDC Dc = GetDC(Window);
    if (Dc == nullptr)
        return 0;
    HGDIOBJ Old = SelectObject(Dc, Font);
    RECT Rect{0, 0, 0, 0};
    DrawTextW(Dc, Text.c_str(), static_cast<int>(Text.size()), &Rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(Dc, Old);
    ReleaseDC(Window, Dc);
    return static_cast<int>(Rect.right - Rect.left);
}

}  // namespace

TControl::TControl(HWND Parent, const TControlDesign& Design, int Id, HFONT Font, int Dpi) : ControlId(Id), Row(Design) {
    const wchar_t* ClassName = L"BUTTON";
    DWORD Style = WS_CHILD | WS_VISIBLE;
    switch (Design.Kind) {
    case TControlKind::Label:
        ClassName = L"STATIC";
        // A new group of its own, so arrow keys never wander onto it.
        Style |= static_cast<DWORD>(SS_LEFT | SS_NOPREFIX) | WS_GROUP;
        break;
    case TControlKind::RadioButton:
        // The first radio button opens the group; only the checked one is
        // a tab stop, which the button keeps so itself as its check changes.
        Style |= static_cast<DWORD>(BS_AUTORADIOBUTTON) | (std::string_view(Design.Name) == "PartyAndPublic" ? WS_GROUP : 0) |
                 (Design.Checked ? WS_TABSTOP : 0);
        break;
    case TControlKind::CheckBox:
        Style |= static_cast<DWORD>(BS_AUTOCHECKBOX) | WS_GROUP | WS_TABSTOP;
        break;
    }
    const TRectAt96 At = Scale(Design.Bounds, Dpi);
    Window = CreateWindowExW(0, ClassName, Wide(Design.Caption).c_str(), Style, At.Left, At.Top, At.Width, At.Height,
                             Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), GetModuleHandleW(nullptr),
                             nullptr);
    if (Window == nullptr)
        throw std::runtime_error(std::string("コントロール ") + Design.Name + " を作れませんでした");
    SendMessageW(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    if (Design.Kind != TControlKind::Label)
        SendMessageW(Window, BM_SETCHECK, Design.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string TControl::Caption() const {
    const int Length = GetWindowTextLengthW(Window);
    std::wstring Text(static_cast<std::size_t>(Length) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(GetWindowTextW(Window, Text.data(), Length + 1)));
    std::string Utf8;
    ToUtf8(Text, Utf8);
    return Utf8;
}

TRectAt96 TControl::Place(HFONT Font, int Dpi, int ScrollX, int ScrollY) {
    TRectAt96 At = Scale(Row.Bounds, Dpi);
    const int Width = GetWindowTextLengthW(Window);
    std::wstring Text(static_cast<std::size_t>(Width) + 1, L'\0');
    Text.resize(static_cast<std::size_t>(GetWindowTextW(Window, Text.data(), Width + 1)));
    if (Row.Kind == TControlKind::Label) {
        // Labels fit their text, whatever font stood in.
        At.Width = TextWidth(Window, Font, Text);
        At.Height = std::max(At.Height, Scale(-FormFontHeightAt96, Dpi));
    } else {
        At.Width = ButtonWidth(Row.Bounds.Width, TextWidth(Window, Font, Text), Dpi);
    }
    SendMessageW(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    SetWindowPos(Window, nullptr, At.Left - ScrollX, At.Top - ScrollY, At.Width, At.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(Window, nullptr, TRUE);
    return At;
}

long long TButtonControl::State() const {
    return static_cast<long long>(SendMessageW(Handle(), BM_GETCHECK, 0, 0));
}

void TButtonControl::SetChecked(bool Value) {
    SendMessageW(Handle(), BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TButtonControl::TabStop() const {
    return (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_TABSTOP) != 0;
}
