// The replacement of a file where POSIX alone can set the scene: what it
// takes over from the file it replaces, permissions and ordinary users, a
// full disk, and Linux without /proc.
#include "fileio.h"

#include <signal.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <sched.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <ctime>
#include <vector>
#include <thread>

#include "fileio-native.h"
#include "hiddenfiles.h"
#include "pathfiles.h"
#include "scratchfolder.h"
#include "smalldisk.h"
#include "systemerror.h"

namespace {

using TNames = std::set<std::string>;

void WriteText(TReplacement& File, const std::string& Bytes) { File.Write(Bytes.data(), Bytes.size()); }

mode_t ModeOf(const std::string& Path) {
    struct stat info {};
    return ::lstat(Path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// The bits come from the old file whatever the umask takes from a new one;
// only the permission bits, never set-user-ID and the like, are carried.
TEST(ReplacementOnPosix, KeepsThePermissionBitsOfTheFileItReplaces) {
    TScratchFolder dir;
    const mode_t old = ::umask(022);
    struct TCase {
        const char* Name;
        mode_t Umask;
        mode_t Before;  // 0: no file yet
        mode_t After;
        // A log its owner may not write is replaced only by root: anyone
        // else is refused before anything is made.
        bool RootOnly = false;
    };
    for (const TCase& c :
         {TCase{"new.log", 022, 0, 0644}, TCase{"private.log", 022, 0600, 0600}, TCase{"shared.log", 022, 0664, 0664},
          TCase{"script.log", 022, 0750, 0750}, TCase{"others.log", 022, 0604, 0604},
          TCase{"read-only.log", 022, 0444, 0444, true}, TCase{"masked.log", 077, 0644, 0644},
          TCase{"new-masked.log", 077, 0, 0600}, TCase{"set-id.log", 022, 06755, 0755}}) {
        SCOPED_TRACE(c.Name);
        if (c.RootOnly && ::geteuid() != 0)
            continue;
        ::umask(c.Umask);
        if (c.Before != 0) {
            dir.File(c.Name, "old");
            ASSERT_EQ(::chmod((dir / c.Name).c_str(), c.Before), 0);
        }
        TReplacementAt file(dir / c.Name);
        WriteText(file, "new");
        EXPECT_TRUE(file.Commit());
        EXPECT_EQ(ModeOf(dir / c.Name) & 07777, c.After);
        EXPECT_EQ(ReadBytes(dir / c.Name), "new");
    }
    ::umask(old);
}

// Two runs replacing one log at once: whichever puts its file in place
// last, the log keeps its permission bits, also when the other's file took
// the name between this run's look at it and its reading of it.
TEST(ReplacementOnPosix, RunsAtOnceKeepThePermissionBits) {
    TScratchFolder dir;
    const mode_t old = ::umask(077);
    dir.File("out.log", "old");
    ASSERT_EQ(::chmod((dir / "out.log").c_str(), 0644), 0);
    for (int round = 0; round < 200; ++round) {
        const auto replace = [&] {
            TReplacementAt file(dir / "out.log");
            WriteText(file, "new");
            return file.Commit();
        };
        bool first = false;
        std::thread other([&] { first = replace(); });
        const bool second = replace();
        other.join();
        ASSERT_TRUE(first && second) << round;
        ASSERT_EQ(ModeOf(dir / "out.log") & 07777, 0644u) << round;
    }
    ::umask(old);
    EXPECT_EQ(NamesIn(dir.Path), TNames{"out.log"});
}

// Root may write anything, so the refusals are tried as an ordinary user;
// nothing is left behind, and the old files keep their bytes.
TEST(ReplacementOnPosix, WhatTheUserMayNotWriteIsNotReplaced) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to set files of two users";
    TScratchFolder dir;
    OpenToEveryone(dir.Path);
    const std::string open = dir.Folder("open");
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    dir.File("open/read-only.log", "read-only");
    ASSERT_EQ(::chmod((dir / "open/read-only.log").c_str(), 0444), 0);
    dir.File("open/not-mine.log", "not mine");  // root's, 0644
    dir.Folder("closed");
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0555), 0);

    std::optional<int> wrong = RunAsOrdinaryUser(dir.Path, [&] {
        int failures = 0;
        for (const char* name : {"open/read-only.log", "open/not-mine.log", "closed/new.log"}) {
            TReplacementAt file(dir / name);
            failures += file.LastError() != SystemError(EACCES);
            WriteText(file, "new");
            failures += file.Commit();
        }
        return failures;
    });
    if (!wrong)
        GTEST_SKIP() << "no ordinary user can reach the temporary folder here";
    EXPECT_EQ(*wrong, 0);
    EXPECT_EQ(ReadBytes(dir / "open/read-only.log"), "read-only");
    EXPECT_EQ(ReadBytes(dir / "open/not-mine.log"), "not mine");
    EXPECT_EQ(NamesIn(open), (TNames{"not-mine.log", "read-only.log"}));
    EXPECT_EQ(NamesIn(dir / "closed"), TNames{});
}

