// tavimor-convert run as a process where POSIX alone can set the scene: a
// file-size limit, permission bits and an ordinary user.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>

#include "clitexts.h"
#include "scratchfolder.h"
#include "toolrun.h"

namespace {

namespace fs = std::filesystem;

// The command line speaks the user's language; its suites expect English
// unless they ask for another (languagerun.h), whatever the locale of the
// one who runs them. Set before any test starts, so every run inherits it.
[[maybe_unused]] const bool EnglishByDefault = [] {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    return true;
}();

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

// Permissions stop an ordinary user only, so this runs as one: nobody when
// the suite runs as root, else the user who runs it, who owns the scene. So
// every mode below shuts out the owner as well as everyone else.
TEST_F(ConverterCliPosix, PermissionFailuresAreReported) {
    OpenToEveryone(Dir.Path);
    const auto enterOnly = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    const auto readAndEnter = enterOnly | fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    const std::string readOnly = Dir.Folder("read-only");
    Dir.File("read-only/a.txt", ChatLog);
    fs::permissions(readOnly, readAndEnter);
    const std::string secret = Dir.File("secret.txt", ChatLog);
    fs::permissions(secret, fs::perms::none);
    const std::string closed = Dir.Folder("closed");
    const std::string hidden = Dir.File("closed/inside.txt", ChatLog);
    fs::permissions(closed, fs::perms::none);
    // Entered but not listed: nothing in it can be found.
    const std::string locked = Dir.Folder("locked");
    Dir.File("locked/b.txt", ChatLog);
    fs::permissions(locked, enterOnly);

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

// A read-only folder, as a hibernated Windows partition is mounted: a
// read-only bind mount, which root cannot write either. Its logs fail
// beside themselves and convert into an output folder; the folder itself
// is refused as one before anything is touched.
TEST_F(ConverterCliPosix, ReadOnlyFolderConvertsIntoAnOutputFolder) {
    const std::string source = Dir.Folder("source");
    Dir.File("source/a.txt", ChatLog);
    Dir.File("source/b.txt", "[10:00] <Party>  B\r\nb\r\n");
    const std::string mounted = Dir.Folder("mounted");
    if (::mount(source.c_str(), mounted.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    struct TUnmount {
        std::string Path;
        ~TUnmount() { ::umount2(Path.c_str(), MNT_DETACH); }
    } unmount{mounted};
    if (::mount(nullptr, mounted.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "no read-only remount here: " << std::strerror(errno);
    const std::string a = mounted + Sep + "a.txt";
    const std::string b = mounted + Sep + "b.txt";

    TToolRun run = RunTool({mounted});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, a + CannotCreate + b + CannotCreate);

    const std::string out = Dir.Folder("out");
    run = RunTool({"--output-dir", out, mounted});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, a + Done + b + Done);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadBytes(out + Sep + "a.log"), "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n");
    EXPECT_EQ(ReadBytes(out + Sep + "b.log"), "B:b\r\n");
    EXPECT_EQ(NamesIn(source), (std::set<std::string>{"a.txt", "b.txt"}));

    run = RunTool({"-o", mounted, a});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with("tavimor-convert: output folder " + mounted + ": Read-only file system\n"))
        << run.Err;
}

// The reader of the filter's output goes away (head, less quitting): the
// run ends at once, quietly, as the pipeline's end has gone; the PATHs
// after it are not touched. By SIGPIPE, which a shell shows as status 141,
// or, where the signal is ignored, with status 1.
TEST_F(ConverterCliPosix, ClosedPipeEndsTheFilterQuietly) {
    std::string manyEntries;
    for (int i = 0; i < 100000; ++i)
        manyEntries += "[10:00] <Party>  Alice(1)\r\nhello there\r\n";
    const std::string input = Dir.File("input", manyEntries);
    const std::string later = Dir.File("later.txt", ChatLog);
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE as it comes");
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        std::FILE* err = std::tmpfile();
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            ::dup2(::open(input.c_str(), O_RDONLY), 0);
            ::dup2(pipeEnds[1], 1);
            ::dup2(::fileno(err), 2);
            ::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
            ::execl(TAVIMOR_CONVERT_EXE, TAVIMOR_CONVERT_EXE, "-", later.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The reader goes before the first byte comes.
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        }
        std::fseek(err, 0, SEEK_END);
        EXPECT_EQ(std::ftell(err), 0);
        std::fclose(err);
        EXPECT_FALSE(Exists(Dir / "later.log"));
    }
}

// A POSIX name holds any byte but "/": "..\\..\\victim.txt", "a\\b.txt",
// "c:d.txt" and names that are no UTF-8 are each the one file they name,
// converted beside itself; nothing above the folder or in a sub-folder is
// touched. (A Windows path cannot carry these names; there they are reported.)
TEST_F(ConverterCliPosix, EveryNameIsThatOneFile) {
    const std::string drop = Dir.Folder("top/mid/drop");
    Dir.File("top/victim.txt", ChatLog);
    Dir.File("top/victim.log", "keep");
    Dir.File("top/mid/drop/a/b.txt", ChatLog);
    Dir.File("top/mid/drop/a/b.log", "keep");
    const std::vector<std::string> names = {"..\\..\\victim", "\xfe", "\xff", "\x83\x5c", "a\\b", "c:d"};
    for (const std::string& name : names)
        Dir.File("top/mid/drop/" + name + ".txt", ChatLog);
    TToolRun run = RunTool({drop});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    for (const std::string& name : names)
        EXPECT_EQ(ReadBytes(drop + Sep + name + ".log"), "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n") << name;
    EXPECT_EQ(ReadBytes(Dir / "top/victim.log"), "keep");
    EXPECT_EQ(ReadBytes(Dir / "top/mid/drop/a/b.log"), "keep");
}

// ---- memory ------------------------------------------------------------------

// Far less than any line below: a conversion whose memory followed the
// length of a line runs out of it.
constexpr rlim_t SmallMemory = 64 << 20;
constexpr std::size_t GiantLine = 256 << 20;

// Appends Size bytes of Piece repeated (and cut) to Out, a megabyte at a
// time; gives the bytes as a conversion keeps them, CRs left out, to
// Kept when asked.
void WriteRepeated(std::ofstream& Out, const std::string& Piece, std::size_t Size, std::string* Kept = nullptr) {
    std::string chunk;
    while (chunk.size() < (1 << 20))
        chunk += Piece;
    chunk.resize(1 << 20);
    for (std::size_t written = 0; written < Size; written += chunk.size())
        Out.write(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), Size - written)));
    if (Kept != nullptr)
        for (char c : chunk)
            if (c != '\r')
                Kept->push_back(c);
}

