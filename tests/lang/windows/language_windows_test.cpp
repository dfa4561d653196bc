#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "languagetexts.h"
#include "toolrun.h"
#include "translate.h"

namespace {

// These suites run twice under Wine: in the C.UTF-8 run, as on an English
// Windows, and in the ja_JP.UTF-8 one, where Wine's interface language is
// Japanese as on a Japanese Windows (scripts/wine-run names the locale in
// TAVIMOR_WINE_LOCALE). On Windows itself the user's language decides.
bool JapaneseExpected() {
    const char* locale = std::getenv("TAVIMOR_WINE_LOCALE");
    if (locale == nullptr)
        return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE;
    return std::string(locale).starts_with("ja_JP");
}

}  // namespace

TEST(UserLanguage, FollowsTheInterfaceLanguage) {
    const bool japanese = JapaneseExpected();
    ASSERT_EQ(PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE, japanese)
        << "the interface language is " << ::GetUserDefaultUILanguage();
    UseUserLanguage();
    EXPECT_EQ(LanguageMismatches(japanese), "");
}

TEST(UserLanguage, CommandLineHelpFollowsTheInterfaceLanguage) {
    TToolProcess tool({"--help"});
    ASSERT_TRUE(tool.Started());
    const TToolRun run = tool.Wait();
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out.substr(0, run.Out.find('\n') + 1), JapaneseExpected() ? JapaneseUsage : EnglishUsage);
    EXPECT_EQ(run.Err, "");
}
