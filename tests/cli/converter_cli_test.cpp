// tavimor-convert run as a process: what it prints where, what it writes,
// and its exit status; and the report box that picks the stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "clitexts.h"
#include "consolebox.h"
#include "run.h"
#include "scratchfolder.h"
#include "toolrun.h"

namespace {

// A header followed by an empty message: invalid when remarks are dropped.
const std::string BrokenLog = "[10:00] <Party>  Alice\r\n\r\n";

// The second line of every usage error.
const std::string TryHelp = "Try 'tavimor-convert --help' for more information.\n";

class ConverterCli : public testing::Test {
protected:
    TScratchFolder Dir;
};

TEST_F(ConverterCli, ConvertsAFileAndReportsOnStandardOutput) {
    const std::string log = Dir.File("2007.01.17.txt", ChatLog);
    TToolRun run = RunTool({log});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, log + Done);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadBytes(Dir / "2007.01.17.log"), "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n");
}

TEST_F(ConverterCli, OptionsChooseTheEntries) {
    struct TCase {
        std::vector<std::string> Options;
        std::string Output;
    };
    const TCase cases[] = {
        {{"--party-and-public"}, "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n"},
        {{"--party-only"}, "Alice:hi all\r\n"},
        {{"--public-only"}, "Bob:(afk)\r\nCarol:yo\r\n"},
        {{"--party-only", "--public-only"}, "Bob:(afk)\r\nCarol:yo\r\n"},
        {{"--except-pl-say"}, "Alice:hi all\r\nCarol:yo\r\n"},
        {{"--public-only", "--except-pl-say"}, "Carol:yo\r\n"},
    };
    const std::string log = Dir.File("chat.txt", ChatLog);
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Options));
        std::vector<std::string> args = c.Options;
        args.push_back(log);
        EXPECT_EQ(RunTool(args).ExitCode, 0);
        EXPECT_EQ(ReadBytes(Dir / "chat.log"), c.Output);
    }
}

// One run with every outcome: each report lands on its stream, in the order
// of the walk, and any failure makes the exit status 1.
TEST_F(ConverterCli, ReportsEveryOutcomeInOrderOnItsStream) {
    const std::string logs = Dir.Folder("logs");
    Dir.File("logs/a.txt", ChatLog);
    Dir.File("logs/b.txt", BrokenLog);
    Dir.Folder("logs/y.txt");
    const std::string notes = Dir.File("logs/notes.md", ChatLog);
    const std::string last = Dir.File("last.txt", ChatLog);
    const std::string missing = Dir / "missing.txt";
    const std::vector<std::string> args{"--except-pl-say", logs, missing, notes, last};

    TToolRun run = RunTool(args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, logs + Sep + "a.txt" + Done + last + Done);
    EXPECT_EQ(run.Err, logs + Sep + "b.txt: 1行目のログが不正です。\n" + logs + Sep + "y.txt" + CannotOpen + missing +
                           ": no such file or folder\n" + notes + ": not a .txt file\n");
    EXPECT_FALSE(Exists(Dir / "logs/notes.log"));

    // Sent to one place, as on a terminal, the lines keep the walk's order.
    TToolRun merged = RunTool(args, true);
    EXPECT_EQ(merged.Out, logs + Sep + "a.txt" + Done + logs + Sep + "b.txt: 1行目のログが不正です。\n" + logs + Sep +
                              "y.txt" + CannotOpen + missing + ": no such file or folder\n" + notes +
                              ": not a .txt file\n" + last + Done);
}

// A folder without a log is told of, but nothing failed in it.
TEST_F(ConverterCli, FolderWithNothingToConvertIsToldButIsNoFailure) {
    const std::string empty = Dir.Folder("empty");
    const std::string others = Dir.Folder("others");
    Dir.File("others/notes.md", ChatLog);
    TToolRun run = RunTool({empty, others});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, empty + ": no .txt file in this folder\n" + others + ": no .txt file in this folder\n");
    EXPECT_FALSE(Exists(Dir / "others/notes.log"));
}