// Compares the file at Path with Head, then Size bytes of Body repeated,
// then Tail, reading a megabyte at a time.
::testing::AssertionResult HoldsRepeated(const std::string& Path, const std::string& Head, const std::string& Body,
                                         std::size_t Size, const std::string& Tail) {
    std::ifstream in(Path, std::ios::binary);
    std::string expected = Head;
    std::size_t bodyAt = 0, offset = 0;
    auto refill = [&](std::size_t Want) {
        while (expected.size() < Want && bodyAt < Size) {
            const std::size_t take = std::min(Body.size(), Size - bodyAt);
            expected.append(Body, 0, take);
            bodyAt += take;
        }
        if (expected.size() < Want && bodyAt == Size) {
            expected += Tail;
            bodyAt = Size + 1;
        }
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        refill(got);
        if (expected.size() < got || expected.compare(0, got, buffer.data(), got) != 0)
            return ::testing::AssertionFailure() << "differs within bytes " << offset << " to " << offset + got;
        expected.erase(0, got);
        offset += got;
    }
    refill(1);
    if (!expected.empty())
        return ::testing::AssertionFailure() << "ends after " << offset << " bytes, too early";
    return ::testing::AssertionSuccess();
}

// A message line and a line without a tag of 256 MiB each convert exactly
// in 64 MiB of address space: a message goes out as it comes, and a line
// that is no header is passed over, not kept.
TEST_F(ConverterCliPosix, GiantLinesConvertInLittleMemory) {
#if TAVIMOR_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // CRs, tags that are never whole, "(" and Japanese text, cut where the
    // piece is cut.
    const std::string messagePiece = "\x82\xa0(<Party> x\r<Public>\r \x81\x69 y)";
    const std::string otherPiece = "<Par ty> <Publi\rc (z) \x82\xa2";
    const std::string log = Dir / "giant.txt";
    std::string kept;
    {
        std::ofstream out(log, std::ios::binary);
        out << "[10:00] <Party>  Giant(1)\r\n";
        WriteRepeated(out, messagePiece, GiantLine, &kept);
        out << "\r\n[10:01] ";
        WriteRepeated(out, otherPiece, GiantLine);
        out << "\r\n[10:02] <Public> Last(2)\r\nend\r\n";
    }
    // The message without its CRs, in pieces of 1 MiB.
    const std::size_t crs = GiantLine / (1 << 20) * ((1 << 20) - kept.size());
    std::optional<TToolRun> run = RunToolAs({"--except-pl-say", log}, std::nullopt, false, std::nullopt, SmallMemory);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->ExitCode, 0) << run->Err;
    EXPECT_EQ(run->Out, log + Done);
    EXPECT_TRUE(HoldsRepeated(Dir / "giant.log", "Giant:", kept, GiantLine - crs, "\r\nLast:end\r\n"));

    // The same log as a filter, from standard input to standard output.
    run = RunToolAs({"--except-pl-say", "-"}, std::nullopt, false, std::nullopt, SmallMemory, "", log);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->ExitCode, 0) << run->Err;
    EXPECT_EQ(run->Err, "-" + Done);
    EXPECT_TRUE(run->Out == ReadBytes(Dir / "giant.log")) << "the filter's output differs from the log's";
}

