#include "mainform.h"

#include <initializer_list>
#include <new>
#include <stdexcept>
#include <utility>

#include "application.h"
#include "convertfile.h"
#include "dropwalk.h"
#include "optiontable.h"
#include "widepath.h"
#include "winmessagebox.h"

namespace {

// The message that tells a per-monitor aware window its monitor's DPI
// changed; older headers do not name it.
constexpr UINT DpiChangedMessage = 0x02E0;

// The DPI the window is shown at. GetDpiForWindow (Windows 10) knows the
// window's own monitor; before it, the screen's DPI is the system's one.
int WindowDpi(HWND Window) {
    using TGetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpi = reinterpret_cast<TGetDpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpi != nullptr && Window != nullptr) {
        const UINT dpi = getDpi(Window);
        if (dpi != 0)
            return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : DesignDpi;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : DesignDpi;
}

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM Found) {
    *reinterpret_cast<bool*>(Found) = true;
    return 0;
}

bool FontExists(std::wstring_view Face) {
    if (Face.size() >= LF_FACESIZE)
        return false;
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    Face.copy(wanted.lfFaceName, Face.size());
    bool found = false;
    HDC screen = GetDC(nullptr);
    if (screen == nullptr)
        return false;
    EnumFontFamiliesExW(screen, &wanted, &FoundFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

// Keeps a flag set for as long as it lives, however the scope is left.
class TRaised {
public:
    explicit TRaised(bool& Flag) : Raised(Flag) { Raised = true; }
    TRaised(const TRaised&) = delete;
    TRaised& operator=(const TRaised&) = delete;
    ~TRaised() { Raised = false; }

private:
    bool& Raised;
};

}  // namespace

TMainForm::TMainForm() {
    Dpi = WindowDpi(nullptr);
    MakeFont();
    CreateHandle(L"TavimorMainForm", FormCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FormPosition.Left,
                 FormPosition.Top, Scale(FormOuterSize.Width, Dpi), Scale(FormOuterSize.Height, Dpi));
    // A per-monitor aware window may have opened on a monitor of its own DPI.
    const int shown = WindowDpi(Handle());
    if (shown != Dpi) {
        Dpi = shown;
        MakeFont();
    }
    // Made in the design's order, which the dialog manager's Tab follows.
    for (std::size_t row = 0; row < FormControls.size(); ++row)
        ControlRows[row] = MakeControl(Handle(), FormControls[row], 100 + static_cast<int>(row), Font, Dpi);
    LayOut();
    FitWindow(FormPosition.Left, FormPosition.Top, Scale(FormOuterSize.Width, Dpi), Scale(FormOuterSize.Height, Dpi));
    DragAcceptFiles(Handle(), TRUE);
}

TMainForm::~TMainForm() {
    // The window and its controls go first, then the font they used.
    if (Handle() != nullptr)
        DestroyWindow(Handle());
    if (Font != nullptr)
        DeleteObject(Font);
}

TControl& TMainForm::Control(std::string_view Name) const {
    const std::size_t row = RowOf(Name);
    if (row >= ControlRows.size() || ControlRows[row] == nullptr)
        throw std::logic_error("the form has no control " + std::string(Name));
    return *ControlRows[row];
}

TButtonControl& TMainForm::Button(std::string_view Name) const {
    auto* button = dynamic_cast<TButtonControl*>(&Control(Name));
    if (button == nullptr)
        throw std::logic_error("the control " + std::string(Name) + " is no button");
    return *button;
}

bool TMainForm::IsChecked(std::string_view ControlName) const { return Button(ControlName).Checked(); }

ConversionOptions TMainForm::ReadOptions() const {
    return OptionsFromControls([this](std::string_view ControlName) { return IsChecked(ControlName); });
}

void TMainForm::DropFiles(const std::vector<std::string>& Paths) {
    TWinMessageBox box;
    TDropOutputs written;
    WalkDrop(
        Paths, [this] { return ReadOptions(); },
        [&box, &written](const TInputPath& Input, const ConversionOptions& Options) {
            return ConvertFile(Input, Options, box, written);
        });
}

LRESULT TMainForm::WndProc(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(WParam));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_ACTIVATE:
        OnActivate(LOWORD(WParam) != WA_INACTIVE);
        return 0;
    case WM_DESTROY:
        // Gone by any other way than our own close: the program ends too.
        if (!Application->Terminated())
            Application->Terminate();
        return 0;
    case WM_SIZE:
        OnSize();
        return 0;
    case WM_HSCROLL:
        OnScroll(SB_HORZ, LOWORD(WParam));
        return 0;
    case WM_VSCROLL:
        OnScroll(SB_VERT, LOWORD(WParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        return OnCtlColor(reinterpret_cast<HDC>(WParam));
    case DpiChangedMessage:
        OnDpiChanged(HIWORD(WParam), *reinterpret_cast<const RECT*>(LParam));
        return 0;
    default:
        return DefaultHandler(Message, WParam, LParam);
    }
}

void TMainForm::OnDropFiles(HDROP Drop) {
    std::vector<std::string> paths;
    try {
        const UINT count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT index = 0; index < count; ++index) {
            // The length first: a path may be longer than any fixed buffer.
            const UINT length = DragQueryFileW(Drop, index, nullptr, 0);
            std::wstring path(static_cast<std::size_t>(length) + 1, L'\0');
            path.resize(DragQueryFileW(Drop, index, path.data(), length + 1));
            std::string utf8;
            // A name with an unpaired surrogate cannot be named in UTF-8
            // and so cannot be opened by the walk: it is passed over.
            if (ToUtf8(path, utf8))
                paths.push_back(std::move(utf8));
        }
    } catch (...) {
        DragFinish(Drop);
        throw;
    }
    DragFinish(Drop);
    DropFiles(paths);
}

