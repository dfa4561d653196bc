#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "translate.h"

namespace {

struct TFormatCase {
    std::string_view Pattern;
    std::vector<std::string_view> Args;
    std::string Expected;
};

// FormatText takes its arguments as an initializer list; the table holds
// them as a vector, so a row is spread out by count.
std::string Format(const TFormatCase& Case) {
    const auto& a = Case.Args;
    switch (a.size()) {
    case 0:
        return FormatText(Case.Pattern, {});
    case 1:
        return FormatText(Case.Pattern, {a[0]});
    case 2:
        return FormatText(Case.Pattern, {a[0], a[1]});
    default:
        return FormatText(Case.Pattern, {a[0], a[1], a[2]});
    }
}

}  // namespace

TEST(FormatText, FillsThePlaceholdersInOrder) {
    const TFormatCase cases[] = {
        {"%s: cannot be examined: %s",
         {"'a b.txt'", "Permission denied"},
         "'a b.txt': cannot be examined: Permission denied"},
        // A translation puts the argument where its language wants it.
        {"tavimor-convert: 引数 %s は正しい Unicode ではありません",
         {"3"},
         "tavimor-convert: 引数 3 は正しい Unicode ではありません"},
        // An argument is put in as it is: its own % and %s are not
        // placeholders, and the next placeholder takes the next argument.
        {"%s then %s", {"100%s %%", "x"}, "100%s %% then x"},
        {"%% and %s%%", {"50"}, "% and 50%"},
        {"", {"unused"}, ""},
        // More placeholders than arguments: the rest stay as they are.
        {"%s, %s, %s", {"one"}, "one, %s, %s"},
        // A lone % is no placeholder, at the end or before another letter.
        {"100% %d %", {}, "100% %d %"},
        {"%s%s", {"", "b"}, "b"},
    };
    for (const TFormatCase& c : cases) {
        EXPECT_EQ(Format(c), c.Expected) << "pattern: " << c.Pattern;
    }
}
