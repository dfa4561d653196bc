// The Win32 form with one Japanese font standing in for the one it was
// designed for (fonts-wine.sh shows Wine that font alone and maps the
// designed face to it): every caption whole inside its control, no scroll
// bar, and the window no bigger than its controls need. The captions are
// measured here as the system draws them, in each control's own font.
#include "win32.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "application.h"
#include "mainform.h"
#include "shownform.h"
#include "widepath.h"

namespace {

// The rectangle of Window in its parent's client area.
RECT InParent(HWND Window) {
    RECT Rect{};
    GetWindowRect(Window, &Rect);
    MapWindowPoints(nullptr, GetParent(Window), reinterpret_cast<POINT*>(&Rect), 2);
    return Rect;
}

std::string Describe(const RECT& Rect) {
    return std::to_string(Rect.left) + "," + std::to_string(Rect.top) + " " + std::to_string(Rect.right - Rect.left) +
           "x" + std::to_string(Rect.bottom - Rect.top);
}

bool Contains(const RECT& Outer, const RECT& Inner) {
    return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right &&
           Inner.bottom <= Outer.bottom;
}

class WinFormFonts : public TShownForm {
protected:
    std::array<TControl*, ControlCount> Controls() const {
        std::array<TControl*, ControlCount> Made{};
        for (std::size_t Row = 0; Row < ControlCount; ++Row)
            Made[Row] = Form->Controls()[Row].get();
        return Made;
    }

