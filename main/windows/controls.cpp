/*
 * Wraps each designed row as a system child control. The constructor picks the window class and
 * style from the row's kind and scales the designed bounds to the DPI. It creates the window with
 * the control id as its child id, then gives it the font and, for buttons, its first check. Later
 * the form reads the caption back, measures it in a font for layout, and moves the window to
 * placed bounds less the scroll offset. The button subclass reads and sets the check through
 * button messages.
 */
#include "controls.h"

#include <stdexcept>

#include "widepath.h"

namespace {

// Throws rather than returning a partial string, so a row whose caption is not valid UTF-8 makes
// control creation fail.
std::wstring Wide(std::string_view Utf8) {
    std::wstring result;
    if (!ToWide(Utf8, result))
        throw std::runtime_error("不正な UTF-8 の文字列です");
    return result;
}

}  // namespace

TControl::TControl(HWND Parent, const TControlDesign& Design, int Id, HFONT Font, int Dpi)
    : ControlId(Id), Row(Design) {
    // Radio buttons and check boxes are both BUTTON windows; only a label changes the class.
    const wchar_t* className = L"BUTTON";
    DWORD style = WS_CHILD | WS_VISIBLE;
    switch (Design.Kind) {
    case TControlKind::Label:
        className = L"STATIC";
        // A new group of its own, so arrow keys never wander onto it.
        style |= static_cast<DWORD>(SS_LEFT | SS_NOPREFIX) | WS_GROUP;
        break;
    case TControlKind::RadioButton:
        // The first radio button opens the group, which the next control
        // of a group of its own ends; only the checked one is a tab stop,
        // which the button keeps so itself as its check changes.
        style |= static_cast<DWORD>(BS_AUTORADIOBUTTON) | (OpensRadioGroup(RowOf(Design.Name)) ? WS_GROUP : 0) |
                 (Design.Checked ? WS_TABSTOP : 0);
        break;
    case TControlKind::CheckBox:
        style |= static_cast<DWORD>(BS_AUTOCHECKBOX) | WS_GROUP | WS_TABSTOP;
        break;
    }
    // Bounds are designed at 96 DPI; at 144 DPI a width of 100 becomes 150.
    const TPixelRect at = Scale(Design.Bounds, Dpi);
    Window = CreateWindowExW(0, className, Wide(Design.Caption).c_str(), style, at.Left, at.Top, at.Width, at.Height,
                             Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), GetModuleHandleW(nullptr),
                             nullptr);
    if (Window == nullptr)
        throw std::runtime_error(std::string("コントロール ") + Design.Name + " を作れませんでした");
    SendMessageW(Window, WM_SETFONT, reinterpret_cast<WPARAM>(Font), FALSE);
    if (Design.Kind != TControlKind::Label)
        SendMessageW(Window, BM_SETCHECK, Design.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

std::string TControl::Caption() const {
    const int length = GetWindowTextLengthW(Window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    // The copy can fall short of the length asked for, so the string is cut to what was actually
    // copied.
    text.resize(static_cast<std::size_t>(GetWindowTextW(Window, text.data(), length + 1)));
    std::string utf8;
    ToUtf8(text, utf8);
    return utf8;
}

TCaptionSize TControl::MeasureCaption(HFONT Font) const {
    const int length = GetWindowTextLengthW(Window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(Window, text.data(), length + 1)));
    HDC dc = GetDC(Window);
    // Without a device context the caption counts as taking 0 by 0.
    if (dc == nullptr)
        return {0, 0};
    HGDIOBJ old = SelectObject(dc, Font);
    RECT rect{0, 0, 0, 0};
    // With DT_CALCRECT, DrawTextW only stretches rect to the text's extent and draws nothing.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(Window, dc);
    return {static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

void TControl::Place(const TPixelRect& At, int ScrollX, int ScrollY) {
    // Placed bounds are in the coordinates of the whole, unscrolled content; subtracting the
    // offset gives client coordinates, so at ScrollY 40 a control placed at Top 100 sits at 60.
    SetWindowPos(Window, nullptr, At.Left - ScrollX, At.Top - ScrollY, At.Width, At.Height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(Window, nullptr, TRUE);
}

std::unique_ptr<TControl> MakeControl(HWND Parent, const TControlDesign& Design, int Id, HFONT Font, int Dpi) {
    if (Design.Kind == TControlKind::Label)
        return std::make_unique<TLabel>(Parent, Design, Id, Font, Dpi);
    return std::make_unique<TButtonControl>(Parent, Design, Id, Font, Dpi);
}

long long TButtonControl::State() const { return static_cast<long long>(SendMessageW(Handle(), BM_GETCHECK, 0, 0)); }

void TButtonControl::SetChecked(bool Value) {
    SendMessageW(Handle(), BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TButtonControl::TabStop() const { return (GetWindowLongPtrW(Handle(), GWL_STYLE) & WS_TABSTOP) != 0; }
