#include "layout.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "optiontable.h"

namespace {

struct TScaleCase {
    int Length;
    int Dpi;
    int Expected;
};

TEST(WinLayout, ScaleRoundsLikeMulDiv) {
    const TScaleCase Cases[] = {
        {0, 144, 0},    {12, 96, 12},   {12, 144, 18},  {-12, 144, -18}, {17, 144, 26},  // 25.5 away from zero
        {-17, 144, -26}, {151, 144, 227}, {210, 144, 315}, {13, 120, 16},  // 16.25
        {177, 192, 354}, {5, 72, 4},     {1, 48, 1},    // 0.5 away from zero
    };
    for (const TScaleCase& Case : Cases)
        EXPECT_EQ(Scale(Case.Length, Case.Dpi), Case.Expected) << Case.Length << " at " << Case.Dpi;
}

TEST(WinLayout, ControlsAsDesigned) {
    struct TRow {
        std::string_view Name;
        TControlKind Kind;
        int Left, Top, Width, Height;
        std::string_view Caption;
        bool Checked;
    };
    const TRow Expected[] = {
        {"Label1", TControlKind::Label, 40, 8, 104, 12, "ここにログをＤ＆Ｄ汁", false},
        {"PartyAndPublic", TControlKind::RadioButton, 16, 24, 177, 17, "Party,Public両方をコンバート", true},
        {"PartyOnly", TControlKind::RadioButton, 16, 40, 153, 17, "Partyだけをコンバート", false},
        {"PublicOnly", TControlKind::RadioButton, 16, 56, 153, 17, "Publicだけをコンバート", false},
        {"ExceptPlSay", TControlKind::CheckBox, 16, 80, 161, 17, "PL発言'('を除外する", false},
        {"Label2", TControlKind::Label, 160, 104, 36, 12, "Ver " TAVIMOR_VERSION, false},
    };
    ASSERT_EQ(std::size(Expected), FormControls.size());
    for (std::size_t I = 0; I < FormControls.size(); ++I) {
        const TControlDesign& Got = FormControls[I];
        const TRow& Want = Expected[I];
        SCOPED_TRACE(std::string(Want.Name));
        EXPECT_EQ(Got.Name, Want.Name);  // also the tab order
        EXPECT_EQ(Got.Kind, Want.Kind);
        EXPECT_EQ(Got.Bounds.Left, Want.Left);
        EXPECT_EQ(Got.Bounds.Top, Want.Top);
        EXPECT_EQ(Got.Bounds.Width, Want.Width);
        EXPECT_EQ(Got.Bounds.Height, Want.Height);
        EXPECT_EQ(Got.Caption, Want.Caption);
        EXPECT_EQ(Got.Checked, Want.Checked);
    }
    EXPECT_EQ(std::string_view(FormCaption), "Tavimor");
    EXPECT_EQ(std::string_view(FormFontFace), "ＭＳ Ｐゴシック");
    EXPECT_EQ(FormFontHeightAt96, -12);
    EXPECT_EQ(FormWidthAt96, 210);
    EXPECT_EQ(FormHeightAt96, 151);
}

std::array<TPixelRect, ControlCount> DesignedAt(int Dpi) {
    std::array<TPixelRect, ControlCount> Bounds{};
    for (std::size_t I = 0; I < FormControls.size(); ++I)
        Bounds[I] = Scale(FormControls[I].Bounds, Dpi);
    return Bounds;
}

TEST(WinLayout, LayoutAtDpi) {
    struct TCase {
        int Dpi;
        TPixelRect PartyAndPublic;
        TPixelRect ExceptPlSay;
        int ExtentWidth, ExtentHeight;
        int FontHeight, FormWidth, FormHeight;
    };
    const TCase Cases[] = {
        {96, {16, 24, 177, 17}, {16, 80, 161, 17}, 196, 116, -12, 210, 151},
        {144, {24, 36, 266, 26}, {24, 120, 242, 26}, 294, 174, -18, 315, 227},
        {192, {32, 48, 354, 34}, {32, 160, 322, 34}, 392, 232, -24, 420, 302},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Dpi);
        const auto Bounds = DesignedAt(Case.Dpi);
        for (auto [Got, Want] : {std::pair{Bounds[1], Case.PartyAndPublic}, std::pair{Bounds[4], Case.ExceptPlSay}}) {
            EXPECT_EQ(Got.Left, Want.Left);
            EXPECT_EQ(Got.Top, Want.Top);
            EXPECT_EQ(Got.Width, Want.Width);
            EXPECT_EQ(Got.Height, Want.Height);
        }
        const TExtent Extent = ControlsExtent(Bounds);
        EXPECT_EQ(Extent.Width, Case.ExtentWidth);
        EXPECT_EQ(Extent.Height, Case.ExtentHeight);
        EXPECT_EQ(Scale(FormFontHeightAt96, Case.Dpi), Case.FontHeight);
        EXPECT_EQ(Scale(FormWidthAt96, Case.Dpi), Case.FormWidth);
        EXPECT_EQ(Scale(FormHeightAt96, Case.Dpi), Case.FormHeight);
    }
}

TEST(WinLayout, ExtentFollowsWiderLabels) {
    auto Bounds = DesignedAt(96);
    Bounds[5].Width = 50;  // a stand-in font draws "Ver 0.4" wider
    Bounds[0].Height = 15;
    const TExtent Extent = ControlsExtent(Bounds);
    EXPECT_EQ(Extent.Width, 210);
    EXPECT_EQ(Extent.Height, 116);
}

TEST(WinLayout, ButtonWidensOnlyForItsCaption) {
    struct TCase {
        int Designed, Caption, Dpi, Expected;
    };
    const TCase Cases[] = {
        {177, 150, 96, 177},  // fits as designed
        {177, 158, 96, 177},  // exactly: box and gap are 19 at 96
        {177, 159, 96, 178},  // one pixel more
        {153, 205, 144, 234}, // box and gap 29 at 144 (28.5 rounded up)
        {153, 150, 144, 230}, // designed width scaled
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ButtonWidth(Case.Designed, Case.Caption, Case.Dpi), Case.Expected)
            << Case.Designed << " " << Case.Caption << " " << Case.Dpi;
}

TEST(WinLayout, ScrollStaysInRange) {
    struct TCase {
        int Position, Extent, Page, Expected;
    };
    const TCase Cases[] = {
        {0, 196, 202, 0}, {50, 196, 202, 0},  // all shown: no scrolling
        {-5, 196, 120, 0}, {40, 196, 120, 40}, {76, 196, 120, 76}, {77, 196, 120, 76}, {1000, 196, 120, 76},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ClampScroll(Case.Position, Case.Extent, Case.Page), Case.Expected)
            << Case.Position << " " << Case.Extent << " " << Case.Page;
}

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

// Each option the window shows is a button of the form under the name the
// table gives it: a radio button for a group's option, a check box for
// one of its own, checked at start-up as the options are by default.
TEST(WinLayout, OptionsOfTheTableAreButtons) {
    for (const TOptionRow& row : OptionRows) {
        if (row.Control == nullptr)
            continue;
        SCOPED_TRACE(row.Control);
        const auto found = std::find_if(FormControls.begin(), FormControls.end(),
                                        [&](const TControlDesign& Design) { return std::string_view(Design.Name) == row.Control; });
        ASSERT_NE(found, FormControls.end());
        EXPECT_EQ(found->Kind, row.Group == TOptionGroup::None ? TControlKind::CheckBox : TControlKind::RadioButton);
        EXPECT_EQ(found->Checked, ConversionOptions{}.*row.Field);
    }
}

}  // namespace
