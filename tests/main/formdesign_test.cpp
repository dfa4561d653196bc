// The form as designed, checked once against the figures it was made to:
// both windows are built from this statement and their tests hold each
// window to it, so no other test restates these numbers.
#include "formdesign.h"
#include "optiontable.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

TEST(FormDesign, ControlsInTheirOrder) {
    struct TRow {
        std::string_view Name;
        TControlKind Kind;
        int Left, Top, Width, Height;
        std::string_view Caption;
        bool Checked;
    };
    // In the order they are made, which is the tab order too. The version
    // label shows the build's version.
    const TRow Expected[] = {
        {"Label1", TControlKind::Label, 40, 8, 104, 12, "ここにログをＤ＆Ｄ汁", false},
        {"Label2", TControlKind::Label, 160, 104, 36, 12, "Ver " TAVIMOR_VERSION, false},
        {"PartyAndPublic", TControlKind::RadioButton, 16, 24, 177, 17, "Party,Public両方をコンバート", true},
        {"PartyOnly", TControlKind::RadioButton, 16, 40, 153, 17, "Partyだけをコンバート", false},
        {"PublicOnly", TControlKind::RadioButton, 16, 56, 153, 17, "Publicだけをコンバート", false},
        {"ExceptPlSay", TControlKind::CheckBox, 16, 80, 161, 17, "PL発言'('を除外する", false},
    };
    ASSERT_EQ(std::size(Expected), FormControls.size());
    for (std::size_t Row = 0; Row < FormControls.size(); ++Row) {
        const TControlDesign& Got = FormControls[Row];
        const TRow& Want = Expected[Row];
        SCOPED_TRACE(std::string(Want.Name));
        EXPECT_EQ(Got.Name, Want.Name);
        EXPECT_EQ(Got.Kind, Want.Kind);
        EXPECT_EQ(Got.Bounds.Left, Want.Left);
        EXPECT_EQ(Got.Bounds.Top, Want.Top);
        EXPECT_EQ(Got.Bounds.Width, Want.Width);
        EXPECT_EQ(Got.Bounds.Height, Want.Height);
        EXPECT_EQ(Got.Caption, Want.Caption);
        EXPECT_EQ(Got.Checked, Want.Checked);
        EXPECT_EQ(RowOf(Want.Name), Row);
    }
    EXPECT_EQ(RowOf("Label3"), FormControls.size());
    EXPECT_EQ(RowOf(""), FormControls.size());
}

// The radio buttons are one group, opened by the first of them.
TEST(FormDesign, RadioGroupOpensAtTheFirstRadioButton) {
    for (std::size_t Row = 0; Row <= FormControls.size(); ++Row)
        EXPECT_EQ(OpensRadioGroup(Row), Row == RowOf("PartyAndPublic")) << Row;
}

// Each option that the window shows is a button of the design under the
// name the option table gives it: a radio button for an option of a group,
// a check box for one of its own, checked at start-up as the options are by
// default. Both windows read their options through these names.
TEST(FormDesign, OptionsOfTheTableAreItsButtons) {
    for (const TOptionRow& Option : OptionRows) {
        if (Option.Control == nullptr)
            continue;
        SCOPED_TRACE(Option.Control);
        const std::size_t Row = RowOf(Option.Control);
        ASSERT_LT(Row, FormControls.size());
        EXPECT_EQ(FormControls[Row].Kind,
                  Option.Group == TOptionGroup::None ? TControlKind::CheckBox : TControlKind::RadioButton);
        EXPECT_EQ(FormControls[Row].Checked, ConversionOptions{}.*Option.Field);
    }
}

TEST(FormDesign, Window) {
    EXPECT_EQ(std::string_view(FormCaption), "Tavimor");
    EXPECT_EQ(std::string_view(FormFontFace), "ＭＳ Ｐゴシック");
    EXPECT_EQ(FormFontPixels, 12);
    EXPECT_EQ(DesignDpi, 96);
    EXPECT_EQ(FormPosition.Left, 0);
    EXPECT_EQ(FormPosition.Top, 0);
    EXPECT_EQ(FormOuterSize.Width, 210);
    EXPECT_EQ(FormOuterSize.Height, 151);
    // The outer size less the designing system's frame (4 pixels a side)
    // and caption bar (23 pixels).
    EXPECT_EQ(FormClientSize.Width, 202);
    EXPECT_EQ(FormClientSize.Height, 120);
}

}  // namespace