// A log whose path is as long as a path can be still gets replaced: the
// name it waits under is never longer than its own.
TEST(ReplacementOnPosix, PathAsLongAsAPathCanBe) {
    TScratchFolder dir;
    std::string folder = dir.Path;
    while (folder.size() + 1 + 200 + 6 < PATH_MAX - 1)
        std::filesystem::create_directory(folder += "/" + std::string(200, 'd'));
    const std::string path = folder + "/" + std::string(PATH_MAX - 1 - folder.size() - 1 - 4, 'n') + ".log";
    ASSERT_EQ(path.size(), std::size_t(PATH_MAX - 1));
    std::ofstream(path) << "old";
    TReplacementAt file(path);
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(path), "new");
}

// The folder is the one opened at the start: renamed or swapped for a link
// meanwhile, the new file still lands beside the old one, never elsewhere.
TEST(ReplacementOnPosix, StaysInTheFolderItBeganIn) {
    TScratchFolder dir;
    dir.File("logs/out.log", "old");
    const std::string elsewhere = dir.Folder("elsewhere");
    const TFolder folder(dir / "logs/out.log");
    TReplacement file(folder, "out.log");
    std::filesystem::rename(dir / "logs", dir / "logs.old");
    std::filesystem::create_directory_symlink(elsewhere, dir / "logs");
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(dir / "logs.old/out.log"), "new");
    EXPECT_EQ(NamesIn(elsewhere), TNames{});
}

// A full disk: the write fails with the kernel's own error, the commit is
// refused, the old file stays and the half-written content is gone.
TEST(ReplacementOnPosix, FullDiskKeepsTheOldFile) {
    TScratchFolder dir;
    TSmallDisk disk(dir / "disk", 256 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "a small disk can only be mounted as root";
    std::ofstream(disk / "out.log") << "old";
    TReplacementAt file(disk / "out.log");
    ASSERT_FALSE(file.Failed());
    WriteText(file, std::string(1024 * 1024, 'n'));
    EXPECT_EQ(file.LastError(), SystemError(ENOSPC));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadBytes(disk / "out.log"), "old");
    EXPECT_EQ(NamesIn(disk.Path), TNames{"out.log"});
}

// Runs Body in a child with a mount namespace of its own where /proc is an
// empty folder, so that the content waits under a hidden name from the
// start, as on a file system without unnamed files; gives its result, or
// nothing where that cannot be set up (it needs root).
std::optional<int> RunWithoutProc(const std::function<int()>& Body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(CannotDropPrivileges);
        ::_exit(Body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == CannotDropPrivileges)
        return std::nullopt;
    return WEXITSTATUS(status);
}

// Without /proc an unnamed file cannot be given a name, so the content
// waits under a hidden name, which goes away however the replacement ends.
TEST(ReplacementOnPosix, HiddenNameWhereUnnamedFilesCannotBeNamed) {
    // This process has named an unnamed file already; the child, which
    // cannot, must find that out for itself.
    {
        TScratchFolder before;
        TReplacementAt file(before / "x.log");
        WriteText(file, "new");
        ASSERT_TRUE(file.Commit());
    }
    TScratchFolder dir;
    dir.File("out.log", "old");
    // While it has a name, the new content is never open to more people
    // than the old file was, whatever the umask.
    ASSERT_EQ(::chmod((dir / "out.log").c_str(), 0600), 0);
    const mode_t umask = ::umask(0);
    const std::optional<int> wrong = RunWithoutProc([&] {
        int failures = 0;
        {
            TReplacementAt file(dir / "out.log");
            WriteText(file, "thrown away");
            const TNames names = NamesIn(dir.Path);
            failures += names.size() != 2 || !names.begin()->starts_with(".tavimor-");
            failures += (ModeOf(dir / *names.begin()) & 0777) != 0600;
        }
        failures += NamesIn(dir.Path) != TNames{"out.log"} || ReadBytes(dir / "out.log") != "old";
        TReplacementAt file(dir / "out.log");
        WriteText(file, "new");
        failures += !file.Commit();
        failures += NamesIn(dir.Path) != TNames{"out.log"} || ReadBytes(dir / "out.log") != "new";
        return failures;
    });
    ::umask(umask);
    if (!wrong)
        GTEST_SKIP() << "cannot hide /proc here (needs root)";
    EXPECT_EQ(*wrong, 0);
}

