// The Win32 main form itself: made for real, so it needs a display (run
// under Xvfb by with-display.sh). Input is given as the system gives it to
// the controls: BM_CLICK for a click, the dialog manager for Tab.
#include "win32.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "application.h"
#include "formdesign.h"
#include "mainform.h"
#include "outofmemory.h"
#include "scratchfolder.h"
#include "shownform.h"
#include "widepath.h"

// Last: its names must not shadow those of the helpers above.
#include <shlobj.h>

namespace {

std::string Text(HWND Window) {
    std::string Utf8;
    ToUtf8(WideText(Window), Utf8);
    return Utf8;
}

std::string ClassOf(HWND Window) {
    wchar_t Name[64] = {};
    GetClassNameW(Window, Name, 64);
    std::string Utf8;
    ToUtf8(Name, Utf8);
    return Utf8;
}

LONG_PTR StyleOf(HWND Window) { return GetWindowLongPtrW(Window, GWL_STYLE); }

class WinMainForm : public TShownForm {
protected:
    HWND Handle(const char* Name) const { return Form->Control(Name).Handle(); }
};

// Every control as its row in the design says, at 96 DPI.
TEST_F(WinMainForm, ControlsAsDesigned) {
    HWND Previous = nullptr;
    for (std::size_t Row = 0; Row < FormControls.size(); ++Row) {
        const TControlDesign& Design = FormControls[Row];
        const HWND Window = Form->Controls()[Row]->Handle();
        SCOPED_TRACE(Design.Name);
        EXPECT_EQ(Window, Handle(Design.Name));
        EXPECT_EQ(GetParent(Window), Form->Handle());
        EXPECT_EQ(ClassOf(Window), Design.Kind == TControlKind::Label ? "Static" : "Button");
        EXPECT_EQ(Text(Window), Design.Caption);
        RECT Rect{};
        GetWindowRect(Window, &Rect);
        MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&Rect), 2);
        EXPECT_EQ(Rect.left, Design.Bounds.Left);
        EXPECT_EQ(Rect.top, Design.Bounds.Top);
        EXPECT_GE(Rect.bottom - Rect.top, Design.Bounds.Height);
        EXPECT_EQ(SendMessageW(Window, BM_GETCHECK, 0, 0) == BST_CHECKED, Design.Checked);
        // Of the radio buttons only the checked one is a tab stop; the
        // check box always is.
        const bool Radio = Design.Kind == TControlKind::RadioButton;
        EXPECT_EQ((StyleOf(Window) & WS_TABSTOP) != 0,
                  Design.Kind == TControlKind::CheckBox || (Radio && Design.Checked));
        // The radio buttons are one group, which the first of them opens;
        // every other control is a group of its own.
        EXPECT_EQ((StyleOf(Window) & WS_GROUP) != 0, !Radio || OpensRadioGroup(Row));
        EXPECT_EQ((SendMessageW(Window, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0, Radio);
        // The buttons check themselves when clicked; the check box has two
        // states, never a grey third.
        if (Design.Kind != TControlKind::Label) {
            EXPECT_EQ(StyleOf(Window) & BS_TYPEMASK, Radio ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX);
        }
        // Every control in the form's font.
        LOGFONTW Font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0)), sizeof Font, &Font);
        EXPECT_EQ(Font.lfHeight, FormFontHeightAt96);
        EXPECT_EQ(Font.lfCharSet, SHIFTJIS_CHARSET);
        // Creation order is the tab order.
        EXPECT_EQ(GetWindow(Window, GW_HWNDPREV), Previous);
        Previous = Window;
    }
}

