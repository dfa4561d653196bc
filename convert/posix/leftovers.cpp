#include "leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

#include "fileio-native.h"

namespace {

// The folder this process looked at last and how it was then. One is
// enough: a drop converts folder after folder.
struct TLastSeen {
    bool Known = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    struct timespec Changed {};
};
std::mutex LastSeenLock;
TLastSeen LastSeen;

TLastSeen Seen(int Folder) {
    struct stat info {};
    if (::fstat(Folder, &info) != 0)
        return {};
    return {true, info.st_dev, info.st_ino, info.st_mtim};
}

bool SameAsBefore(const TLastSeen& Now) {
    return Now.Known && LastSeen.Known && Now.Device == LastSeen.Device && Now.Inode == LastSeen.Inode &&
           Now.Changed.tv_sec == LastSeen.Changed.tv_sec && Now.Changed.tv_nsec == LastSeen.Changed.tv_nsec;
}

// Removes the hidden file Name of Folder if no process holds its lock. It
// is opened for writing where it may not be read: opening changes nothing.
void RemoveIfAbandoned(int Folder, const char* Name) {
    int fd = ::openat(Folder, Name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        fd = ::openat(Folder, Name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held {};
    struct stat named {};
    // The name still leads to the file whose lock was taken: a file that
    // was renamed into place meanwhile is never removed in its stead.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && LockHidden(fd) &&
        ::fstatat(Folder, Name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        ::unlinkat(Folder, Name, 0);
    ::close(fd);
}

}  // namespace

bool LockHidden(int Fd) { return ::flock(Fd, LOCK_EX | LOCK_NB) == 0; }

void RemoveLeftovers(int Folder) {
    const TLastSeen now = Seen(Folder);
    {
        const std::lock_guard<std::mutex> guard(LastSeenLock);
        if (SameAsBefore(now))
            return;
    }
    // A folder that may be entered but not listed keeps what it holds.
    const int listing = ::openat(Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    while (const struct dirent* entry = ::readdir(entries))
        if (IsHiddenName(entry->d_name))
            RemoveIfAbandoned(Folder, entry->d_name);
    ::closedir(entries);
    NoteOwnChange(Folder);
}

void NoteOwnChange(int Folder) {
    const TLastSeen now = Seen(Folder);
    const std::lock_guard<std::mutex> guard(LastSeenLock);
    LastSeen = now;
}