TEST_F(ConverterCli, HelpVersionAndUsageErrors) {
    const std::string log = Dir.File("chat.txt", ChatLog);
    struct TCase {
        std::vector<std::string> Args;
        int ExitCode;
        std::string OutStart;  // what standard output begins with
        std::string ErrStart;  // what standard error begins with
    };
    const TCase cases[] = {
        {{"--help"}, 0, "Usage: tavimor-convert", ""},
        {{"-h", "--bogus"}, 0, "Usage: tavimor-convert", ""},
        {{"--version"}, 0, "tavimor-convert " TAVIMOR_VERSION "\n", ""},
        {{}, 2, "", "tavimor-convert: no PATH given\n" + TryHelp},
        {{"--party-only"}, 2, "", "tavimor-convert: no PATH given\n" + TryHelp},
        {{"--bogus", log}, 2, "", "tavimor-convert: unknown option '--bogus'\n" + TryHelp},
        {{log, "-x"}, 2, "", "tavimor-convert: unknown option '-x'\n" + TryHelp},
        // A control character in it is quoted as in a name: still one line
        // that reads back as typed, and no escape reaches the terminal.
        {{"--a\nimportant.txt: x", log},
         2,
         "",
         "tavimor-convert: unknown option '--a'$'\\n''important.txt: x'\n" + TryHelp},
        {{"--\x1b[31mred"}, 2, "", "tavimor-convert: unknown option '--'$'\\033''[31mred'\n" + TryHelp},
        {{"-x\n'"}, 2, "", "tavimor-convert: unknown option '-x'$'\\n'\\'''\n" + TryHelp},
        {{"--", "--party-only"}, 1, "", "--party-only: no such file or folder\n"},
        {{""}, 1, "", "'': no such file or folder\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        TToolRun run = RunTool(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Out.substr(0, c.OutStart.size()), c.OutStart);
        EXPECT_EQ(run.Err.substr(0, c.ErrStart.size()), c.ErrStart);
        // A usage error is the fault and the way to the help, no more.
        if (c.ExitCode == 2) {
            EXPECT_EQ(run.Err, c.ErrStart);
        }
        if (c.OutStart.empty()) {
            EXPECT_EQ(run.Out, "");
        }
        if (c.ErrStart.empty()) {
            EXPECT_EQ(run.Err, "");
        }
    }
    // A wrong command line converts nothing, not even the good paths.
    EXPECT_FALSE(Exists(Dir / "chat.log"));
}

TEST_F(ConverterCli, ConvertsAFolderOfManyFilesInNameOrder) {
    constexpr int Count = 300;
    const std::string logs = Dir.Folder("logs");
    std::string expected;
    for (int i = 0; i < Count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.txt", i);
        Dir.File(std::string("logs/") + name, ChatLog);
        expected += logs + Sep + "" + name + Done;
    }
    TToolRun run = RunTool({logs});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, expected);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadBytes(logs + Sep + "0000.log"), ReadBytes(logs + Sep + "0299.log"));
    EXPECT_EQ(ReadBytes(logs + Sep + "0299.log"), "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n");
}

// Standard output that takes nothing (a full disk, a closed descriptor)
// is told of on standard error, whatever was to be written there, and the
// run fails; the conversion itself is not undone.
TEST_F(ConverterCli, LostStandardOutputIsToldAndFails) {
    const std::string log = Dir.File("chat.txt", ChatLog);
    const std::vector<std::string> cases[] = {{"--help"}, {"--version"}, {log}};
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        std::ostream lost(nullptr);
        std::ostringstream err;
        EXPECT_EQ(RunConverter(args, lost, err), 1);
        EXPECT_EQ(err.str(), "tavimor-convert: cannot write to standard output\n");
    }
    EXPECT_EQ(ReadBytes(Dir / "chat.log"), "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n");
}

// The stream follows the kind of a report, never its words: a failure
// whose text reads like a completion still goes to standard error.
TEST(ConsoleBox, CompletionGoesToStandardOutputAndFailureToStandardError) {
    struct TCase {
        TReportKind Kind;
        std::string Text;
        bool OnOut;
    };
    const TCase cases[] = {
        {TReportKind::Completed, "コンバートが完了しました", true},
        {TReportKind::Failed, "ファイルのオープンに失敗しました", false},
        {TReportKind::Failed, "コンバートが完了しました", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text + (c.OnOut ? " on out" : " on err"));
        std::ostringstream out;
        std::ostringstream err;
        TConsoleBox box("logs/a.txt", out, err);
        box.Show(c.Kind, c.Text);
        const std::string line = "logs/a.txt: " + c.Text + "\n";
        EXPECT_EQ(out.str(), c.OnOut ? line : "");
        EXPECT_EQ(err.str(), c.OnOut ? "" : line);
    }
}

}  // namespace
