/*
 * Checks the layout arithmetic behind the Win32 form: scaling lengths and rectangles from 96 DPI,
 * the extent of the controls, how PlaceControls widens and pushes down controls for measured
 * captions, the window's size, how far it may scroll, and which font face it picks. DesignedAt
 * scales the design table. InDesignOrder lets the tables be written from the top of the window
 * down, while the functions take rows in the design's order, found by RowOf.
 */
#include "layout.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct TScaleCase {
    int Length;
    int Dpi;
    int Expected;
};

// Scale gives Length * Dpi / 96 rounded to the nearest whole, with halves away from zero and the
// same rule for negative lengths: 151 at 144 is 226.5, so 227, and 5 at 72 is 3.75, so 4.
TEST(WinLayout, ScaleRoundsLikeMulDiv) {
    const TScaleCase Cases[] = {
        {0, 144, 0},     {12, 96, 12},    {12, 144, 18},   {-12, 144, -18}, {17, 144, 26},  // 25.5 away from zero
        {-17, 144, -26}, {151, 144, 227}, {210, 144, 315}, {13, 120, 16},                   // 16.25
        {177, 192, 354}, {5, 72, 4},      {1, 48, 1},                                       // 0.5 away from zero
    };
    for (const TScaleCase& Case : Cases)
        EXPECT_EQ(Scale(Case.Length, Case.Dpi), Case.Expected) << Case.Length << " at " << Case.Dpi;
}

// Every designed rectangle scaled to Dpi, indexed by row; relies on FormControls having
// ControlCount rows.
std::array<TPixelRect, ControlCount> DesignedAt(int Dpi) {
    std::array<TPixelRect, ControlCount> Bounds{};
    for (std::size_t I = 0; I < FormControls.size(); ++I)
        Bounds[I] = Scale(FormControls[I].Bounds, Dpi);
    return Bounds;
}

// The expected numbers are the 96 DPI design times 1.5 or 2. PartyAndPublic's height of 17 gives
// 25.5, rounded to 26, at 144 and 34 at 192. The extent 196 by 116 becomes 294 by 174, and the
// form 210 by 151 becomes 315 by 227.
TEST(WinLayout, LayoutAtDpi) {
    struct TCase {
        int Dpi;
        TPixelRect PartyAndPublic;
        TPixelRect ExceptPlSay;
        int ExtentWidth, ExtentHeight;
        int FontHeight, FormWidth, FormHeight;
    };
    const TCase Cases[] = {
        {144, {24, 36, 266, 26}, {24, 120, 242, 26}, 294, 174, -18, 315, 227},
        {192, {32, 48, 354, 34}, {32, 160, 322, 34}, 392, 232, -24, 420, 302},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Dpi);
        const auto Bounds = DesignedAt(Case.Dpi);
        for (auto [Got, Want] : {std::pair{Bounds[RowOf("PartyAndPublic")], Case.PartyAndPublic},
                                 std::pair{Bounds[RowOf("ExceptPlSay")], Case.ExceptPlSay}}) {
            EXPECT_EQ(Got.Left, Want.Left);
            EXPECT_EQ(Got.Top, Want.Top);
            EXPECT_EQ(Got.Width, Want.Width);
            EXPECT_EQ(Got.Height, Want.Height);
        }
        const TExtent Extent = ControlsExtent(Bounds);
        EXPECT_EQ(Extent.Width, Case.ExtentWidth);
        EXPECT_EQ(Extent.Height, Case.ExtentHeight);
        EXPECT_EQ(Scale(FormFontHeightAt96, Case.Dpi), Case.FontHeight);
        EXPECT_EQ(Scale(FormOuterSize.Width, Case.Dpi), Case.FormWidth);
        EXPECT_EQ(Scale(FormOuterSize.Height, Case.Dpi), Case.FormHeight);
    }
}

// ControlsExtent takes the largest right and bottom edges. Label2 at left 160 with width 50
// reaches 210, past the designed 196. Label1's taller box ends at 8 + 15 = 23, above Label2's
// bottom of 116, so the height stays 116.
TEST(WinLayout, ExtentFollowsWiderLabels) {
    auto Bounds = DesignedAt(96);
    Bounds[RowOf("Label2")].Width = 50;  // a stand-in font draws "Ver 0.4" wider
    Bounds[RowOf("Label1")].Height = 15;
    const TExtent Extent = ControlsExtent(Bounds);
    EXPECT_EQ(Extent.Width, 210);
    EXPECT_EQ(Extent.Height, 116);
}

