#include "mainform.h"

#include <new>
#include <utility>

#include "application.h"
#include "convertfile.h"
#include "dropwalk.h"
#include "outofmemory.h"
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
    static const auto GetDpi = reinterpret_cast<TGetDpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (GetDpi != nullptr && Window != nullptr) {
        const UINT Dpi = GetDpi(Window);
        if (Dpi != 0)
            return static_cast<int>(Dpi);
    }
    HDC Screen = GetDC(nullptr);
    const int Dpi = Screen != nullptr ? GetDeviceCaps(Screen, LOGPIXELSY) : DesignDpi;
    if (Screen != nullptr)
        ReleaseDC(nullptr, Screen);
    return Dpi > 0 ? Dpi : DesignDpi;
}

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM Found) {
    *reinterpret_cast<bool*>(Found) = true;
    return 0;
}

bool FontExists(std::wstring_view Face) {
    if (Face.size() >= LF_FACESIZE)
        return false;
    LOGFONTW Wanted{};
    Wanted.lfCharSet = DEFAULT_CHARSET;
    Face.copy(Wanted.lfFaceName, Face.size());
    bool Found = false;
    HDC Screen = GetDC(nullptr);
    if (Screen == nullptr)
        return false;
    EnumFontFamiliesExW(Screen, &Wanted, &FoundFace, reinterpret_cast<LPARAM>(&Found), 0);
    ReleaseDC(nullptr, Screen);
    return Found;
}

}  // namespace