// A run puts in place only the file it wrote: where its hidden name was
// taken away and given to another file meanwhile (another run's, on a file
// system without locks), the commit fails and the old log stays.
TEST(ReplacementOnPosix, CommitsOnlyItsOwnHiddenFile) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    const std::optional<int> wrong = RunWithoutProc([&] {
        TReplacementAt file(dir / "out.log");
        WriteText(file, "new");
        std::string hidden;
        for (const std::string& name : NamesIn(dir.Path))
            if (name.starts_with(".tavimor-"))
                hidden = name;
        if (hidden.empty() || ::unlink((dir / hidden).c_str()) != 0)
            return 10;
        std::ofstream(dir / hidden) << "another run's half";
        int failures = file.Commit();
        failures += ReadBytes(dir / "out.log") != "old";
        return failures;
    });
    if (!wrong)
        GTEST_SKIP() << "cannot hide /proc here (needs root)";
    EXPECT_EQ(*wrong, 0);
}

// A log or a folder marked append-only or immutable keeps its entries
// whatever the permissions say: the replacement is refused before anything
// is made, also where the folder may be written but not listed, and
// nothing is left.
TEST(ReplacementOnPosix, AppendOnlyAndImmutableAreRefusedAtOnce) {
    TScratchFolder dir;
    OpenToEveryone(dir.Path);
    const auto mark = [](const std::string& Path, int Flags) {
        const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool set = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &Flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return set;
    };
    struct TCase {
        const char* Name;
        bool MarkFolder;
        int Flags;
        mode_t FolderMode;
    };
    for (const TCase& c :
         {TCase{"append-only log", false, FS_APPEND_FL, 0777}, TCase{"immutable log", false, FS_IMMUTABLE_FL, 0777},
          TCase{"append-only folder", true, FS_APPEND_FL, 0777},
          TCase{"append-only folder, not listable", true, FS_APPEND_FL, 0333}}) {
        SCOPED_TRACE(c.Name);
        const std::string folder = dir.Folder(c.Name);
        const std::string log = dir.File(std::string(c.Name) + "/out.log", "old");
        ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
        // Marked last and unmarked first: a marked file's mode is kept too.
        ASSERT_EQ(::chmod(folder.c_str(), c.FolderMode), 0);
        if (!mark(c.MarkFolder ? folder : log, c.Flags))
            GTEST_SKIP() << "cannot mark files append-only here (needs root and a file system that has the mark)";
        const std::optional<int> wrong = RunAsOrdinaryUser(dir.Path, [&] {
            TReplacementAt file(log);
            return (file.LastError() != SystemError(EPERM)) + file.Commit();
        });
        mark(c.MarkFolder ? folder : log, 0);
        ::chmod(folder.c_str(), 0777);
        if (!wrong)
            GTEST_SKIP() << "no ordinary user can reach the temporary folder here";
        EXPECT_EQ(*wrong, 0);
        EXPECT_EQ(ReadBytes(log), "old");
        EXPECT_EQ(NamesIn(folder), TNames{"out.log"});
    }
}