    // Where the control's caption is drawn, in the form's client area: a
    // line of the control's own font, as wide as the text, at the top of a
    // label; centred in a button, after the box (13 pixels at 96 DPI) and
    // the gap that follows it.
    RECT CaptionBox(const TControl& Control) const {
        const HWND Window = Control.Handle();
        const std::wstring Caption = WideText(Window);
        HDC Dc = GetDC(Window);
        HGDIOBJ Old = SelectObject(Dc, reinterpret_cast<HFONT>(SendMessageW(Window, WM_GETFONT, 0, 0)));
        RECT Line{0, 0, 0, 0};
        DrawTextW(Dc, Caption.c_str(), static_cast<int>(Caption.size()), &Line,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(Dc, Old);
        ReleaseDC(Window, Dc);
        const RECT At = InParent(Window);
        const bool Label = Control.Design().Kind == TControlKind::Label;
        const int Left = At.left + (Label ? 0 : 13 + 6);
        const int Top = At.top + (Label ? 0 : ((At.bottom - At.top) - Line.bottom) / 2);
        return {Left, Top, Left + Line.right, Top + Line.bottom};
    }
};

// The face behind the controls' font is the one that fonts-wine.sh showed
// Wine, not some other that Wine found on the way. Mapped to the designed
// name, it answers to that name; without the mapping the window has chosen
// it itself, by its own name, from the faces it knows to stand in.
TEST_F(WinFormFonts, TheFontIsTheOneAsked) {
    const char* Family = std::getenv("TAVIMOR_FONT_FAMILY");
    if (Family == nullptr)
        GTEST_SKIP() << "TAVIMOR_FONT_FAMILY is not set: run through fonts-wine.sh";
    const bool Mapped = std::getenv("TAVIMOR_FONT_UNMAPPED") == nullptr;
    HDC Dc = GetDC(Form->Handle());
    HGDIOBJ Old = SelectObject(
        Dc, reinterpret_cast<HFONT>(SendMessageW(Form->Control("Label1").Handle(), WM_GETFONT, 0, 0)));
    const UINT Size = GetOutlineTextMetricsW(Dc, 0, nullptr);
    std::string Buffer(Size, '\0');
    auto* Metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(Buffer.data());
    const UINT Got = GetOutlineTextMetricsW(Dc, Size, Metrics);
    SelectObject(Dc, Old);
    ReleaseDC(Form->Handle(), Dc);
    ASSERT_TRUE(Size > 0 && Got == Size);
    const auto Name = [&](PSTR Offset) {
        std::string Utf8;
        ToUtf8(reinterpret_cast<const wchar_t*>(Buffer.data() + reinterpret_cast<std::size_t>(Offset)), Utf8);
        return Utf8;
    };
    if (Mapped) {
        EXPECT_EQ(Name(Metrics->otmpFamilyName), FormFontFace);
    }
    // The face's full name: the family and its style.
    EXPECT_EQ(Name(Metrics->otmpFaceName).rfind(Family, 0), 0u) << Name(Metrics->otmpFaceName);
}

TEST_F(WinFormFonts, EveryCaptionWhole) {
    RECT Client{};
    GetClientRect(Form->Handle(), &Client);
    for (TControl* Control : Controls()) {
        const RECT At = InParent(Control->Handle());
        const RECT Caption = CaptionBox(*Control);
        SCOPED_TRACE(Control->Design().Name);
        EXPECT_TRUE(Contains(At, Caption))
            << "caption " << Describe(Caption) << " outside its control " << Describe(At);
        EXPECT_TRUE(Contains(Client, At)) << Describe(At) << " outside the client area " << Describe(Client);
        // No caption runs into another's.
        for (TControl* Other : Controls()) {
            if (Other == Control)
                continue;
            RECT Overlap{};
            const RECT OtherCaption = CaptionBox(*Other);
            EXPECT_FALSE(IntersectRect(&Overlap, &Caption, &OtherCaption)) << "and " << Other->Design().Name;
        }
    }
    EXPECT_EQ(GetWindowLongPtrW(Form->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
}

// The designed rectangles stay wherever the font fits them; the window is
// its designed size, or exactly as big as the controls need.
TEST_F(WinFormFonts, DesignKeptWhereTheFontFits) {
    const bool Fits = std::getenv("TAVIMOR_FONT_FITS") != nullptr;
    RECT Extent{0, 0, 0, 0};
    for (TControl* Control : Controls()) {
        const TPixelRect& Designed = Control->Design().Bounds;
        const RECT At = InParent(Control->Handle());
        const RECT Caption = CaptionBox(*Control);
        SCOPED_TRACE(Control->Design().Name);
        EXPECT_EQ(At.left, Designed.Left);
        EXPECT_GE(At.top, Designed.Top);
        // Wider only for a caption that needs it, taller only for a font
        // whose line does not fit.
        const int Indent = Caption.left - At.left;
        EXPECT_EQ(At.right - At.left, std::max<int>(Designed.Width, Indent + Caption.right - Caption.left));
        EXPECT_EQ(At.bottom - At.top, std::max<int>(Designed.Height, Caption.bottom - Caption.top));
        // A font that fits moves nothing and widens no button ("Ver x.y"
        // is as wide as the version makes it).
        if (Fits) {
            EXPECT_EQ(At.top, Designed.Top);
            if (Control->Design().Kind != TControlKind::Label) {
                EXPECT_EQ(At.right - At.left, Designed.Width);
            }
        }
        UnionRect(&Extent, &Extent, &At);
    }
    RECT Window{};
    RECT Client{};
    GetWindowRect(Form->Handle(), &Window);
    GetClientRect(Form->Handle(), &Client);
    const int FrameWidth = (Window.right - Window.left) - Client.right;
    const int FrameHeight = (Window.bottom - Window.top) - Client.bottom;
    EXPECT_EQ(Window.right - Window.left, std::max<int>(FormOuterSize.Width, FrameWidth + Extent.right));
    EXPECT_EQ(Window.bottom - Window.top, std::max<int>(FormOuterSize.Height, FrameHeight + Extent.bottom));
    if (Fits) {
        EXPECT_EQ(Window.right - Window.left, FormOuterSize.Width);
        EXPECT_EQ(Window.bottom - Window.top, FormOuterSize.Height);
    }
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
