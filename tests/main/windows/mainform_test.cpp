// The Win32 main form itself: made for real, so it needs a display (run
// under Xvfb by with-display.sh). Input is given as the system gives it to
// the controls: BM_CLICK for a click, the dialog manager for Tab.
#include "win32.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "application.h"
#include "mainform.h"
#include "widepath.h"

namespace {

std::string Text(HWND Window) {
    std::wstring Wide(static_cast<std::size_t>(GetWindowTextLengthW(Window)) + 1, L'\0');
    Wide.resize(static_cast<std::size_t>(GetWindowTextW(Window, Wide.data(), static_cast<int>(Wide.size()))));
    std::string Utf8;
    ToUtf8(Wide, Utf8);
    return Utf8;
}

std::string ClassOf(HWND Window) {
    wchar_t Name[64] = {};
    GetClassNameW(Window, Name, 64);
    std::string Utf8;
    ToUtf8(Name, Utf8);
    return Utf8;
}

LONG_PTR StyleOf(HWND Window) {
    return GetWindowLongPtrW(Window, GWL_STYLE);
}

// Lets the window handle what is queued for it.
void Pump() {
    MSG Message;
    while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
}

class WinMainForm : public testing::Test {
protected:
    void SetUp() override {
        Form = std::make_unique<TMainForm>();
        ShowWindow(Form->Handle(), SW_SHOWNORMAL);
        Pump();
    }
    void TearDown() override {
        Form.reset();
        Pump();
    }

    TButtonControl* Button(const std::string& Name) {
        for (TButtonControl* Control : {Form->PartyAndPublic.get(), Form->PartyOnly.get(), Form->PublicOnly.get(),
                                        Form->ExceptPlSay.get()})
            if (Control->Spec().Name == Name)
                return Control;
        return nullptr;
    }

    std::unique_ptr<TMainForm> Form;
};

TEST_F(WinMainForm, ControlsAsDesigned) {
    struct TRow {
        TControl* Control;
        const char* Class;
        int Left, Top, Height;
        const char* Caption;
        bool Checked, TabStop;
    };
    const TRow Rows[] = {
        {Form->Label1.get(), "Static", 40, 8, 12, "ここにログをＤ＆Ｄ汁", false, false},
        {Form->PartyAndPublic.get(), "Button", 16, 24, 17, "Party,Public両方をコンバート", true, true},
        {Form->PartyOnly.get(), "Button", 16, 40, 17, "Partyだけをコンバート", false, false},
        {Form->PublicOnly.get(), "Button", 16, 56, 17, "Publicだけをコンバート", false, false},
        {Form->ExceptPlSay.get(), "Button", 16, 80, 17, "PL発言'('を除外する", false, true},
        {Form->Label2.get(), "Static", 160, 104, 12, "Ver " TAVIMOR_VERSION, false, false},
    };
    HWND Previous = nullptr;
    for (const TRow& Row : Rows) {
        const HWND Window = Row.Control->Handle();
        SCOPED_TRACE(Row.Caption);
        EXPECT_EQ(GetParent(Window), Form->Handle());
        EXPECT_EQ(ClassOf(Window), Row.Class);
        EXPECT_EQ(Text(Window), Row.Caption);
        RECT Rect{};
        GetWindowRect(Window, &Rect);
        MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&Rect), 2);
        EXPECT_EQ(Rect.left, Row.Left);
        EXPECT_EQ(Rect.top, Row.Top);
        EXPECT_GE(Rect.bottom - Rect.top, Row.Height);
        EXPECT_EQ(SendMessageW(Window, BM_GETCHECK, 0, 0) == BST_CHECKED, Row.Checked);
        EXPECT_EQ((StyleOf(Window) & WS_TABSTOP) != 0, Row.TabStop);
        // Every control in the form's font.
        LOGFONTW Font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0)), sizeof Font, &Font);
        EXPECT_EQ(Font.lfHeight, -12);
        EXPECT_EQ(Font.lfCharSet, SHIFTJIS_CHARSET);
        // Creation order is the tab order.
        EXPECT_EQ(GetWindow(Window, GW_HWNDPREV), Previous);
        Previous = Window;
    }
    EXPECT_EQ(SendMessageW(Form->PartyAndPublic->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON,
              DLGC_RADIOBUTTON);
}

