#include "optiontable.h"

#include <algorithm>

const TOptionRow* FindOption(std::string_view Flag) {
    for (const TOptionRow& row : OptionRows)
        if (Flag == row.Flag)
            return &row;
    return nullptr;
}

ConversionOptions WithOption(ConversionOptions Options, const TOptionRow& Row) {
    if (Row.Group != TOptionGroup::None)
        for (const TOptionRow& other : OptionRows)
            if (other.Group == Row.Group)
                Options.*other.Field = false;
    Options.*Row.Field = true;
    return Options;
}

ConversionOptions OptionsFromControls(const std::function<bool(std::string_view ControlName)>& IsChecked) {
    ConversionOptions options;
    for (const TOptionRow& row : OptionRows)
        if (row.Control != nullptr)
            options.*row.Field = IsChecked(row.Control);
    return options;
}

ConversionOptions OptionsFromRows(const std::function<bool(std::size_t Row)>& IsOn) {
    ConversionOptions options;
    for (std::size_t index = 0; index < std::size(OptionRows); ++index)
        options.*OptionRows[index].Field = IsOn(index);
    return options;
}

std::vector<std::vector<std::string_view>> UsageChoices() {
    std::vector<std::vector<std::string_view>> choices;
    std::vector<TOptionGroup> groups;  // the group of each choice
    for (const TOptionRow& row : OptionRows) {
        const auto found = std::find(groups.begin(), groups.end(), row.Group);
        if (row.Group == TOptionGroup::None || found == groups.end()) {
            choices.push_back({row.Flag});
            groups.push_back(row.Group);
        } else {
            choices[static_cast<std::size_t>(found - groups.begin())].push_back(row.Flag);
        }
    }
    return choices;
}