// The table below lists the controls from the top of the window down,
// which is not the design's order (the version label comes second there).
constexpr const char* TopDown[ControlCount] = {"Label1",     "PartyAndPublic", "PartyOnly",
                                               "PublicOnly", "ExceptPlSay",    "Label2"};

template <class T>
std::array<T, ControlCount> InDesignOrder(const std::array<T, ControlCount>& FromTop) {
    std::array<T, ControlCount> Rows{};
    for (std::size_t I = 0; I < ControlCount; ++I)
        Rows[RowOf(TopDown[I])] = FromTop[I];
    return Rows;
}

// Each control keeps its designed rectangle while its caption fits it and
// grows by what the caption needs; what grows down pushes what is below.
TEST(WinLayout, ControlsGrowOnlyForTheirCaptions) {
    using TRects = std::array<TPixelRect, ControlCount>;
    struct TCase {
        const char* What;
        int Dpi;
        std::array<TCaptionSize, ControlCount> Captions;
        TRects Expected;
    };
    // Where a font that fits puts every control: where the design says.
    TRects Designed{};
    // Built in top-down order like the other tables, because the loop below passes every Expected
    // through InDesignOrder.
    for (std::size_t I = 0; I < ControlCount; ++I)
        Designed[I] = FormControls[RowOf(TopDown[I])].Bounds;
    // A button needs its caption width plus 19 at 96 DPI and a label needs the caption alone; each
    // keeps its designed width when that is larger. In the wider row, 159 + 19 = 178 beats 177,
    // while 120 + 19 = 139 leaves 153. At 144, 205 + 29 = 234 beats the scaled 230. Under a line
    // of 17, Label1 ends at 25, which pushes the first radio button from 24 to 25 and the next two
    // to 42 and 59, while the check box stays at 80.
    const TCase Cases[] = {
        {"the designed font", 96, {{{100, 12}, {150, 12}, {120, 12}, {125, 12}, {130, 12}, {30, 12}}}, Designed},
        {"a caption exactly as wide as the button leaves (box and gap are 19)",
         96,
         {{{104, 12}, {158, 12}, {134, 12}, {134, 12}, {142, 12}, {36, 12}}},
         Designed},
        {"wider captions",
         96,
         {{{110, 12}, {159, 12}, {120, 12}, {125, 12}, {150, 12}, {41, 12}}},
         {{{40, 8, 110, 12},
           {16, 24, 178, 17},
           {16, 40, 153, 17},
           {16, 56, 153, 17},
           {16, 80, 169, 17},
           {160, 104, 41, 12}}}},
        // A line of 13 fits every button and grows the labels only.
        {"a line one pixel taller",
         96,
         {{{100, 13}, {150, 13}, {120, 13}, {125, 13}, {130, 13}, {30, 13}}},
         {{{40, 8, 104, 13},
           {16, 24, 177, 17},
           {16, 40, 153, 17},
           {16, 56, 153, 17},
           {16, 80, 161, 17},
           {160, 104, 36, 13}}}},
        // A line of 17 fills the buttons, and no caption may run into the
        // next one: the first label pushes the radio buttons, each one the
        // next, and the gap above the check box takes it up.
        {"a line of 17",
         96,
         {{{100, 17}, {150, 17}, {120, 17}, {125, 17}, {130, 17}, {30, 17}}},
         {{{40, 8, 104, 17},
           {16, 25, 177, 17},
           {16, 42, 153, 17},
           {16, 59, 153, 17},
           {16, 80, 161, 17},
           {160, 104, 36, 17}}}},
        {"a line taller than the check box and its gap",
         96,
         {{{100, 12}, {150, 12}, {120, 12}, {125, 12}, {130, 30}, {30, 12}}},
         {{{40, 8, 104, 12},
           {16, 24, 177, 17},
           {16, 40, 153, 17},
           {16, 56, 153, 17},
           {16, 80, 161, 30},
           {160, 110, 36, 12}}}},
        // At 144 DPI box and gap are 29 (28.5 rounded up).
        {"144 DPI",
         144,
         {{{150, 18}, {230, 18}, {205, 18}, {180, 18}, {200, 18}, {50, 18}}},
         {{{60, 12, 156, 18},
           {24, 36, 266, 26},
           {24, 60, 234, 26},
           {24, 84, 230, 26},
           {24, 120, 242, 26},
           {240, 156, 54, 18}}}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // PlaceControls takes captions and returns rectangles in design order, so both sides are
        // mapped there and compared row by row, with each failure tagged by the control's name.
        const TRects Got = PlaceControls(InDesignOrder(Case.Captions), Case.Dpi);
        const TRects Expected = InDesignOrder(Case.Expected);
        for (std::size_t Row = 0; Row < ControlCount; ++Row) {
            const TPixelRect& Want = Expected[Row];
            EXPECT_EQ((std::array{Got[Row].Left, Got[Row].Top, Got[Row].Width, Got[Row].Height}),
                      (std::array{Want.Left, Want.Top, Want.Width, Want.Height}))
                << FormControls[Row].Name;
        }
    }
}

// WindowSize takes the designed outer size, the frame's width and height, and the controls'
// extent. On each axis it keeps the larger of the designed size and frame plus extent: 203 + 8 =
// 211 widens, 124 + 27 = 151 just fits, and 131 + 27 = 158 grows.
TEST(WinLayout, WindowGrowsOnlyForItsControls) {
    struct TCase {
        TExtent Controls, Expected;
    };
    const TCase Cases[] = {
        {{196, 116}, {210, 151}},  // the designed form: the frame takes 8 by 27
        {{202, 124}, {210, 151}},  // exactly the client area
        {{203, 124}, {211, 151}},
        {{196, 131}, {210, 158}},
    };
    for (const TCase& Case : Cases) {
        const TExtent Got = WindowSize({210, 151}, {8, 27}, Case.Controls);
        EXPECT_EQ(Got.Width, Case.Expected.Width) << Case.Controls.Width;
        EXPECT_EQ(Got.Height, Case.Expected.Height) << Case.Controls.Height;
    }
}

// ClampScroll keeps Position between 0 and Extent minus Page. Here 196 - 120 = 76, so 77 and 1000
// give 76 and -5 gives 0, and a page at least as large as the extent leaves nothing to scroll.
TEST(WinLayout, ScrollStaysInRange) {
    struct TCase {
        int Position, Extent, Page, Expected;
    };
    const TCase Cases[] = {
        {0, 196, 202, 0},  {50, 196, 202, 0},  // all shown: no scrolling
        {-5, 196, 120, 0}, {40, 196, 120, 40}, {76, 196, 120, 76}, {77, 196, 120, 76}, {1000, 196, 120, 76},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ClampScroll(Case.Position, Case.Extent, Case.Page), Case.Expected)
            << Case.Position << " " << Case.Extent << " " << Case.Page;
}

// ChooseFontFace asks the predicate about faces in its own order and returns the first one
// installed. When none answers, it returns the same face the first row picks.
TEST(WinLayout, FontStandsInWhenMissing) {
    struct TCase {
        std::vector<std::wstring> Installed;
        std::wstring Expected;
    };
    const TCase Cases[] = {
        {{L"ＭＳ Ｐゴシック", L"MS PGothic"}, L"ＭＳ Ｐゴシック"},
        {{L"MS PGothic", L"Meiryo UI"}, L"MS PGothic"},
        {{L"Arial", L"Meiryo UI", L"Yu Gothic UI"}, L"Meiryo UI"},
        {{L"IPAPGothic"}, L"IPAPGothic"},
        {{L"TakaoPGothic"}, L"TakaoPGothic"},
        {{L"Arial"}, L"ＭＳ Ｐゴシック"},  // nothing fits: the system maps it
        {{}, L"ＭＳ Ｐゴシック"},
    };
    for (const TCase& Case : Cases) {
        const std::wstring Got = ChooseFontFace([&](std::wstring_view Face) {
            for (const std::wstring& Name : Case.Installed)
                if (Name == Face)
                    return true;
            return false;
        });
        EXPECT_TRUE(Got == Case.Expected);
    }
}

}  // namespace
