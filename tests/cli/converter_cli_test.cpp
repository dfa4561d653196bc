// tavimor-convert run as a process: what it prints where, what it writes,
// and its exit status; and the report box that picks the stream.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>

#include "clitexts.h"
#include "commandline.h"
#include "consolebox.h"
#include "conversioncases.h"
#include "optiontable.h"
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

// The flags that choose Options, or nothing when no command line can (no
// channel at all): the switches of the table that are on, a group's only
// when it is not the group's default.
std::optional<std::vector<std::string>> FlagsFor(const ConversionOptions& Options) {
    std::vector<std::string> flags;
    for (const TOptionRow& row : OptionRows)
        if (row.Field != nullptr && Options.*row.Field && !(ConversionOptions{}.*row.Field))
            flags.push_back(row.Flag);
    flags.push_back("x.txt");
    if (ParseCommandLine(flags).Options != Options)
        return std::nullopt;
    flags.pop_back();
    return flags;
}

// Every log of the conversion's own table through the real program, from
// standard input: standard output takes exactly the bytes that the same
// run writes into X.log, and the report names "-" on standard error.
TEST_F(ConverterCli, FilterWritesWhatTheLogFileWouldHold) {
    int cases = 0;
    for (const TConversionCase& c : ConversionCases) {
        const std::optional<std::vector<std::string>> flags = FlagsFor(c.Options);
        if (!flags)
            continue;
        ++cases;
        SCOPED_TRACE(c.Name);
        std::vector<std::string> args = *flags;
        args.push_back(Dir.File("chat.txt", c.Input));
        const TToolRun fromFile = RunTool(args);
        args.back() = "-";
        const TToolRun filter = RunToolWithInput(args, c.Input);
        EXPECT_EQ(filter.Out, c.Output);
        EXPECT_EQ(filter.Out, ReadBytes(Dir / "chat.log"));
        EXPECT_EQ(filter.Err, "-: " + c.Report.Text + "\n");
        EXPECT_EQ(filter.ExitCode, c.Report == Completed ? 0 : 1);
        EXPECT_EQ(filter.ExitCode, fromFile.ExitCode);
    }
    EXPECT_GT(cases, 30);
}

// With "-" among the PATHs standard output holds the log alone: every
// report, completions too, goes to standard error, in the order of the
// PATHs, and the files beside it are converted as ever.
TEST_F(ConverterCli, FilterAmongFilesKeepsStandardOutputForTheLog) {
    const std::string a = Dir.File("a.txt", ChatLog);
    const std::string b = Dir.File("b.txt", BrokenLog);
    const TToolRun run = RunToolWithInput({"--party-only", a, "-", b, "--except-pl-say"}, ChatLog);
    EXPECT_EQ(run.Out, "Alice:hi all\r\n");
    EXPECT_EQ(run.Err, a + Done + "-" + Done + b + ": 1行目のログが不正です。\n");
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(ReadBytes(Dir / "a.log"), "Alice:hi all\r\n");
    // A file named "-" is reached by a path that says so.
    const std::string dash = Dir.File("-", ChatLog);
    const TToolRun named = RunToolWithInput({"--", dash}, "");
    EXPECT_EQ(named.Out, "");
    EXPECT_EQ(named.Err, dash + ": not a .txt file\n");
}

// Each X.txt gives DIR/X.log; nothing is written beside the logs. Two logs
// of one name in different folders are one output: the second is refused,
// never written over the first; a later run replaces it as ever.
TEST_F(ConverterCli, OutputFolderTakesEveryLogAndRefusesANameTwice) {
    const std::string out = Dir.Folder("out");
    const std::string first = Dir.File("a/x.txt", ChatLog);
    const std::string second = Dir.File("b/x.txt", BrokenLog);
    const std::string other = Dir.File("b/y.txt", ChatLog);
    TToolRun run = RunTool({"--party-only", "-o", out, first, Dir / "b"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, first + Done + other + Done);
    EXPECT_EQ(run.Err, second + ": 別のファイルから同じ名前の出力ファイルを作成済みです\n");
    EXPECT_EQ(ReadBytes(Dir / "out/x.log"), "Alice:hi all\r\n");
    EXPECT_EQ(ReadBytes(Dir / "out/y.log"), "Alice:hi all\r\n");
    EXPECT_FALSE(Exists(Dir / "a/x.log"));
    EXPECT_FALSE(Exists(Dir / "b/x.log"));
    EXPECT_FALSE(Exists(Dir / "b/y.log"));

    run = RunTool({"--output-dir=" + out + Sep, "--public-only", first});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, first + Done);
    EXPECT_EQ(ReadBytes(Dir / "out/x.log"), "Bob:(afk)\r\nCarol:yo\r\n");
}

// An output folder that cannot take the logs is a usage error, told
// before any file is touched.
TEST_F(ConverterCli, OutputFolderThatCannotBeWrittenConvertsNothing) {
    const std::string log = Dir.File("a.txt", ChatLog);
    const std::string file = Dir.File("file", "");
    for (const std::string& folder : {Dir / "missing", file, Dir / "missing/deeper"}) {
        SCOPED_TRACE(folder);
        const TToolRun run = RunTool({"-o", folder, log});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_TRUE(run.Err.starts_with("tavimor-convert: output folder " + folder + ": ")) << run.Err;
        EXPECT_TRUE(run.Err.ends_with("\n" + TryHelp)) << run.Err;
        EXPECT_FALSE(Exists(Dir / "a.log"));
    }
    EXPECT_FALSE(Exists(Dir / "missing"));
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
