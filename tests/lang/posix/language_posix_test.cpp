#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <string>
#include <system_error>

#include "environmentscope.h"
#include "languagetexts.h"
#include "scratchfolder.h"
#include "toolrun.h"
#include "translate.h"

namespace {

// The locale a program starts in, as the user's environment gives it.
struct TEnvironment {
    const char* LcAll;
    const char* Lang;
    const char* Language;
    bool Japanese;
};

void Set(const char* Name, const char* Value) { TEnvironmentScope::Set(Name, Value); }

// Each test sets the environment, then asks as a program starting would;
// the process's locale and environment are put back afterwards.
class UserLanguage : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
    static void Use(const TEnvironment& Environment) {
        Set("LC_MESSAGES", nullptr);
        Set("LC_ALL", Environment.LcAll);
        Set("LANG", Environment.Lang);
        Set("LANGUAGE", Environment.Language);
    }

private:
    TEnvironmentScope Environment{"LC_ALL", "LANG", "LANGUAGE", "LC_MESSAGES", "LOCPATH"};
};

// Japanese needs the ja_JP.UTF-8 locale on the machine (scripts/install-deps
// makes it): without it those cases come out in English, and the test
// says first that the locale is missing.
const TEnvironment Environments[] = {
    {"ja_JP.UTF-8", nullptr, nullptr, true},
    {nullptr, "ja_JP.UTF-8", nullptr, true},
    // LANGUAGE picks among catalogues once the locale is not C.
    {nullptr, "ja_JP.UTF-8", "ja", true},
    {"C.UTF-8", nullptr, nullptr, false},
    {"C", "ja_JP.UTF-8", nullptr, false},
    // Under the C locale gettext ignores LANGUAGE, as it should: C is the
    // user asking for the program's own texts. C.UTF-8 is not C: there
    // LANGUAGE is heeded, as the documents tell.
    {"C", nullptr, "ja", false},
    {"C.UTF-8", nullptr, "ja", true},
    {nullptr, nullptr, nullptr, false},
};

std::string Describe(const TEnvironment& Environment) {
    auto show = [](const char* Value) { return Value ? std::string(Value) : std::string("(unset)"); };
    return "LC_ALL=" + show(Environment.LcAll) + " LANG=" + show(Environment.Lang) +
           " LANGUAGE=" + show(Environment.Language);
}

}  // namespace

TEST_F(UserLanguage, TranslateFollowsTheLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "ja_JP.UTF-8"), nullptr) << "the ja_JP.UTF-8 locale is not installed";
    for (const TEnvironment& environment : Environments) {
        Use(environment);
        UseUserLanguage();
        EXPECT_EQ(LanguageMismatches(environment.Japanese), "") << Describe(environment);
    }
}

// The real program, as the build lays it out beside its catalogue: the
// help is in Japanese under a Japanese locale, English under C.UTF-8.
TEST_F(UserLanguage, CommandLineHelpFollowsTheLocale) {
    for (const TEnvironment& environment : Environments) {
        Use(environment);
        const TToolRun run = RunTool({"--help"});
        EXPECT_EQ(run.ExitCode, 0) << Describe(environment);
        EXPECT_EQ(run.Out.substr(0, run.Out.find('\n') + 1), environment.Japanese ? JapaneseUsage : EnglishUsage)
            << Describe(environment);
        EXPECT_EQ(run.Err, "") << Describe(environment);
    }
}

// The system's reason for a failure sits in the same line as the texts,
// which are UTF-8 under any locale; so is the reason, also where the
// locale's own charset is EUC-JP or Shift-JIS (made here with localedef).
TEST_F(UserLanguage, SystemReasonsAreUtf8LikeTheTexts) {
    const auto reason = [] { return SystemReason(std::error_code(ELOOP, std::system_category())); };
    Use({"ja_JP.UTF-8", nullptr, nullptr, true});
    UseUserLanguage();
    const std::string japanese = reason();
    Use({"C", nullptr, nullptr, false});
    UseUserLanguage();
    if (japanese == reason())
        GTEST_SKIP() << "the C library's Japanese catalogue is not installed";
    TScratchFolder locales;
    for (const char* charset : {"EUC-JP", "SHIFT_JIS"}) {
        SCOPED_TRACE(charset);
        const std::string name = std::string("ja_JP.") + charset;
        const std::string make = "localedef -i ja_JP -f " + std::string(charset) + " '" + (locales / name) +
                                 "' 2>/dev/null";
        if (std::system(make.c_str()) == -1 || !std::filesystem::exists(locales / name))
            GTEST_SKIP() << "localedef cannot make " << name;
        Set("LOCPATH", locales.Path.c_str());
        Use({name.c_str(), nullptr, nullptr, true});
        UseUserLanguage();
        EXPECT_EQ(reason(), japanese);
        Set("LOCPATH", nullptr);
    }
}