TMainForm::TMainForm() {
    Dpi = WindowDpi(nullptr);
    MakeFont();
    CreateHandle(L"TavimorMainForm", FormCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                 Scale(FormWidthAt96, Dpi), Scale(FormHeightAt96, Dpi));
    // A per-monitor aware window may have opened on a monitor of its own DPI.
    const int Shown = WindowDpi(Handle());
    if (Shown != Dpi) {
        Dpi = Shown;
        MakeFont();
        SetWindowPos(Handle(), nullptr, 0, 0, Scale(FormWidthAt96, Dpi), Scale(FormHeightAt96, Dpi),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    int Id = 100;
    const auto Make = [&]<class TKind>(std::unique_ptr<TKind>& Field, std::size_t Row) {
        Field = std::make_unique<TKind>(Handle(), FormControls[Row], Id++, Font, Dpi);
    };
    Make(Label1, 0);
    Make(PartyAndPublic, 1);
    Make(PartyOnly, 2);
    Make(PublicOnly, 3);
    Make(ExceptPlSay, 4);
    Make(Label2, 5);
    LayOut();
    DragAcceptFiles(Handle(), TRUE);
}

TMainForm::~TMainForm() {
    // The window and its controls go first, then the font they used.
    if (Handle() != nullptr)
        DestroyWindow(Handle());
    if (Font != nullptr)
        DeleteObject(Font);
}

ConversionOptions TMainForm::ReadOptions() const {
    return OptionsFromStates(
        {PartyAndPublic->State(), PartyOnly->State(), PublicOnly->State(), ExceptPlSay->State()});
}

void TMainForm::DropFiles(const std::vector<std::string>& Paths) {
    TWinMessageBox Box;
    TDropOutputs Written;
    WalkDrop(Paths, [this] { return ReadOptions(); },
             [&Box, &Written](const std::string& Path, const ConversionOptions& Options) {
                 try {
                     return ConvertFile(Path, Options, Box, Written);
                 } catch (const std::bad_alloc&) {
                     // Ends the drop like any exception, but in words, for this file.
                     throw TOutOfMemory(Path);
                 }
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
    std::vector<std::string> Paths;
    try {
        const UINT Count = DragQueryFileW(Drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT Index = 0; Index < Count; ++Index) {
            // The length first: a path may be longer than any fixed buffer.
            const UINT Length = DragQueryFileW(Drop, Index, nullptr, 0);
            std::wstring Path(static_cast<std::size_t>(Length) + 1, L'\0');
            Path.resize(DragQueryFileW(Drop, Index, Path.data(), Length + 1));
            std::string Utf8;
            // A name with an unpaired surrogate cannot be named in UTF-8
            // and so cannot be opened by the walk: it is passed over.
            if (ToUtf8(Path, Utf8))
                Paths.push_back(std::move(Utf8));
        }
    } catch (...) {
        DragFinish(Drop);
        throw;
    }
    DragFinish(Drop);

    ++DropDepth;
    struct TLeave {
        int& Depth;
        ~TLeave() { --Depth; }
    } Leave{DropDepth};
    DropFiles(Paths);
}

void TMainForm::OnActivate(bool Active) {
    // Keyboard focus comes back to the control that had it, at first the
    // checked radio button, as in a dialog.
    if (!Active) {
        HWND Focus = GetFocus();
        if (Focus != nullptr && IsChild(Handle(), Focus))
            LastFocus = Focus;
        return;
    }
    if (LastFocus == nullptr || !IsWindow(LastFocus)) {
        for (TRadioButton* Radio : {PartyAndPublic.get(), PartyOnly.get(), PublicOnly.get()})
            if (Radio->Checked())
                LastFocus = Radio->Handle();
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
    if (Laying || !Label2)
        return;
    Laying = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } Done{Laying};
    // Showing one scroll bar narrows the client area for the other: twice
    // settles it.
    for (int Pass = 0; Pass < 2; ++Pass) {
        RECT Client{};
        GetClientRect(Handle(), &Client);
        const int Width = static_cast<int>(Client.right);
        const int Height = static_cast<int>(Client.bottom);
        ScrollX = ClampScroll(ScrollX, Extent.Width, Width);
        ScrollY = ClampScroll(ScrollY, Extent.Height, Height);
        SCROLLINFO Info{};
        Info.cbSize = sizeof Info;
        Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        Info.nMax = Extent.Width - 1;
        Info.nPage = static_cast<UINT>(Width);
        Info.nPos = ScrollX;
        SetScrollInfo(Handle(), SB_HORZ, &Info, TRUE);
        Info.nMax = Extent.Height - 1;
        Info.nPage = static_cast<UINT>(Height);
        Info.nPos = ScrollY;
        SetScrollInfo(Handle(), SB_VERT, &Info, TRUE);
    }
    for (TControl* Control : AllControls())
        Control->Place(Font, Dpi, ScrollX, ScrollY);
}

void TMainForm::OnScroll(int Bar, int Request) {
    SCROLLINFO Info{};
    Info.cbSize = sizeof Info;
    Info.fMask = SIF_ALL;
    GetScrollInfo(Handle(), Bar, &Info);
    int Position = Info.nPos;
    const int Line = Scale(8, Dpi);
    switch (Request) {
    case SB_LINEUP: Position -= Line; break;
    case SB_LINEDOWN: Position += Line; break;
    case SB_PAGEUP: Position -= static_cast<int>(Info.nPage); break;
    case SB_PAGEDOWN: Position += static_cast<int>(Info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: Position = Info.nTrackPos; break;
    case SB_TOP: Position = 0; break;
    case SB_BOTTOM: Position = Info.nMax; break;
    default: return;
    }
    int& Offset = Bar == SB_HORZ ? ScrollX : ScrollY;
    Offset = ClampScroll(Position, Bar == SB_HORZ ? Extent.Width : Extent.Height, static_cast<int>(Info.nPage));
    OnSize();
}

void TMainForm::OnDpiChanged(int NewDpi, const RECT& Suggested) {
    Dpi = NewDpi > 0 ? NewDpi : DesignDpi;
    MakeFont();
    LayOut();
    SetWindowPos(Handle(), nullptr, Suggested.left, Suggested.top, Suggested.right - Suggested.left,
                 Suggested.bottom - Suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TMainForm::OnCtlColor(HDC Dc) {
    // The controls sit on the button face, as the window does.
    SetBkColor(Dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TMainForm::MakeFont() {
    HFONT Made = CreateFontW(Scale(FormFontHeightAt96, Dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             ChooseFontFace(&FontExists));
    if (Made == nullptr)
        throw std::bad_alloc();
    // The controls keep using the old font until LayOut gives them this one.
    HFONT Old = std::exchange(Font, Made);
    if (Old != nullptr) {
        for (TControl* Control : AllControls())
            if (Control != nullptr)
                SendMessageW(Control->Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(Made), FALSE);
        DeleteObject(Old);
    }
}

std::array<TControl*, ControlCount> TMainForm::AllControls() const {
    return {Label1.get(), PartyAndPublic.get(), PartyOnly.get(), PublicOnly.get(), ExceptPlSay.get(), Label2.get()};
}

void TMainForm::LayOut() {
    std::array<TRectAt96, ControlCount> Placed{};
    std::size_t Row = 0;
    for (TControl* Control : AllControls())
        Placed[Row++] = Control->Place(Font, Dpi, ScrollX, ScrollY);
    Extent = ControlsExtent(Placed);
    OnSize();
}
