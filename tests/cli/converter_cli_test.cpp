// tavimor-convert run as a process: what it prints where, what it writes,
// and its exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "scratchfolder.h"
#include "toolrun.h"

namespace {

namespace fs = std::filesystem;

const std::string Done = ": コンバートが完了しました\n";
const std::string CannotOpen = ": ファイルのオープンに失敗しました\n";
const std::string CannotCreate = ": 出力ファイルの作成に失敗しました\n";

// Three entries: a party one, a public player remark and a public one.
const std::string ChatLog =
    "[10:00] <Party>  Alice(1)\r\nhi all\r\n"
    "[10:01] <Public> Bob(2)\r\n(afk)\r\n"
    "[10:02] <Public> Carol\r\nyo\r\n";
// A header followed by an empty message: invalid when remarks are dropped.
const std::string BrokenLog = "[10:00] <Party>  Alice\r\n\r\n";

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
    EXPECT_EQ(run.Out, logs + "/a.txt" + Done + last + Done);
    EXPECT_EQ(run.Err, logs + "/b.txt: 1行目のログが不正です。\n" + logs + "/y.txt" + CannotOpen + missing +
                           ": no such file or folder\n");
    EXPECT_FALSE(fs::exists(Dir / "logs/notes.log"));

    // Sent to one place, as on a terminal, the lines keep the walk's order.
    TToolRun merged = RunTool(args, true);
    EXPECT_EQ(merged.Out, logs + "/a.txt" + Done + logs + "/b.txt: 1行目のログが不正です。\n" + logs + "/y.txt" +
                              CannotOpen + missing + ": no such file or folder\n" + last + Done);
}

TEST_F(ConverterCli, NothingToConvertIsNoFailure) {
    const std::string empty = Dir.Folder("empty");
    const std::string notes = Dir.File("notes.md", ChatLog);
    TToolRun run = RunTool({empty, notes});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "");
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
        {{}, 2, "", "tavimor-convert: no PATH given\nUsage: tavimor-convert"},
        {{"--party-only"}, 2, "", "tavimor-convert: no PATH given\nUsage: tavimor-convert"},
        {{"--bogus", log}, 2, "", "tavimor-convert: unknown option '--bogus'\nUsage: tavimor-convert"},
        {{log, "-x"}, 2, "", "tavimor-convert: unknown option '-x'\nUsage: tavimor-convert"},
        {{"--", "--party-only"}, 1, "", "--party-only: no such file or folder\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        TToolRun run = RunTool(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Out.substr(0, c.OutStart.size()), c.OutStart);
        EXPECT_EQ(run.Err.substr(0, c.ErrStart.size()), c.ErrStart);
        if (c.OutStart.empty()) {
            EXPECT_EQ(run.Out, "");
        }
        if (c.ErrStart.empty()) {
            EXPECT_EQ(run.Err, "");
        }
    }
    // A wrong command line converts nothing, not even the good paths.
    EXPECT_FALSE(fs::exists(Dir / "chat.log"));
}

TEST_F(ConverterCli, ConvertsAFolderOfManyFilesInNameOrder) {
    constexpr int Count = 300;
    const std::string logs = Dir.Folder("logs");
    std::string expected;
    for (int i = 0; i < Count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.txt", i);
        Dir.File(std::string("logs/") + name, ChatLog);
        expected += logs + "/" + name + Done;
    }
    TToolRun run = RunTool({logs});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, expected);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadBytes(logs + "/0000.log"), ReadBytes(logs + "/0299.log"));
    EXPECT_EQ(ReadBytes(logs + "/0299.log"), "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n");
}

// A folder can hold a.txt and a.TXT; both would give a.log. The run is
// one drop: the second is refused, and the first one's result stays.
TEST_F(ConverterCli, TwoLogsForOneOutputAreNotMixedUp) {
    const std::string logs = Dir.Folder("logs");
    Dir.File("logs/a.TXT", "[10:00] <Party>  Upper\r\nupper\r\n");
    Dir.File("logs/a.txt", "[10:00] <Party>  Lower\r\nlower\r\n");
    TToolRun run = RunTool({logs, logs + "/a.TXT"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, logs + "/a.TXT" + Done + logs + "/a.TXT" + Done);
    EXPECT_EQ(run.Err, logs + "/a.txt: 別のファイルから同じ名前の出力ファイルを作成済みです\n");
    EXPECT_EQ(ReadBytes(logs + "/a.log"), "Upper:upper\r\n");
}

// A file-size limit (ulimit -f) is a failed write of one file, reported as
// such: the earlier log stays, and the run goes on with the next file.
TEST_F(ConverterCli, FileSizeLimitFailsOneFileNotTheRun) {
    std::string big;
    for (int i = 0; i < 5000; ++i)
        big += ChatLog;
    const std::string first = Dir.File("big.txt", big);
    Dir.File("big.log", "earlier");
    const std::string second = Dir.File("small.txt", ChatLog);
    std::optional<TToolRun> run = RunToolAs({first, second}, std::nullopt, false, 64 * 1024);
    EXPECT_EQ(run->ExitCode, 1);
    EXPECT_EQ(run->Out, second + Done);
    EXPECT_EQ(run->Err, first + ": 出力ファイルの書き込みに失敗しました\n");
    EXPECT_EQ(ReadBytes(Dir / "big.log"), "earlier");
    EXPECT_EQ(ReadBytes(Dir / "small.log"), "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n");
    EXPECT_EQ(NamesIn(Dir.Path), (std::set<std::string>{"big.log", "big.txt", "small.log", "small.txt"}));
}

// Permissions stop an ordinary user only, so this runs as one.
TEST_F(ConverterCli, PermissionFailuresAreReported) {
    OpenToEveryone(Dir.Path);
    const auto readAndEnter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    const std::string readOnly = Dir.Folder("read-only");
    Dir.File("read-only/a.txt", ChatLog);
    fs::permissions(readOnly, readAndEnter);
    const std::string secret = Dir.File("secret.txt", ChatLog);
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    const std::string closed = Dir.Folder("closed");
    const std::string hidden = Dir.File("closed/inside.txt", ChatLog);
    fs::permissions(closed, fs::perms::owner_all);
    // Entered but not listed: nothing in it can be found.
    const std::string locked = Dir.Folder("locked");
    Dir.File("locked/b.txt", ChatLog);
    fs::permissions(locked, fs::perms::owner_all | fs::perms::others_exec);

    std::optional<TToolRun> run = RunToolAs({readOnly, secret, hidden, locked}, Dir.Path);
    if (!run)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(run->ExitCode, 1);
    EXPECT_EQ(run->Out, "");
    EXPECT_EQ(run->Err, readOnly + "/a.txt" + CannotCreate + secret + CannotOpen + hidden +
                            ": cannot be examined: Permission denied\n" + locked +
                            ": cannot be read: Permission denied\n");
    EXPECT_FALSE(fs::exists(Dir / "locked/b.log"));
}

}  // namespace