// Header lines of 256 MiB convert exactly in 64 MiB of address space, from a
// file and through the filter: the name goes out as it passes, and what
// turns out not to be part of it is taken back. The shapes: a name that
// ends at a "(" near the line's end; a first "(" early with no other
// after it; a name without any "("; a public tag that a party tag 256 MiB
// further on replaces; and a giant name whose message is a player's remark.
TEST_F(ConverterCliPosix, GiantHeadersConvertInLittleMemory) {
#if TAVIMOR_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    // CRs, tags that are never whole and Japanese text, but no "(".
    const std::string piece = "<Par ty> <Publi\rc \x82\xa2 z\r";
    struct TCase {
        const char* Name;
        std::string Before;  // the header up to the giant part
        std::string After;   // the rest of the log after it
        bool GiantInName;    // whether the giant part is the name
        std::string Tail;    // what the output holds after it, or all of it
    };
    const TCase cases[] = {
        {"name ending at a late (", "[10:00] <Party>  ", "(1)\r\nmsg\r\n", true, ":msg\r\n"},
        {"early ( and no other", "[10:00] <Party>  A(", "\r\nmsg\r\n", false, "A:msg\r\n"},
        {"name without (", "[10:00] <Party>  ", "\r\nmsg\r\n", true, ":msg\r\n"},
        {"public tag replaced by a late party tag", "[10:00] <Public> P", " <Party>  B(2)\r\nmsg\r\n", false,
         "B:msg\r\n"},
        {"giant name of a remark", "[10:00] <Party>  ", "(1)\r\n(afk)\r\n", false, ""},
    };
    const std::string last = "[10:02] <Public> Last(2)\r\nend\r\n";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string log = Dir / "giant.txt";
        std::string kept;
        {
            std::ofstream out(log, std::ios::binary);
            out << c.Before;
            WriteRepeated(out, piece, GiantLine, &kept);
            out << c.After << last;
        }
        const std::size_t crs = GiantLine / (1 << 20) * ((1 << 20) - kept.size());
        const auto holds = [&](const std::string& Path) {
            return c.GiantInName ? HoldsRepeated(Path, "", kept, GiantLine - crs, c.Tail + "Last:end\r\n")
                                 : HoldsRepeated(Path, c.Tail + "Last:end\r\n", "", 0, "");
        };
        std::optional<TToolRun> run = RunToolAs({"--except-pl-say", log}, std::nullopt, false, std::nullopt,
                                                SmallMemory);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->ExitCode, 0) << run->Err;
        EXPECT_EQ(run->Out, log + Done);
        EXPECT_TRUE(holds(Dir / "giant.log"));

        run = RunToolAs({"--except-pl-say", "-"}, std::nullopt, false, std::nullopt, SmallMemory, "", log);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->ExitCode, 0) << run->Err;
        EXPECT_EQ(run->Err, "-" + Done);
        EXPECT_TRUE(run->Out == ReadBytes(Dir / "giant.log")) << "the filter's output differs from the log's";
    }
}

