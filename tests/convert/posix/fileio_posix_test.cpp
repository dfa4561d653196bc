// The replacement of a file where POSIX alone can set the scene: what it
// takes over from the file it replaces, permissions and ordinary users, a
// full disk, and Linux without /proc.
#include "fileio.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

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

TEST(ReplacementOnPosix, KeepsThePermissionBitsOfTheFileItReplaces) {
    TScratchFolder dir;
    const mode_t old = ::umask(022);
    struct TCase {
        const char* Name;
        mode_t Before;  // 0: no file yet
        mode_t After;
    };
    for (const TCase& c : {TCase{"new.log", 0, 0644}, TCase{"private.log", 0600, 0600},
                           TCase{"shared.log", 0664, 0664}, TCase{"script.log", 0750, 0750}}) {
        SCOPED_TRACE(c.Name);
        if (c.Before != 0) {
            dir.File(c.Name, "old");
            ASSERT_EQ(::chmod((dir / c.Name).c_str(), c.Before), 0);
        }
        TReplacement file(dir / c.Name);
        WriteText(file, "new");
        EXPECT_TRUE(file.Commit());
        EXPECT_EQ(ModeOf(dir / c.Name) & 07777, c.After);
    }
    ::umask(old);
}

// Root may write anything, so the refusals are tried as an ordinary user;
// nothing is left behind, and the old files keep their bytes.
TEST(ReplacementOnPosix, WhatTheUserMayNotWriteIsNotReplaced) {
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
            TReplacement file(dir / name);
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
    TReplacement file(path);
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
    TReplacement file(disk / "out.log");
    ASSERT_FALSE(file.Failed());
    WriteText(file, std::string(1024 * 1024, 'n'));
    EXPECT_EQ(file.LastError(), SystemError(ENOSPC));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadBytes(disk / "out.log"), "old");
    EXPECT_EQ(NamesIn(disk.Path), TNames{"out.log"});
}

// Without /proc an unnamed file cannot be given a name, so the content
// waits under a hidden name, which goes away however the replacement ends.
TEST(ReplacementOnPosix, HiddenNameWhereUnnamedFilesCannotBeNamed) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    // While it has a name, the new content is never open to more people
    // than the old file was, whatever the umask.
    ASSERT_EQ(::chmod((dir / "out.log").c_str(), 0600), 0);
    const mode_t umask = ::umask(0);
    const pid_t child = ::fork();
    if (child == 0) {
        // A mount namespace of its own, where /proc is an empty folder.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            ::_exit(CannotDropPrivileges);
        int wrong = 0;
        {
            TReplacement file(dir / "out.log");
            WriteText(file, "thrown away");
            const TNames names = NamesIn(dir.Path);
            wrong += names.size() != 2 || !names.begin()->starts_with(".tavimor-");
            wrong += (ModeOf(dir / *names.begin()) & 0777) != 0600;
        }
        wrong += NamesIn(dir.Path) != TNames{"out.log"} || ReadBytes(dir / "out.log") != "old";
        TReplacement file(dir / "out.log");
        WriteText(file, "new");
        wrong += !file.Commit();
        wrong += NamesIn(dir.Path) != TNames{"out.log"} || ReadBytes(dir / "out.log") != "new";
        ::_exit(wrong);
    }
    ::umask(umask);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == CannotDropPrivileges)
        GTEST_SKIP() << "cannot hide /proc here (needs root)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A hidden file that a killed run left is removed by the next replacement
// in its folder; one that a live process holds locked is not, nor is
// anything else; and once its lock is given up, the next replacement after
// a change to the folder removes it too.
TEST(ReplacementOnPosix, RemovesWhatKilledRunsLeftBehind) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    const std::string abandoned = dir.File(".tavimor-0123456789ab.tmp", "a killed run's log");
    const std::string held = dir.File(".tavimor-abcdef012345.tmp", "a live run's log");
    dir.File(".tavimor-notours.tmp", "someone else's");
    dir.File(".tavimor-ABCDEF012345.tmp", "not a name this program gives");
    dir.File("notes.tmp", "the user's");
    const int lock = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const TNames others{".tavimor-notours.tmp", ".tavimor-ABCDEF012345.tmp", "notes.tmp", "out.log"};

    TReplacement first(dir / "out.log");
    WriteText(first, "first");
    EXPECT_TRUE(first.Commit());
    TNames expected = others;
    expected.insert(".tavimor-abcdef012345.tmp");
    EXPECT_EQ(NamesIn(dir.Path), expected);
    EXPECT_FALSE(Exists(abandoned));

    ::close(lock);
    // A change that is not this process's own, past the file system's
    // clock tick, so that the folder's time shows it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    dir.File("later.txt", "");
    TReplacement second(dir / "out.log");
    WriteText(second, "second");
    EXPECT_TRUE(second.Commit());
    expected = others;
    expected.insert("later.txt");
    EXPECT_EQ(NamesIn(dir.Path), expected);
    EXPECT_EQ(ReadBytes(dir / "out.log"), "second");
}

}  // namespace
