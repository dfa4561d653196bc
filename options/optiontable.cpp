/*
 * Reads the option table for the command line, the windows, the fuzzer and the manual page; every
 * function walks OptionRows in order and sets a row's field through its member pointer, Field for
 * a switch and ValueField for an option that takes a value.
 */
#include "optiontable.h"

#include <algorithm>

const TOptionRow* FindOption(std::string_view Flag) {
    for (const TOptionRow& row : OptionRows)
        if (Flag == row.Flag || (row.Short != nullptr && Flag == row.Short))
            return &row;
    return nullptr;
}

std::string ShownFlag(const TOptionRow& Row, bool WithShort) {
    std::string shown = WithShort && Row.Short != nullptr ? std::string(Row.Short) + ", " : std::string();
    shown += Row.Flag;
    if (Row.Value != nullptr)
        shown += std::string(" ") + Row.Value;
    return shown;
}

// A value row returns here, so its null Field is never used; for a switch the whole group is
// cleared first, so --party-only and then --public-only leaves PublicOnly alone set.
ConversionOptions WithOption(ConversionOptions Options, const TOptionRow& Row, const std::string& Value) {
    if (Row.ValueField != nullptr) {
        Options.*Row.ValueField = Value;
        return Options;
    }
    if (Row.Group != TOptionGroup::None)
        for (const TOptionRow& other : OptionRows)
            if (other.Group == Row.Group && other.Field != nullptr)
                Options.*other.Field = false;
    Options.*Row.Field = true;
    return Options;
}

ConversionOptions OptionsFromControls(const std::function<bool(std::string_view ControlName)>& IsChecked) {
    ConversionOptions options;
    for (const TOptionRow& row : OptionRows)
        if (row.Control != nullptr && row.Field != nullptr)
            options.*row.Field = IsChecked(row.Control);
    return options;
}

ConversionOptions OptionsFromRows(const std::function<bool(std::size_t Row)>& IsOn) {
    ConversionOptions options;
    std::size_t bit = 0;
    // The index counts switch rows alone, so with the table shown IsOn sees 0 to 3 and
    // --output-dir is skipped.
    for (const TOptionRow& row : OptionRows)
        if (row.Field != nullptr)
            options.*row.Field = IsOn(bit++);
    return options;
}

std::vector<std::vector<std::string>> UsageChoices() {
    std::vector<std::vector<std::string>> choices;
    std::vector<TOptionGroup> groups;  // the group of each choice
    for (const TOptionRow& row : OptionRows) {
        const auto found = std::find(groups.begin(), groups.end(), row.Group);
        // A group's first row opens its choice and later rows join it by bare flag, so the
        // channels make one choice of three flags.
        if (row.Group == TOptionGroup::None || found == groups.end()) {
            choices.push_back({ShownFlag(row, false)});
            groups.push_back(row.Group);
        } else {
            choices[static_cast<std::size_t>(found - groups.begin())].push_back(row.Flag);
        }
    }
    return choices;
}