// Runs killed at random moments over a folder of logs that all had a .log
// before: every .log is always the earlier one or the whole new one. What
// a killed run left under a hidden name is no live run's once it has gone
// a day unwritten: aged so, it is gone after the next run.
TEST_F(ConverterCliPosix, KilledRunsLeaveNothingBehindTheNextRun) {
    constexpr int Logs = 400;
    constexpr int Kills = 100;
    const std::string logs = Dir.Folder("logs");
    for (int i = 0; i < Logs; ++i) {
        Dir.File("logs/" + std::to_string(i) + ".txt", ChatLog);
        Dir.File("logs/" + std::to_string(i) + ".log", "earlier");
    }
    const std::string converted = "Alice:hi all\r\nBob:(afk)\r\nCarol:yo\r\n";
    const auto hiddenIn = [&] {
        int hidden = 0;
        for (const std::string& name : NamesIn(logs))
            hidden += name.starts_with(".tavimor-");
        return hidden;
    };
    const auto tornLogs = [&] {
        int torn = 0;
        for (int i = 0; i < Logs; ++i) {
            const std::string bytes = ReadBytes(logs + "/" + std::to_string(i) + ".log");
            torn += bytes != "earlier" && bytes != converted;
        }
        return torn;
    };
    std::minstd_rand random(20261212);
    int leftBehind = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        std::string program = TAVIMOR_CONVERT_EXE;
        std::string folder = logs;
        char* argv[] = {program.data(), folder.data(), nullptr};
        const pid_t child = ::fork();
        if (child == 0) {
            const int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, 0);
            ::dup2(nothing, 1);
            ::dup2(nothing, 2);
            ::execv(program.c_str(), argv);
            ::_exit(127);
        }
        ASSERT_GT(child, 0);
        ::usleep(static_cast<useconds_t>(random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        leftBehind += hiddenIn();
        ASSERT_EQ(tornLogs(), 0) << "after kill " << kill;
    }
    RecordProperty("HiddenFilesSeenAfterKills", leftBehind);
    const struct timespec twoDaysAgo { ::time(nullptr) - 2 * 24 * 60 * 60, 0 };
    const struct timespec times[2] = {twoDaysAgo, twoDaysAgo};
    for (const std::string& name : NamesIn(logs)) {
        if (name.starts_with(".tavimor-")) {
            ASSERT_EQ(::utimensat(AT_FDCWD, (logs + "/" + name).c_str(), times, 0), 0);
        }
    }
    TToolRun run = RunTool({logs});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(hiddenIn(), 0);
    for (int i = 0; i < Logs; ++i)
        ASSERT_EQ(ReadBytes(logs + "/" + std::to_string(i) + ".log"), converted) << i;
}

}  // namespace
