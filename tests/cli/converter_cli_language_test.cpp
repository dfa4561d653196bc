// The command line's own words, in English and in Japanese: every case
// with its exact output, error output and exit status in each language
// this platform can run it in (languagerun.h).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clitexts.h"
#include "commandline.h"
#include "languagerun.h"
#include "optiontable.h"
#include "scratchfolder.h"
#include "toolrun.h"

namespace {

// A text in each language, English first.
struct TTexts {
    std::string English;
    std::string Japanese;
    const std::string& In(TLanguage Language) const { return Language == TLanguage::Japanese ? Japanese : English; }
};

// The same in both: the conversions' own reports are never translated.
TTexts Same(const std::string& Text) { return {Text, Text}; }

TTexts operator+(const TTexts& A, const TTexts& B) { return {A.English + B.English, A.Japanese + B.Japanese}; }

const TTexts TryHelpLine = {"Try 'tavimor-convert --help' for more information.\n",
                            "詳しくは 'tavimor-convert --help' を実行してください。\n"};

TTexts NotATextFile(const std::string& Printed) {
    return {Printed + ": not a .txt file\n", Printed + ": .txt ファイルではありません\n"};
}

TTexts NoTextFileIn(const std::string& Printed) {
    return {Printed + ": no .txt file in this folder\n", Printed + ": このフォルダーには .txt ファイルがありません\n"};
}

TTexts NoSuchPath(const std::string& Printed) {
    return {Printed + ": no such file or folder\n", Printed + ": そのようなファイルやフォルダーはありません\n"};
}

class ConverterCliLanguage : public testing::Test {
protected:
    TScratchFolder Dir;
};

TEST_F(ConverterCliLanguage, EveryAnswerInWordsOfTheUsersLanguage) {
    const std::string notes = Dir.File("notes.md", ChatLog);
    const std::string chatLog = Dir.File("chat.log", ChatLog);
    const std::string empty = Dir.Folder("empty");
    const std::string others = Dir.Folder("others");
    Dir.File("others/a.log", ChatLog);
    Dir.File("others/notes.md", ChatLog);
    Dir.File("others/sub/inside.txt", ChatLog);
    const std::string gone = Dir / "gone\t.txt";
    const std::string goneShown = "'" + Dir.Path + Sep + "gone'$'\\t''.txt'";

    struct TCase {
        std::vector<std::string> Args;
        int ExitCode;
        TTexts Out;
        TTexts Err;
    };
    std::vector<TCase> cases = {
        {{notes}, 1, {}, NotATextFile(notes)},
        {{chatLog}, 1, {}, NotATextFile(chatLog)},
        {{empty}, 0, {}, NoTextFileIn(empty)},
        {{others}, 0, {}, NoTextFileIn(others)},
        {{"--bogus", notes},
         2,
         {},
         TTexts{"tavimor-convert: unknown option '--bogus'\n", "tavimor-convert: 不明なオプションです: '--bogus'\n"} +
             TryHelpLine},
        {{},
         2,
         {},
         TTexts{"tavimor-convert: no PATH given\n", "tavimor-convert: パスが指定されていません\n"} + TryHelpLine},
        {{"--party-only", "--"},
         2,
         {},
         TTexts{"tavimor-convert: no PATH given\n", "tavimor-convert: パスが指定されていません\n"} + TryHelpLine},
        {{gone, empty}, 1, {}, NoSuchPath(goneShown) + NoTextFileIn(empty)},
    };
    // A name with a line break beside the name it would pass for: its
    // report stays one line, and the plain one stays plain. (Windows makes
    // no such name; the Linux side makes them for it, in names-test.sh.)
    const std::string names = Dir.Folder("names");
    const std::string important = Dir.File("names/important.txt", ChatLog);
    const std::string fakeImportant = "'" + names + Sep + "x'$'\\n''important.txt'";
    const std::string fakeNotes = "'" + names + Sep + "x'$'\\n''notes.md'";
    std::string namesDone = important + Done;
    if (NamesHoldControls()) {
        Dir.File("names/x\nimportant.txt", ChatLog);
        Dir.File("names/x\nnotes.md", ChatLog);
        namesDone += fakeImportant + Done;
        cases.push_back({{names + Sep + "x\nnotes.md", gone}, 1, {}, NotATextFile(fakeNotes) + NoSuchPath(goneShown)});
    }
    cases.push_back({{names}, 0, Same(namesDone), {}});
    for (TLanguage language : LanguagesHere()) {
        SCOPED_TRACE(language == TLanguage::Japanese ? "in Japanese" : "in English");
        const TLanguageScope scope(language);
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.Args));
            const TToolRun run = RunTool(c.Args);
            EXPECT_EQ(run.ExitCode, c.ExitCode);
            EXPECT_EQ(run.Out, c.Out.In(language));
            EXPECT_EQ(run.Err, c.Err.In(language));
        }
        // Sent to one place, every answer stays on its own line, in order.
        const TToolRun merged = RunTool({notes, names, gone}, true);
        EXPECT_EQ(merged.Out, NotATextFile(notes).In(language) + namesDone + NoSuchPath(goneShown).In(language));
    }
}

// The help, on standard output alone, in either language: the usage and
// a line for every option of the table and every flag of the command
// line's own, each translated, fitting a terminal of 80 columns.
TEST_F(ConverterCliLanguage, HelpInTheUsersLanguage) {
    std::vector<std::string> options = {"-h", "--help", "--version", "--"};
    for (const TOptionRow& row : OptionRows) {
        options.push_back(row.Flag);
        if (row.Value != nullptr) {
            EXPECT_NO_THROW(ParseCommandLine({row.Flag, "dir", "a.txt"})) << row.Flag;
        } else {
            EXPECT_NO_THROW(ParseCommandLine({row.Flag, "a.txt"})) << row.Flag;
        }
    }
    for (TLanguage language : LanguagesHere()) {
        SCOPED_TRACE(language == TLanguage::Japanese ? "in Japanese" : "in English");
        const TLanguageScope scope(language);
        const std::string help = HelpText();
        EXPECT_EQ(help, language == TLanguage::Japanese ? JapaneseHelp : EnglishHelp);
        // An option stands as a word of its own: "--party-only" is not
        // found in "--party-only-x", nor "-h" in "-hx".
        const auto names = [&](const std::string& Option) {
            for (std::size_t at = help.find(" " + Option); at != std::string::npos;
                 at = help.find(" " + Option, at + 1))
                if (std::string(" ,]\n").find(help[at + 1 + Option.size()]) != std::string::npos)
                    return true;
            return false;
        };
        for (const std::string& option : options)
            EXPECT_TRUE(names(option)) << option;
        for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_LE(Columns(help.substr(start, end - start)), 80u) << help.substr(start, end - start);
        for (const char* option : {"--help", "-h"}) {
            const TToolRun run = RunTool({option, "--bogus"});
            EXPECT_EQ(run.ExitCode, 0);
            EXPECT_EQ(run.Out, help);
            EXPECT_EQ(run.Err, "");
        }
    }
}

}  // namespace
