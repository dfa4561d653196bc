#include "layout.h"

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

TEST(WinLayout, ScaleRoundsLikeMulDiv) {
    const TScaleCase Cases[] = {
        {0, 144, 0},    {12, 96, 12},   {12, 144, 18},  {-12, 144, -18}, {17, 144, 26},  // 25.5 away from zero
        {-17, 144, -26}, {151, 144, 227}, {210, 144, 315}, {13, 120, 16},  // 16.25
        {177, 192, 354}, {5, 72, 4},     {1, 48, 1},    // 0.5 away from zero
    };
    for (const TScaleCase& Case : Cases)
        EXPECT_EQ(Scale(Case.Length, Case.Dpi), Case.Expected) << Case.Length << " at " << Case.Dpi;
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

TEST(WinLayout, ExtentFollowsWiderLabels) {
    auto Bounds = DesignedAt(96);
    Bounds[RowOf("Label2")].Width = 50;  // a stand-in font draws "Ver 0.4" wider
    Bounds[RowOf("Label1")].Height = 15;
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

}  // namespace