TEST_F(WinMainForm, Window) {
    EXPECT_EQ(Text(Form->Handle()), "Tavimor");
    RECT Rect{};
    GetWindowRect(Form->Handle(), &Rect);
    EXPECT_EQ(Rect.left, 0);
    EXPECT_EQ(Rect.top, 0);
    EXPECT_EQ(Rect.right - Rect.left, 210);
    EXPECT_EQ(Rect.bottom - Rect.top, 151);
    const LONG_PTR Style = StyleOf(Form->Handle());
    for (LONG_PTR Wanted : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX})
        EXPECT_EQ(Style & Wanted, Wanted);
    EXPECT_NE(GetWindowLongPtrW(Form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(GetClassLongPtrW(Form->Handle(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    // All controls shown: no scroll bars.
    EXPECT_EQ(Style & (WS_HSCROLL | WS_VSCROLL), 0);
}

TEST_F(WinMainForm, ScrollBarsOnlyWhenSmaller) {
    SetWindowPos(Form->Handle(), nullptr, 0, 0, 120, 80, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    EXPECT_EQ(StyleOf(Form->Handle()) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    // Scrolled to the end, the controls move with the client area.
    SendMessageW(Form->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    RECT Rect{};
    GetWindowRect(Form->ExceptPlSay->Handle(), &Rect);
    MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&Rect), 2);
    EXPECT_LT(Rect.top, 80);
    SetWindowPos(Form->Handle(), nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    EXPECT_EQ(StyleOf(Form->Handle()) & (WS_HSCROLL | WS_VSCROLL), 0);
    GetWindowRect(Form->ExceptPlSay->Handle(), &Rect);
    MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&Rect), 2);
    EXPECT_EQ(Rect.top, 80);
}

TEST_F(WinMainForm, OptionsFollowClicks) {
    struct TCase {
        std::vector<std::string> Clicks;
        ConversionOptions Expected;
    };
    const TCase Cases[] = {
        {{}, {true, false, false, false}},
        {{"PartyOnly"}, {false, true, false, false}},
        {{"PartyOnly", "PartyOnly"}, {false, true, false, false}},
        {{"PublicOnly", "PartyAndPublic"}, {true, false, false, false}},
        {{"ExceptPlSay"}, {true, false, false, true}},
        {{"ExceptPlSay", "ExceptPlSay", "ExceptPlSay"}, {true, false, false, true}},
        {{"ExceptPlSay", "ExceptPlSay"}, {true, false, false, false}},
        {{"PublicOnly", "ExceptPlSay", "PartyOnly"}, {false, true, false, true}},
    };
    for (const TCase& Case : Cases) {
        TearDown();
        SetUp();
        for (const std::string& Name : Case.Clicks) {
            SendMessageW(Button(Name)->Handle(), BM_CLICK, 0, 0);
            Pump();
            int Checked = 0;
            for (TRadioButton* Radio : {Form->PartyAndPublic.get(), Form->PartyOnly.get(), Form->PublicOnly.get()}) {
                Checked += Radio->Checked();
                // A radio button is a tab stop exactly while it is checked.
                EXPECT_EQ(Radio->TabStop(), Radio->Checked()) << Radio->Spec().Name;
            }
            EXPECT_EQ(Checked, 1);
        }
        EXPECT_EQ(Form->ReadOptions(), Case.Expected) << testing::PrintToString(Case.Clicks);
    }
}

// Tab goes only between the checked radio button and the check box.
TEST_F(WinMainForm, TabReachesCheckedRadioOnly) {
    const auto Press = [&](bool Shift) {
        SetForegroundWindow(Form->Handle());
        MSG Message{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
        if (Shift) {
            BYTE Keys[256] = {};
            GetKeyboardState(Keys);
            Keys[VK_SHIFT] = 0x80;
            SetKeyboardState(Keys);
        }
        IsDialogMessageW(Form->Handle(), &Message);
        if (Shift) {
            BYTE Keys[256] = {};
            GetKeyboardState(Keys);
            Keys[VK_SHIFT] = 0;
            SetKeyboardState(Keys);
        }
        Pump();
        return GetFocus();
    };
    SetFocus(Form->PartyAndPublic->Handle());
    EXPECT_EQ(Press(false), Form->ExceptPlSay->Handle());
    EXPECT_EQ(Press(false), Form->PartyAndPublic->Handle());

    SendMessageW(Form->PublicOnly->Handle(), BM_CLICK, 0, 0);
    Pump();
    SetFocus(Form->ExceptPlSay->Handle());
    EXPECT_EQ(Press(false), Form->PublicOnly->Handle());
    EXPECT_EQ(Press(true), Form->ExceptPlSay->Handle());
    EXPECT_EQ(Press(true), Form->PublicOnly->Handle());
}

}  // namespace

int main(int Argc, char** Argv) {
    testing::InitGoogleTest(&Argc, Argv);
    TApplication App;
    Application = &App;
    const int Result = RUN_ALL_TESTS();
    Application = nullptr;
    return Result;
}
