#include "optiontable.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using TNames = std::vector<std::string>;

// A window's controls as they stand: the named ones checked.
ConversionOptions Read(const TNames& Checked) {
    return OptionsFromControls([&](std::string_view Name) {
        for (const std::string& checked : Checked)
            if (checked == Name)
                return true;
        return false;
    });
}

TEST(OptionTable, WindowReadsEachControlIntoItsField) {
    struct TCase {
        TNames Checked;
        ConversionOptions Expected;
    };
    const TCase cases[] = {
        {{"PartyAndPublic"}, {true, false, false, false, {}}},
        {{"PartyOnly"}, {false, true, false, false, {}}},
        {{"PublicOnly"}, {false, false, true, false, {}}},
        {{"PartyOnly", "ExceptPlSay"}, {false, true, false, true, {}}},
        {{"ExceptPlSay"}, {false, false, false, true, {}}},
        // The window, not the table, keeps one radio button on.
        {{}, {false, false, false, false, {}}},
        // A name of no control of the table counts for nothing.
        {{"Label1", "partyonly"}, {false, false, false, false, {}}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Read(c.Checked), c.Expected) << testing::PrintToString(c.Checked);
}

// The names are those of both windows' controls (the Qt form's object
// names, the Win32 form's table); a row without one, an option of the
// command line alone, is never asked about and keeps its default.
TEST(OptionTable, WindowIsAskedOnlyAboutItsControls) {
    TNames asked;
    const ConversionOptions read = OptionsFromControls([&](std::string_view Name) {
        asked.emplace_back(Name);
        return true;
    });
    TNames controls;
    for (const TOptionRow& row : OptionRows) {
        if (row.Control != nullptr) {
            controls.emplace_back(row.Control);
        } else if (row.Field != nullptr) {
            EXPECT_EQ(read.*row.Field, ConversionOptions{}.*row.Field) << row.Flag;
        } else {
            EXPECT_EQ(read.*row.ValueField, ConversionOptions{}.*row.ValueField) << row.Flag;
        }
    }
    EXPECT_EQ(asked, controls);
    const TNames windowControls = {"PartyAndPublic", "PartyOnly", "PublicOnly", "ExceptPlSay"};
    EXPECT_EQ(controls, windowControls);
}

// What the command line, the help, the manual pages and the fuzzer take for
// granted of the rows.
TEST(OptionTable, RowsAreDistinctAndComplete) {
    std::set<std::string> flags;
    std::set<std::string> controls;
    std::vector<bool ConversionOptions::*> fields;
    std::set<TOptionGroup> groupsSeen;
    for (std::size_t index = 0; index < std::size(OptionRows); ++index) {
        const TOptionRow& row = OptionRows[index];
        SCOPED_TRACE(row.Flag);
        const std::string flag = row.Flag;
        // A long flag of its own, which the parser does not take first.
        EXPECT_TRUE(flag.starts_with("--") && flag.size() > 2 && flag.find_first_of(" =") == std::string::npos);
        EXPECT_TRUE(flag != "--help" && flag != "--version");
        EXPECT_TRUE(flags.insert(flag).second);
        // A short form is a dash and one letter, of one row.
        if (row.Short != nullptr) {
            const std::string shortForm = row.Short;
            EXPECT_TRUE(shortForm.size() == 2 && shortForm[0] == '-' && shortForm != "-h");
            EXPECT_TRUE(flags.insert(shortForm).second);
        }
        // A switch, or an option that takes a named value: never both.
        EXPECT_NE(row.Field == nullptr, row.ValueField == nullptr);
        EXPECT_EQ(row.Value == nullptr, row.ValueField == nullptr);
        if (row.Field != nullptr) {
            EXPECT_EQ(std::find(fields.begin(), fields.end(), row.Field), fields.end());
            fields.push_back(row.Field);
        } else {
            // A value belongs to no group and to no window control.
            EXPECT_EQ(row.Group, TOptionGroup::None);
            EXPECT_EQ(row.Control, nullptr);
        }
        if (row.Control != nullptr) {
            EXPECT_TRUE(controls.insert(row.Control).second);
        }
        EXPECT_NE(std::string(row.Help), "");
        EXPECT_NE(std::string(row.Manual), "");
        // A group's rows stand together: the usage and the manual pages
        // show them as one.
        const bool continuesGroup = index > 0 && OptionRows[index - 1].Group == row.Group;
        if (row.Group != TOptionGroup::None && !continuesGroup) {
            EXPECT_TRUE(groupsSeen.insert(row.Group).second);
        }
    }
    // Bit by bit, the fuzzer sets every field.
    std::size_t bits = 0;
    const ConversionOptions allOn = OptionsFromRows([&](std::size_t Bit) {
        EXPECT_EQ(Bit, bits++);
        return true;
    });
    EXPECT_EQ(bits, SwitchCount());
    for (const TOptionRow& row : OptionRows) {
        if (row.Field != nullptr) {
            EXPECT_TRUE(allOn.*row.Field) << row.Flag;
        }
    }
}

TEST(OptionTable, GroupLeavesOneOnOthersAdd) {
    ConversionOptions options;
    for (const TOptionRow& row : OptionRows) {
        SCOPED_TRACE(row.Flag);
        const ConversionOptions before = options;
        options = WithOption(options, *FindOption(row.Flag), "dir");
        if (row.Field != nullptr) {
            EXPECT_TRUE(options.*row.Field);
        } else {
            EXPECT_EQ(options.*row.ValueField, "dir");
        }
        if (row.Short != nullptr) {
            EXPECT_EQ(FindOption(row.Short), &row);
        }
        for (const TOptionRow& other : OptionRows) {
            if (&other == &row || other.Field == nullptr)
                continue;
            const bool cleared = row.Group != TOptionGroup::None && other.Group == row.Group;
            EXPECT_EQ(options.*other.Field, cleared ? false : before.*other.Field) << other.Flag;
        }
    }
    EXPECT_EQ(FindOption("--party"), nullptr);
    EXPECT_EQ(FindOption("party-only"), nullptr);
}

}  // namespace
