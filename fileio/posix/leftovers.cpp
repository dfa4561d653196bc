#include "leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>

#include "fileinfo.h"
#include "fileio-native.h"

namespace {

// The folder's id and last change, as the sweep remembers folders.
std::optional<TFileVersion> Seen(int Folder) {
    struct stat info {};
    if (::fstat(Folder, &info) != 0)
        return std::nullopt;
    return VersionOf(info);
}

TLeftoverFacts FactsOf(const struct stat& Info) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return {S_ISREG(Info.st_mode), Info.st_uid == ::geteuid(), static_cast<std::uint64_t>(Info.st_nlink),
            Nanoseconds(now) - Nanoseconds(Info.st_mtim)};
}

bool SameFile(const struct stat& A, const struct stat& B) { return IdOf(A) == IdOf(B); }

// Renames From to To in Folder unless To exists. Where the file system
// cannot refuse in the same step (RENAME_NOREPLACE is Linux's, and not
// every file system has it), To is looked up first: a random hidden name
// that exists is all but impossible, so the gap costs nothing in practice.
bool MoveWithoutReplacing(int Folder, const char* From, const char* To) {
    if (::renameat2(Folder, From, Folder, To, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat taken {};
    return ::fstatat(Folder, To, &taken, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
           ::renameat(Folder, From, Folder, To) == 0;
}

}  // namespace

TLock LockHidden(int Fd) {
    if (::flock(Fd, LOCK_EX | LOCK_NB) == 0)
        return TLock::Taken;
    return errno == EWOULDBLOCK || errno == EINTR ? TLock::Held : TLock::Unsupported;
}

std::uint64_t RandomBits() {
    static std::atomic<unsigned> counter{0};
    unsigned long long random = 0;
    // getrandom is Linux's; the clock and the process serve without it.
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        random = (static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ull) ^
                 static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(now.tv_sec) << 30) ^
                 ++counter;
    }
    return random;
}

bool RemoveIfLeftOver(int Folder, const char* Name) {
    struct stat named {};
    if (::fstatat(Folder, Name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !LooksLeftOver(Name, FactsOf(named)))
        return false;
    // Opened for writing where it may not be read: opening changes nothing
    // of a regular file, and only a regular file of the user's own gets
    // this far.
    int fd = ::openat(Folder, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fd = ::openat(Folder, Name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat held {};
    const bool leftover = ::fstat(fd, &held) == 0 && SameFile(held, named) && LooksLeftOver(Name, FactsOf(held)) &&
                          LockHidden(fd) != TLock::Held;
    bool removed = false;
    if (leftover) {
        const std::string aside = HiddenNameFrom(RandomBits());
        if (MoveWithoutReplacing(Folder, Name, aside.c_str())) {
            struct stat moved {};
            if (::fstatat(Folder, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(moved, held))
                removed = ::unlinkat(Folder, aside.c_str(), 0) == 0;
            else
                (void)MoveWithoutReplacing(Folder, aside.c_str(), Name);
        }
    }
    ::close(fd);
    return removed;
}

void RemoveLeftovers(int Folder, const std::optional<TFileVersion>& Now) {
    if (FolderUnchangedSinceSeen(Now))
        return;
    // A folder that may be entered but not listed keeps what it holds.
    const int listing = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    std::size_t seen = 0;
    while (const struct dirent* entry = ::readdir(entries)) {
        if (IsHiddenName(entry->d_name))
            RemoveIfLeftOver(Folder, entry->d_name);
        if (++seen == SweepBudget)
            break;
    }
    ::closedir(entries);
    NoteOwnChange(Folder);
}

namespace {

// The open folder whose own changes are still to be noted; -1: none. One,
// as the sweep remembers one folder.
std::atomic<int> ChangedFolder{-1};

}  // namespace

void NoteOwnChange(int Folder) { ChangedFolder.store(Folder, std::memory_order_relaxed); }

void NoteOwnChangesOnClose(int Folder) {
    int changed = Folder;
    if (ChangedFolder.compare_exchange_strong(changed, -1, std::memory_order_relaxed))
        NoteFolderSeen(Seen(Folder));
}