void TMainForm::OnActivate(bool Active) {
    // Keyboard focus comes back to the control that had it, at first the
    // checked radio button, as in a dialog.
    if (!Active) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(Handle(), focus))
            LastFocus = focus;
        return;
    }
    if (LastFocus == nullptr || !IsWindow(LastFocus)) {
        for (const TControlDesign& row : FormControls)
            if (row.Kind == TControlKind::RadioButton && Button(row.Name).Checked())
                LastFocus = Button(row.Name).Handle();
    }
    if (LastFocus != nullptr)
        SetFocus(LastFocus);
}

void TMainForm::OnClose() {
    // A drop in hand runs to its end with the controls alive and readable;
    // the window goes when the message loop has ended.
    ShowWindow(Handle(), SW_HIDE);
    Application->Terminate();
}

void TMainForm::OnSize() {
    // Nothing to place until the last control is made.
    if (Laying || ControlRows.back() == nullptr)
        return;
    const TRaised laying(Laying);
    // Showing one scroll bar narrows the client area for the other: twice
    // settles it.
    for (int pass = 0; pass < 2; ++pass) {
        RECT client{};
        GetClientRect(Handle(), &client);
        const int width = static_cast<int>(client.right);
        const int height = static_cast<int>(client.bottom);
        ScrollX = ClampScroll(ScrollX, Extent.Width, width);
        ScrollY = ClampScroll(ScrollY, Extent.Height, height);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMax = Extent.Width - 1;
        info.nPage = static_cast<UINT>(width);
        info.nPos = ScrollX;
        SetScrollInfo(Handle(), SB_HORZ, &info, TRUE);
        info.nMax = Extent.Height - 1;
        info.nPage = static_cast<UINT>(height);
        info.nPos = ScrollY;
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    }
    for (std::size_t row = 0; row < ControlRows.size(); ++row)
        ControlRows[row]->Place(Placed[row], ScrollX, ScrollY);
}

void TMainForm::OnScroll(int Bar, int Request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(Handle(), Bar, &info);
    int position = info.nPos;
    const int line = Scale(8, Dpi);
    switch (Request) {
    case SB_LINEUP:
        position -= line;
        break;
    case SB_LINEDOWN:
        position += line;
        break;
    case SB_PAGEUP:
        position -= static_cast<int>(info.nPage);
        break;
    case SB_PAGEDOWN:
        position += static_cast<int>(info.nPage);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = info.nMax;
        break;
    default:
        return;
    }
    int& offset = Bar == SB_HORZ ? ScrollX : ScrollY;
    offset = ClampScroll(position, Bar == SB_HORZ ? Extent.Width : Extent.Height, static_cast<int>(info.nPage));
    OnSize();
}

void TMainForm::OnDpiChanged(int NewDpi, const RECT& Suggested) {
    Dpi = NewDpi > 0 ? NewDpi : DesignDpi;
    MakeFont();
    LayOut();
    FitWindow(Suggested.left, Suggested.top, Suggested.right - Suggested.left, Suggested.bottom - Suggested.top);
}

LRESULT TMainForm::OnCtlColor(HDC Dc) {
    // The controls sit on the button face, as the window does.
    SetBkColor(Dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TMainForm::MakeFont() {
    HFONT made = CreateFontW(Scale(FormFontHeightAt96, Dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             ChooseFontFace(&FontExists));
    if (made == nullptr)
        throw std::bad_alloc();
    // The controls keep using the old font until LayOut gives them this one.
    HFONT old = std::exchange(Font, made);
    if (old != nullptr) {
        for (const auto& control : ControlRows)
            if (control != nullptr)
                SendMessageW(control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(made), FALSE);
        DeleteObject(old);
    }
}

void TMainForm::LayOut() {
    std::array<TCaptionSize, ControlCount> captions{};
    for (std::size_t row = 0; row < ControlRows.size(); ++row)
        captions[row] = ControlRows[row]->MeasureCaption(Font);
    Placed = PlaceControls(captions, Dpi);
    Extent = ControlsExtent(Placed);
}

void TMainForm::FitWindow(int Left, int Top, int Width, int Height) {
    {
        const TRaised laying(Laying);
        // The frame's part measured at the size asked (a new DPI has a frame
        // of its own) and without scroll bars, which the window will not need.
        SetWindowPos(Handle(), nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowScrollBar(Handle(), SB_BOTH, FALSE);
        RECT window{};
        RECT client{};
        GetWindowRect(Handle(), &window);
        GetClientRect(Handle(), &client);
        const TExtent frame{static_cast<int>(window.right - window.left - client.right),
                            static_cast<int>(window.bottom - window.top - client.bottom)};
        const TExtent size = WindowSize({Width, Height}, frame, Extent);
        SetWindowPos(Handle(), nullptr, Left, Top, size.Width, size.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    OnSize();
}