// Makes Path look written Age ago.
void Age(const std::string& Path, std::chrono::hours Age) {
    const struct timespec now { static_cast<time_t>(std::time(nullptr) - Age.count() * 3600), 0 };
    const struct timespec times[2] = {now, now};
    ASSERT_EQ(::utimensat(AT_FDCWD, Path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << Path;
}

constexpr auto TwoDays = std::chrono::hours(48);

// A run removes only what it can prove a killed run of its own left: a
// regular file of the user's with a hidden name and no other name, a day
// unwritten, whose lock nobody holds. Everything else in the folder stays,
// a FIFO is never even opened (a writer waiting on it would be let go),
// and a leftover the sweep took stays gone.
TEST(ReplacementOnPosix, RemovesOnlyWhatKilledRunsLeftBehind) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    enum TKind { File, Fifo, Link, Folder };
    struct TEntry {
        const char* Name;
        TKind Kind;
        bool Old;
        bool Removed;
    };
    const std::vector<TEntry> entries{
        {".tavimor-0123456789ab.tmp", File, true, true},    // a killed run's
        {".tavimor-111111111111.tmp", File, false, false},  // written a moment ago
        {".tavimor-222222222222.tmp", File, true, false},   // a live process holds its lock
        {".tavimor-333333333333.tmp", File, true, false},   // it has a second name
        {".tavimor-444444444444.tmp", Fifo, true, false},
        {".tavimor-555555555555.tmp", Link, true, false},  // to an old file
        {".tavimor-666666666666.tmp", Folder, true, false},
        {".tavimor-ABCDEF012345.tmp", File, true, false},  // not a name this program gives
        {"notes.tmp", File, true, false},
    };
    for (const TEntry& entry : entries) {
        const std::string path = dir / entry.Name;
        switch (entry.Kind) {
        case File:
            dir.File(entry.Name, "a run's log");
            break;
        case Fifo:
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            break;
        case Link:
            ASSERT_EQ(::symlink("notes.tmp", path.c_str()), 0);
            break;
        case Folder:
            dir.Folder(entry.Name);
            break;
        }
    }
    ASSERT_EQ(::link((dir / ".tavimor-333333333333.tmp").c_str(), (dir / "second-name").c_str()), 0);
    for (const TEntry& entry : entries)
        if (entry.Old)
            Age(dir / entry.Name, TwoDays);
    const int lock = ::open((dir / ".tavimor-222222222222.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // A writer that waits for a reader of the FIFO: it would go on at once
    // should the sweep open it.
    const pid_t writer = ::fork();
    if (writer == 0) {
        const int fd = ::open((dir / ".tavimor-444444444444.tmp").c_str(), O_WRONLY);
        ::_exit(fd >= 0 ? 1 : 2);
    }

    TReplacementAt file(dir / "out.log");
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    ::close(lock);

    TNames expected{"out.log", "second-name"};
    for (const TEntry& entry : entries)
        if (!entry.Removed)
            expected.insert(entry.Name);
    EXPECT_EQ(NamesIn(dir.Path), expected);
    EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
    int status = 0;
    EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the FIFO was opened";
    ::kill(writer, SIGKILL);
    ::waitpid(writer, &status, 0);
}

// Another user's file is never the user's leftover, however old: neither
// an ordinary user removes root's, nor root an ordinary user's. Each
// removes their own.
TEST(ReplacementOnPosix, LeavesOtherUsersHiddenFiles) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to set files of two users";
    TScratchFolder dir;
    OpenToEveryone(dir.Path);
    const std::string shared = dir.Folder("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const auto nobodys = [&](const std::string& Name) {
        const std::string path = dir.File("shared/" + Name, "nobody's");
        EXPECT_EQ(::chmod(path.c_str(), 0666), 0);
        const bool given = ::chown(path.c_str(), NobodyId, NobodyId) == 0;
        Age(path, TwoDays);
        return given;
    };
    Age(dir.File("shared/.tavimor-0123456789ab.tmp", "root's notes"), TwoDays);
    if (!nobodys(".tavimor-ba9876543210.tmp"))
        GTEST_SKIP() << "cannot give a file to another user here (needs root)";

    const std::optional<int> wrong = RunAsOrdinaryUser(dir.Path, [&] {
        TReplacementAt file(shared + "/mine.log");
        WriteText(file, "new");
        return file.Commit() ? 0 : 1;
    });
    if (!wrong)
        GTEST_SKIP() << "no ordinary user can reach the temporary folder here";
    EXPECT_EQ(*wrong, 0);
    EXPECT_EQ(NamesIn(shared), (TNames{".tavimor-0123456789ab.tmp", "mine.log"}));

    nobodys(".tavimor-ba9876543211.tmp");
    TReplacementAt file(shared + "/roots.log");
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(NamesIn(shared), (TNames{".tavimor-ba9876543211.tmp", "mine.log", "roots.log"}));
}

// A killed run's file for the same log is found where the next run would
// put its own, without a sweep of the folder: here the folder looks as it
// did when this process swept it last, so that only the log's own names
// can find it. Names that a live run holds are passed over.
TEST(ReplacementOnPosix, TakesBackItsOwnLogsLeftover) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    {
        TReplacementAt first(dir / "out.log");
        WriteText(first, "first");
        ASSERT_TRUE(first.Commit());
    }
    struct stat before {};
    ASSERT_EQ(::stat(dir.Path.c_str(), &before), 0);
    const std::string leftover = dir.File(HiddenNameFor("out.log", 0, nullptr), "a killed run's");
    Age(leftover, TwoDays);
    const std::string live = dir.File(HiddenNameFor("out.log", 1, nullptr), "a live run's");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.Path.c_str(), times, 0), 0);

    TReplacementAt second(dir / "out.log");
    WriteText(second, "second");
    EXPECT_TRUE(second.Commit());
    EXPECT_EQ(NamesIn(dir.Path), (TNames{"out.log", HiddenNameFor("out.log", 1, nullptr)}));
    EXPECT_EQ(ReadBytes(dir / "out.log"), "second");
}