TEST_F(WinMainForm, Window) {
    EXPECT_EQ(Text(Form->Handle()), FormCaption);
    RECT Rect{};
    GetWindowRect(Form->Handle(), &Rect);
    EXPECT_EQ(Rect.left, FormPosition.Left);
    EXPECT_EQ(Rect.top, FormPosition.Top);
    EXPECT_EQ(Rect.right - Rect.left, FormOuterSize.Width);
    EXPECT_EQ(Rect.bottom - Rect.top, FormOuterSize.Height);
    const LONG_PTR Style = StyleOf(Form->Handle());
    for (LONG_PTR Wanted : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX})
        EXPECT_EQ(Style & Wanted, Wanted);
    EXPECT_NE(GetWindowLongPtrW(Form->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(GetClassLongPtrW(Form->Handle(), GCLP_HBRBACKGROUND), COLOR_BTNFACE + 1);
    // All controls shown: no scroll bars.
    EXPECT_EQ(Style & (WS_HSCROLL | WS_VSCROLL), 0);
}

TEST_F(WinMainForm, ScrollBarsOnlyWhenSmaller) {
    const int Top = FormControls[RowOf("ExceptPlSay")].Bounds.Top;
    SetWindowPos(Form->Handle(), nullptr, 0, 0, 120, 80, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    EXPECT_EQ(StyleOf(Form->Handle()) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    // Scrolled to the end, the controls move with the client area.
    SendMessageW(Form->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    RECT Rect{};
    GetWindowRect(Handle("ExceptPlSay"), &Rect);
    MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&Rect), 2);
    EXPECT_LT(Rect.top, Top);
    SetWindowPos(Form->Handle(), nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
    Pump();
    EXPECT_EQ(StyleOf(Form->Handle()) & (WS_HSCROLL | WS_VSCROLL), 0);
    GetWindowRect(Handle("ExceptPlSay"), &Rect);
    MapWindowPoints(nullptr, Form->Handle(), reinterpret_cast<POINT*>(&Rect), 2);
    EXPECT_EQ(Rect.top, Top);
}

// The options with the window's four switches so; the rest as by default.
ConversionOptions Switches(bool PartyAndPublic, bool PartyOnly, bool PublicOnly, bool ExceptPlSay) {
    ConversionOptions Options;
    Options.PartyAndPublic = PartyAndPublic;
    Options.PartyOnly = PartyOnly;
    Options.PublicOnly = PublicOnly;
    Options.ExceptPlSay = ExceptPlSay;
    return Options;
}

TEST_F(WinMainForm, OptionsFollowClicks) {
    struct TCase {
        std::vector<std::string> Clicks;
        ConversionOptions Expected;
    };
    const TCase Cases[] = {
        {{}, Switches(true, false, false, false)},
        {{"PartyOnly"}, Switches(false, true, false, false)},
        {{"PartyOnly", "PartyOnly"}, Switches(false, true, false, false)},
        {{"PublicOnly", "PartyAndPublic"}, Switches(true, false, false, false)},
        {{"ExceptPlSay"}, Switches(true, false, false, true)},
        {{"ExceptPlSay", "ExceptPlSay", "ExceptPlSay"}, Switches(true, false, false, true)},
        {{"ExceptPlSay", "ExceptPlSay"}, Switches(true, false, false, false)},
        {{"PublicOnly", "ExceptPlSay", "PartyOnly"}, Switches(false, true, false, true)},
    };
    for (const TCase& Case : Cases) {
        TearDown();
        SetUp();
        for (const std::string& Name : Case.Clicks) {
            SendMessageW(Handle(Name.c_str()), BM_CLICK, 0, 0);
            Pump();
            int Checked = 0;
            for (const TControlDesign& Row : FormControls) {
                if (Row.Kind != TControlKind::RadioButton)
                    continue;
                const TRadioButton& Radio = Form->Button(Row.Name);
                Checked += Radio.Checked();
                // A radio button is a tab stop exactly while it is checked.
                EXPECT_EQ(Radio.TabStop(), Radio.Checked()) << Row.Name;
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
    SetFocus(Handle("PartyAndPublic"));
    EXPECT_EQ(Press(false), Handle("ExceptPlSay"));
    EXPECT_EQ(Press(false), Handle("PartyAndPublic"));

    SendMessageW(Handle("PublicOnly"), BM_CLICK, 0, 0);
    Pump();
    SetFocus(Handle("ExceptPlSay"));
    EXPECT_EQ(Press(false), Handle("PublicOnly"));
    EXPECT_EQ(Press(true), Handle("ExceptPlSay"));
    EXPECT_EQ(Press(true), Handle("PublicOnly"));
}

// A message box on screen as the person sees it.
struct TBox {
    HWND Window;
    std::string Title;
    std::string Text;
    int Buttons;
    bool Icon;
};

BOOL CALLBACK AddBox(HWND Window, LPARAM Boxes) {
    if (IsWindowVisible(Window) && ClassOf(Window) == "#32770")
        reinterpret_cast<std::vector<HWND>*>(Boxes)->push_back(Window);
    return TRUE;
}

BOOL CALLBACK ReadPart(HWND Child, LPARAM Into) {
    auto& Box = *reinterpret_cast<TBox*>(Into);
    const std::string Class = ClassOf(Child);
    if (Class == "Button" && IsWindowVisible(Child))
        ++Box.Buttons;
    else if (Class == "Static" && (StyleOf(Child) & SS_TYPEMASK) == SS_ICON)
        Box.Icon = Box.Icon || SendMessageW(Child, STM_GETICON, 0, 0) != 0;
    else if (Class == "Static" && !Text(Child).empty())
        Box.Text = Text(Child);
    return TRUE;
}

// The boxes open now, oldest first.
std::vector<TBox> OpenBoxes() {
    std::vector<HWND> Windows;
    EnumThreadWindows(GetCurrentThreadId(), &AddBox, reinterpret_cast<LPARAM>(&Windows));
    std::vector<TBox> Boxes;
    for (auto Window = Windows.rbegin(); Window != Windows.rend(); ++Window) {
        TBox Box{*Window, Text(*Window), "", 0, false};
        EnumChildWindows(*Window, &ReadPart, reinterpret_cast<LPARAM>(&Box));
        Boxes.push_back(Box);
    }
    return Boxes;
}

void ClickOk(const TBox& Box) { PostMessageW(Box.Window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }

// Steps played against the boxes that the code under test opens: each is
// asked every 50 ms, from inside the boxes' own loops, until it says it
// is done; the next one takes over then.
class TBoxScript {
public:
    using TStep = std::function<bool(const std::vector<TBox>& Open)>;
    explicit TBoxScript(std::vector<TStep> Steps) : Pending(std::move(Steps)) {
        Current = this;
        Timer = SetTimer(nullptr, 0, 50, &TBoxScript::Tick);
    }
    ~TBoxScript() {
        KillTimer(nullptr, Timer);
        Current = nullptr;
    }
    bool Done() const { return Next == Pending.size(); }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        TBoxScript* Script = Current;
        if (Script == nullptr || Script->Done())
            return;
        if (Script->Pending[Script->Next](OpenBoxes()))
            ++Script->Next;
    }
    static inline TBoxScript* Current = nullptr;
    std::vector<TStep> Pending;
    std::size_t Next = 0;
    UINT_PTR Timer = 0;
};

// A drop as the shell hands it over: the wide paths after a header.
HDROP MakeDrop(const std::vector<std::string>& Paths) {
    std::wstring List;
    for (const std::string& Path : Paths)
        List += Wide(Path) + L'\0';
    List += L'\0';
    const std::size_t Bytes = sizeof(DROPFILES) + List.size() * sizeof(wchar_t);
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, Bytes);
    auto* Header = static_cast<DROPFILES*>(GlobalLock(Memory));
    Header->pFiles = sizeof(DROPFILES);
    Header->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(Header) + sizeof(DROPFILES), List.data(), List.size() * sizeof(wchar_t));
    GlobalUnlock(Memory);
    return static_cast<HDROP>(Memory);
}

const std::string ChatLog =
    "[10:00] <Party>: Alice(1)\r\nhello party\r\n"
    "[10:01] <Public> Bob(2)\r\nhello public\r\n"
    "[10:02] <Party>: Carol(3)\r\n(aside\r\n";
const std::string KeptByDefault = "Alice:hello party\r\nBob:hello public\r\nCarol:(aside\r\n";

// A form whose window procedure throws on WM_APP, as a fault in any
// handler would.
enum class TFault { Error, OutOfMemory, FileOutOfMemory, Unknown };
class TFaultyForm : public TMainForm {
public:
    TFault Fault = TFault::Error;
    int Handled = 0;

protected:
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override {
        if (Message == WM_APP) {
            switch (Fault) {
            case TFault::Error:
                throw std::runtime_error("壊れた");
            case TFault::OutOfMemory:
                throw std::bad_alloc();
            case TFault::FileOutOfMemory:
                throw TOutOfMemory("C:\\ログ\\a.txt");
            case TFault::Unknown:
                throw 42;
            }
        }
        if (Message == WM_APP + 1)
            ++Handled;
        return TMainForm::WndProc(Message, WParam, LParam);
    }
};

// What escapes a message handler is reported in an error box titled with
// the executable's name, with the error icon and one OK button, and the
// window goes on handling messages.
TEST(WinApplication, ExceptionInHandlerIsReported) {
    struct TCase {
        TFault Fault;
        std::string Text;
    };
    const TCase Cases[] = {
        {TFault::Error, "壊れた"},
        {TFault::OutOfMemory, OutOfMemoryText},
        {TFault::FileOutOfMemory, "メモリが足りないため、ファイル C:\\ログ\\a.txt をコンバートできませんでした"},
        {TFault::Unknown, "不明な例外が発生しました"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        TFaultyForm Form;
        Form.Fault = Case.Fault;
        std::vector<TBox> Seen;
        TBoxScript Script({[&](const std::vector<TBox>& Open) {
            if (Open.size() != 1)
                return false;
            Seen = Open;
            ClickOk(Open[0]);
            return true;
        }});
        EXPECT_EQ(SendMessageW(Form.Handle(), WM_APP, 0, 0), 0);
        ASSERT_TRUE(Script.Done());
        ASSERT_EQ(Seen.size(), 1u);
        EXPECT_EQ(Seen[0].Title, "winform_tests");
        EXPECT_EQ(Seen[0].Text, Case.Text);
        EXPECT_EQ(Seen[0].Buttons, 1);
        EXPECT_TRUE(Seen[0].Icon);
        SendMessageW(Form.Handle(), WM_APP + 1, 0, 0);
        EXPECT_EQ(Form.Handled, 1);
    }
}

// Drops run through the real message loop of a fresh application object.
class WinDrop : public testing::Test {
protected:
    void SetUp() override {
        Saved = Application;
        Application = &App;
    }
    void TearDown() override { Application = Saved; }

    TApplication* Saved = nullptr;
    TApplication App;
    TScratchFolder Folder;
};

// A second drop while a report is open is handled at once, nested; the
// first one goes on when its box is dismissed.
TEST_F(WinDrop, NestedDropWhileBoxOpen) {
    const std::string A = Folder.File("a.txt", ChatLog);
    const std::string B = Folder.File("b.txt", ChatLog);
    const std::string C = Folder.File("ソ/한국어.txt", ChatLog);
    HWND Main = nullptr;
    std::vector<std::string> Order;
    TBoxScript Script({
        [&](const std::vector<TBox>& Open) {
            if (Open.size() != 1)
                return false;
            EXPECT_EQ(Open[0].Title, "完了");
            EXPECT_FALSE(Open[0].Icon);
            EXPECT_EQ(Open[0].Buttons, 1);
            EXPECT_TRUE(Exists(Folder / "a.log"));
            EXPECT_FALSE(Exists(Folder / "b.log"));
            PostMessageW(Main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({Folder / "ソ"})), 0);
            return true;
        },
        [&](const std::vector<TBox>& Open) {
            if (Open.size() != 2)
                return false;
            EXPECT_EQ(ReadBytes(Folder / "ソ/한국어.log"), KeptByDefault);
            EXPECT_FALSE(Exists(Folder / "b.log"));
            ClickOk(Open[1]);
            return true;
        },
        [&](const std::vector<TBox>& Open) {
            if (Open.size() != 1)
                return false;
            EXPECT_FALSE(Exists(Folder / "b.log"));
            ClickOk(Open[0]);
            return true;
        },
        [&](const std::vector<TBox>& Open) {
            if (Open.size() != 1 || !Exists(Folder / "b.log"))
                return false;
            ClickOk(Open[0]);
            PostMessageW(Main, WM_CLOSE, 0, 0);
            return true;
        },
    });
    const int Result = App.Run([&] {
        auto* Form = new TMainForm;
        Main = Form->Handle();
        PostMessageW(Main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({A, B})), 0);
        return Form;
    });
    EXPECT_EQ(Result, 0);
    EXPECT_TRUE(Script.Done());
    EXPECT_EQ(ReadBytes(Folder / "a.log"), KeptByDefault);
    EXPECT_EQ(ReadBytes(Folder / "b.log"), KeptByDefault);
    EXPECT_FALSE(IsWindow(Main));
}

// Closing the window while a report is open ends the program once the
// drop has run to its end, with the controls alive until then.
TEST_F(WinDrop, CloseWhileBoxOpenEndsAfterTheDrop) {
    const std::string A = Folder.File("a.txt", ChatLog);
    const std::string B = Folder.File("b.txt", ChatLog);
    HWND Main = nullptr;
    TBoxScript Script({[&](const std::vector<TBox>& Open) {
        if (Open.size() != 1)
            return false;
        PostMessageW(Main, WM_CLOSE, 0, 0);
        return true;
    }});
    const int Result = App.Run([&] {
        auto* Form = new TMainForm;
        Main = Form->Handle();
        PostMessageW(Main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({A, B})), 0);
        return Form;
    });
    EXPECT_EQ(Result, 0);
    EXPECT_TRUE(Script.Done());
    EXPECT_TRUE(App.Terminated());
    EXPECT_EQ(ReadBytes(Folder / "b.log"), KeptByDefault);
    EXPECT_FALSE(IsWindow(Main));
    // Nothing of the ending is left in the queue for what comes next.
    MSG Message;
    EXPECT_FALSE(PeekMessageW(&Message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// A failure while the window is made is reported, and the result is 0.
TEST_F(WinDrop, StartUpFailureIsReported) {
    std::vector<TBox> Seen;
    TBoxScript Script({[&](const std::vector<TBox>& Open) {
        if (Open.size() != 1)
            return false;
        Seen = Open;
        ClickOk(Open[0]);
        return true;
    }});
    const int Result = App.Run([]() -> TForm* { throw std::bad_alloc(); });
    EXPECT_EQ(Result, 0);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_EQ(Seen[0].Title, "winform_tests");
    EXPECT_EQ(Seen[0].Text, OutOfMemoryText);
    EXPECT_TRUE(Seen[0].Icon);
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
