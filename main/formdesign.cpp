/*
 * Defines the form's controls in design order and answers two lookups on them: the row of a
 * control by name, and whether a row opens the radio group.
 */
#include "formdesign.h"

#include <algorithm>

const std::array<TControlDesign, ControlCount> FormControls = {{
    {"Label1", TControlKind::Label, {40, 8, 104, 12}, "ここにログをＤ＆Ｄ汁", false},
    // The version is the build's.
    {"Label2", TControlKind::Label, {160, 104, 36, 12}, "Ver " TAVIMOR_VERSION, false},
    {"PartyAndPublic", TControlKind::RadioButton, {16, 24, 177, 17}, "Party,Public両方をコンバート", true},
    {"PartyOnly", TControlKind::RadioButton, {16, 40, 153, 17}, "Partyだけをコンバート", false},
    {"PublicOnly", TControlKind::RadioButton, {16, 56, 153, 17}, "Publicだけをコンバート", false},
    {"ExceptPlSay", TControlKind::CheckBox, {16, 80, 161, 17}, "PL発言'('を除外する", false},
}};

std::size_t RowOf(std::string_view Name) {
    const auto found = std::find_if(FormControls.begin(), FormControls.end(),
                                    [Name](const TControlDesign& Control) { return Control.Name == Name; });
    // With no match, found is end(), so the result is FormControls.size(). For example,
    // RowOf("Nope") gives 6.
    return static_cast<std::size_t>(found - FormControls.begin());
}

bool OpensRadioGroup(std::size_t Row) {
    const auto first = std::find_if(FormControls.begin(), FormControls.end(), [](const TControlDesign& Control) {
        return Control.Kind == TControlKind::RadioButton;
    });
    // Here the first radio button is PartyAndPublic, at row 2. When no radio button exists, first
    // is end(), and the Row < size test keeps row 6 from matching.
    return Row < FormControls.size() && Row == static_cast<std::size_t>(first - FormControls.begin());
}