// Each signal that ends the program and can be caught removes a noted
// hidden file first, and the program still ends by that signal. Where the
// program (or a sanitizer) has a handler of its own for a signal, that is
// kept: such signals are not tried.
TEST(HiddenFilesOnPosix, EverySignalThatEndsTheProgramRemovesThem) {
    TScratchFolder dir;
    const int folder = ::open(dir.Path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The first note installs the handlers; nothing else here handles
    // SIGTERM, so its handler is this program's own.
    UnnoteHidden(NoteHidden(folder, ".tavimor-000000000000.tmp"));
    struct sigaction ours {};
    ASSERT_EQ(::sigaction(SIGTERM, nullptr, &ours), 0);
    ASSERT_NE(ours.sa_handler, SIG_DFL);
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGXCPU, SIGVTALRM,
                             SIGPROF, SIGIO, SIGPWR, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGRTMIN, SIGRTMAX}) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        if (now.sa_handler != ours.sa_handler)
            continue;
        SCOPED_TRACE(::strsignal(signal));
        const std::string name = HiddenNameFrom(static_cast<std::uint64_t>(signal));
        dir.File(name, "content");
        const pid_t child = ::fork();
        if (child == 0) {
            if (NoteHidden(folder, name.c_str()) < 0)
                ::_exit(2);
            ::raise(signal);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_FALSE(Exists(dir / name));
    }
    ::close(folder);
}

// ---- input -----------------------------------------------------------------

// Only a regular file is opened, links followed; opening never waits.
TEST(InputOnPosix, OnlyRegularFilesOpen) {
    TScratchFolder dir;
    dir.File("file.txt", "x\n");
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder.txt").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir / "file.txt").c_str(), (dir / "link.txt").c_str()), 0);

    EXPECT_TRUE(InputAt(dir / "file.txt").IsOpen());
    EXPECT_TRUE(InputAt(dir / "link.txt").IsOpen());
    EXPECT_FALSE(InputAt(dir / "missing.txt").IsOpen());
    EXPECT_FALSE(InputAt(dir / "folder.txt").IsOpen());
    EXPECT_FALSE(InputAt(dir / "fifo.txt").IsOpen());  // and does not wait for a writer
    EXPECT_FALSE(InputAt("/dev/null").IsOpen());
    EXPECT_FALSE(TInputFile().IsOpen());
    const TFolder missing(dir / "missing/file.txt");
    EXPECT_FALSE(TInputFile(missing, "file.txt").IsOpen());
}

// The end of a file is where a read first finds it, however the file
// changes after it was opened: a read that filled the buffer, or that
// stopped anywhere but at the length the file had when opened, is followed
// by another; a short read that ends at that length is the end.
TEST(InputOnPosix, ReadsToTheEndAsTheFileStandsThen) {
    TScratchFolder dir;
    const std::string path = dir.File("log.txt", "abcdef");
    const auto append = [&](const std::string& Bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << Bytes;
    };
    // Each step: what is done to the file first, then how much is asked
    // and what comes.
    struct TStep {
        std::function<void()> Change;
        std::size_t Asked;
        std::string Comes;
    };
    const auto none = [] {};
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
    } cases[] = {
        {"whole at once", {{none, 100, "abcdef"}, {none, 100, ""}}},
        {"grown after opening", {{[&] { append("gh"); }, 100, "abcdefgh"}, {none, 100, ""}}},
        {"grown after a full read", {{none, 3, "abc"}, {[&] { append("gh"); }, 100, "defgh"}, {none, 100, ""}}},
        {"exactly filled, then the end", {{none, 6, "abcdef"}, {none, 100, ""}}},
        {"cut short, then grown again",
         {{[&] { ASSERT_EQ(::truncate(path.c_str(), 2), 0); }, 100, "ab"}, {[&] { append("xy"); }, 100, "xy"}}},
        {"grown after the end was read", {{none, 100, "abcdef"}, {[&] { append("gh"); }, 100, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        dir.File("log.txt", "abcdef");
        TInputFile input = InputAt(path);
        ASSERT_TRUE(input.IsOpen());
        for (const TStep& step : c.Steps) {
            step.Change();
            std::string buffer(step.Asked, '\0');
            std::error_code error;
            const std::ptrdiff_t got = input.Read(buffer.data(), buffer.size(), error);
            EXPECT_FALSE(error);
            ASSERT_GE(got, 0);
            EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(got)), step.Comes);
        }
    }
}

}  // namespace
