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

// The system's reason sits in a line of UTF-8 texts: it is UTF-8 too, in
// either language, and holds no line break (a Japanese one ends in one).
TEST(UserLanguage, SystemReasonsAreOneLineOfUtf8) {
    UseUserLanguage();
    for (const int code : {ERROR_BAD_DEV_TYPE, ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND}) {
        SCOPED_TRACE(code);
        const std::error_code error(code, std::system_category());
        const std::string reason = SystemReason(error);
        ASSERT_FALSE(reason.empty());
        EXPECT_GT(::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reason.data(), static_cast<int>(reason.size()),
                                        nullptr, 0),
                  0)
            << reason;
        for (const char byte : reason)
            EXPECT_GE(static_cast<unsigned char>(byte), 0x20) << reason;
        EXPECT_NE(reason.back(), ' ');
        // In English, the words are the C++ library's, unchanged.
        if (!JapaneseExpected()) {
            EXPECT_EQ(reason, error.message());
        }
    }
}
