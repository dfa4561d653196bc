// tavimor-convert run as a process where POSIX alone can set the scene: a
// file-size limit, permission bits and an ordinary user.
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

const std::string ChatLog =
    "[10:00] <Party>  Alice(1)\r\nhi all\r\n"
    "[10:01] <Public> Bob(2)\r\n(afk)\r\n"
    "[10:02] <Public> Carol\r\nyo\r\n";

class ConverterCliPosix : public testing::Test {
protected:
    TScratchFolder Dir;
};

// A file-size limit (ulimit -f) is a failed write of one file, reported as
// such: the earlier log stays, and the run goes on with the next file.
TEST_F(ConverterCliPosix, FileSizeLimitFailsOneFileNotTheRun) {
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
TEST_F(ConverterCliPosix, PermissionFailuresAreReported) {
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

// A folder can hold a.txt and a.TXT; both would give a.log. The run is
// one drop: the second is refused, and the first one's result stays.
TEST_F(ConverterCliPosix, TwoLogsForOneOutputAreNotMixedUp) {
    const std::string logs = Dir.Folder("logs");
    Dir.File("logs/a.TXT", "[10:00] <Party>  Upper\r\nupper\r\n");
    Dir.File("logs/a.txt", "[10:00] <Party>  Lower\r\nlower\r\n");
    TToolRun run = RunTool({logs, logs + Sep + "a.TXT"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, logs + Sep + "a.TXT" + Done + logs + Sep + "a.TXT" + Done);
    EXPECT_EQ(run.Err, logs + Sep + "a.txt: 別のファイルから同じ名前の出力ファイルを作成済みです\n");
    EXPECT_EQ(ReadBytes(logs + Sep + "a.log"), "Upper:upper\r\n");
}

}  // namespace
