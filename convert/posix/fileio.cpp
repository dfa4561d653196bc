// The file-system operations of a conversion on POSIX (Linux).
#include "fileio.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "filename.h"
#include "hiddenfiles.h"

namespace {

int Descriptor(std::intptr_t Handle) { return static_cast<int>(Handle); }

void CloseHandle(std::intptr_t& Handle, std::intptr_t Closed) {
    if (Handle != Closed) {
        ::close(Descriptor(Handle));
        Handle = Closed;
    }
}

TFileId IdOf(const struct stat& Info) {
    return {static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino)};
}

TFileVersion VersionOf(const struct stat& Info) {
    return {IdOf(Info), static_cast<std::int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec,
            static_cast<std::uint64_t>(Info.st_size)};
}

// The file name that follows the folder part of Path.
std::string NameOf(const std::string& Path) { return Path.substr(FileNameStart(Path)); }

// A hidden name that nothing else is likely to use. It never ends in
// ".txt", so a drop of the folder never takes it for a log, and it is
// short, so it fits wherever the log's own name fits.
std::string HiddenName() {
    static unsigned counter = 0;
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        random = (static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ull) ^
                 static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(now.tv_sec) << 30) ^
                 ++counter;
    }
    char name[40];
    std::snprintf(name, sizeof name, ".tavimor-%012llx.tmp", random & 0xFFFFFFFFFFFFull);
    return name;
}

// Why the entry Name in Folder may not be replaced by this process, or 0.
// Told before anything is read or written, so that a file that cannot be
// replaced costs no conversion. Old receives what the entry is now.
int WhyNotReplaceable(int Folder, const std::string& Name, bool& Exists, struct stat& Old) {
    Exists = ::fstatat(Folder, Name.c_str(), &Old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!Exists)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(Old.st_mode))
        return EISDIR;
    // A file the user may not write is not replaced either: taking its name
    // would defeat the protection the user gave it. A link is a name only;
    // what it points to is never written.
    if (!S_ISLNK(Old.st_mode) && ::faccessat(Folder, Name.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    // In a sticky folder (such as /tmp) only the owner of the entry or of
    // the folder may take its name away.
    const uid_t user = ::geteuid();
    if (user != 0 && Old.st_uid != user) {
        struct stat folder {};
        if (::fstat(Folder, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != user)
            return EPERM;
    }
    return 0;
}

// An unnamed file can only be given a name through /proc (or with a
// privilege that an ordinary user may lack); without /proc the content
// waits under a hidden name instead. Looking /proc up costs as much as the
// rest of a small log's conversion, so the answer is kept, for this
// process only: a child may see another /proc.
bool CanNameUnnamedFiles() {
    static pid_t askedBy = 0;
    static bool can = false;
    if (const pid_t self = ::getpid(); self != askedBy) {
        can = ::access("/proc/self/fd", X_OK) == 0;
        askedBy = self;
    }
    return can;
}

bool OpenNeedsHiddenName(int Error) { return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL; }

// Gives the unnamed file Fd the name Name in Folder.
bool LinkUnnamed(int Fd, int Folder, const std::string& Name) {
    if (::linkat(Fd, "", Folder, Name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(Fd);
    return ::linkat(AT_FDCWD, self.c_str(), Folder, Name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Opening with O_NONBLOCK keeps a FIFO (or a device that would wait for a
// peer) from hanging the program. On the regular file that is all this
// opens, the flag changes nothing, so it stays.
int OpenRegularFile(int Folder, const char* Name, TFileId& Id, std::uint64_t& Links) {
    int fd = ::openat(Folder, Name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    Id = IdOf(info);
    Links = static_cast<std::uint64_t>(info.st_nlink);
    return fd;
}

}  // namespace

// ---- folder ----------------------------------------------------------------

// O_PATH: the folder is only named, never read, so a folder that may be
// entered but not listed still serves.
TFolder::TFolder(const std::string& Path) {
    std::string folder = Path.substr(0, FileNameStart(Path));
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        OpenError = errno;
    else
        Handle = fd;
}

TFolder::TFolder(TFolder&& Other) noexcept
    : Handle(std::exchange(Other.Handle, Closed)), OpenError(std::exchange(Other.OpenError, 0)) {}

TFolder& TFolder::operator=(TFolder&& Other) noexcept {
    if (this != &Other) {
        CloseHandle(Handle, Closed);
        Handle = std::exchange(Other.Handle, Closed);
        OpenError = std::exchange(Other.OpenError, 0);
    }
    return *this;
}

TFolder::~TFolder() { CloseHandle(Handle, Closed); }

// ---- input -----------------------------------------------------------------

TInputFile::TInputFile(const std::string& Path) {
    const int fd = OpenRegularFile(AT_FDCWD, Path.c_str(), FileId, Links);
    Handle = fd < 0 ? Closed : fd;
}

TInputFile::TInputFile(const TFolder& Folder, const std::string& Name) {
    if (!Folder.IsOpen())
        return;
    const int fd = OpenRegularFile(Descriptor(Folder.PlatformHandle()), Name.c_str(), FileId, Links);
    Handle = fd < 0 ? Closed : fd;
}

TInputFile TInputFile::Adopt(std::intptr_t AHandle) {
    TInputFile file;
    file.Handle = AHandle < 0 ? Closed : AHandle;
    struct stat info {};
    if (file.Handle != Closed && ::fstat(Descriptor(file.Handle), &info) == 0) {
        file.FileId = IdOf(info);
        file.Links = static_cast<std::uint64_t>(info.st_nlink);
    }
    return file;
}

void TInputFile::Close() { CloseHandle(Handle, Closed); }

std::ptrdiff_t TInputFile::Read(char* Buffer, std::size_t Size, int& Error) {
    if (Handle == Closed) {
        Error = EBADF;
        return -1;
    }
    for (;;) {
        ssize_t got = ::read(Descriptor(Handle), Buffer, Size);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            Error = errno;
            return -1;
        }
    }
}

// ---- replacement -----------------------------------------------------------

// The content is written to an unnamed file in the target's folder
// (O_TMPFILE): a kill at any moment leaves nothing behind, since a file
// without a name vanishes with the process. Commit gives it the target's
// name when nothing had it yet; otherwise it names it with a hidden name
// and renames that over the target, which is atomic within a folder. Where
// the file system has no unnamed files, the content is written under the
// hidden name from the start. A hidden name is removed on every way out
// but SIGKILL, the ending signals included.
// Nothing is synced to the disk: a crash of the program, not of the
// machine, is what this guards against, and speed matters.
TReplacement::TReplacement() : Error(EBADF) {}

TReplacement::TReplacement(const std::string& Path) : OwnFolder(Path), Error(0), Name(NameOf(Path)) {
    Folder = OwnFolder.PlatformHandle();
    Error = OwnFolder.Error();
    if (Error == 0)
        Begin();
}

TReplacement::TReplacement(const TFolder& AFolder, const std::string& AName)
    : Folder(AFolder.PlatformHandle()), Error(AFolder.IsOpen() ? 0 : AFolder.Error()), Name(AName) {
    if (Error == 0)
        Begin();
}

void TReplacement::Begin() {
    const int folder = Descriptor(Folder);
    struct stat old {};
    bool replaces = false;
    if ((Error = WhyNotReplaceable(folder, Name, replaces, old)) != 0)
        return;
    if (replaces)
        ReplacedVersion = VersionOf(old);

    // The new file takes the place of the old one in every respect the user
    // set: its permission bits and, where that may be given away, its owner.
    // It is created with the old bits, so that its content is never open to
    // more people than the old file's was. A new file gets 0666 less the
    // umask.
    const bool keepsMode = replaces && S_ISREG(old.st_mode);
    const mode_t mode = keepsMode ? (old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO)) : 0666;
    int fd = -1;
    if (CanNameUnnamedFiles()) {
        fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd < 0 && !OpenNeedsHiddenName(errno)) {
            Error = errno;
            return;
        }
    }
    while (fd < 0) {
        const std::string hidden = HiddenName();
        THoldEndingSignals hold;
        fd = ::openat(folder, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            Hidden = hidden;
            HiddenNote = NoteHidden(folder, Hidden.c_str());
        } else if (errno != EEXIST) {
            Error = errno;
            return;
        }
    }
    Handle = fd;
    if (keepsMode) {
        // Only root may give a file away; anyone else's new file stays
        // their own, which is no fault.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
        }
        // Undoes what the umask took away.
        (void)::fchmod(fd, mode);
    }
}

TReplacement::TReplacement(TReplacement&& Other) noexcept : Error(EBADF) { *this = std::move(Other); }

TReplacement& TReplacement::operator=(TReplacement&& Other) noexcept {
    if (this != &Other) {
        Discard();
        const bool ownsFolder = Other.OwnFolder.IsOpen();
        Handle = std::exchange(Other.Handle, Closed);
        OwnFolder = std::move(Other.OwnFolder);
        Folder = ownsFolder ? OwnFolder.PlatformHandle() : std::exchange(Other.Folder, Closed);
        Other.Folder = Closed;
        Error = std::exchange(Other.Error, EBADF);
        ReplacedVersion = Other.ReplacedVersion;
        CommittedVersion = Other.CommittedVersion;
        Name = std::move(Other.Name);
        Hidden = std::exchange(Other.Hidden, {});
        HiddenNote = std::exchange(Other.HiddenNote, -1);
    }
    return *this;
}

TReplacement::~TReplacement() { Discard(); }

void TReplacement::Write(const char* Bytes, std::size_t Count) {
    while (Count > 0 && Error == 0) {
        ssize_t put = ::write(Descriptor(Handle), Bytes, Count);
        if (put < 0) {
            if (errno != EINTR)
                Error = errno;
            continue;
        }
        // A file system that takes nothing and names no error would keep
        // this loop going for ever.
        if (put == 0) {
            Error = EIO;
            break;
        }
        Bytes += put;
        Count -= static_cast<std::size_t>(put);
    }
}

bool TReplacement::Commit() {
    if (Error != 0 || Handle == Closed) {
        if (Error == 0)
            Error = EBADF;
        Discard();
        return false;
    }
    const int fd = Descriptor(Handle);
    const int folder = Descriptor(Folder);
    struct stat info {};
    if (::fstat(fd, &info) == 0)
        CommittedVersion = VersionOf(info);
    if (Hidden.empty()) {
        // Where nothing had the name, the unnamed file can simply take it:
        // linking never replaces, so a file that appeared meanwhile is
        // replaced the usual way below. Unnamed files exist on local file
        // systems only, where closing reports nothing that the writes did
        // not.
        if (!ReplacedVersion && LinkUnnamed(fd, folder, Name)) {
            Discard();
            return true;
        }
        for (;;) {
            const std::string hidden = HiddenName();
            THoldEndingSignals hold;
            if (LinkUnnamed(fd, folder, hidden)) {
                Hidden = hidden;
                HiddenNote = NoteHidden(folder, Hidden.c_str());
                break;
            }
            if (errno != EEXIST) {
                Error = errno;
                Discard();
                return false;
            }
        }
    }
    // A failing close can be the first sign of a write that never reached
    // the disk (NFS, quotas): it must come before the old file is given up.
    Handle = Closed;
    if (::close(fd) != 0) {
        Error = errno;
        Discard();
        return false;
    }
    {
        THoldEndingSignals hold;
        if (::renameat(folder, Hidden.c_str(), folder, Name.c_str()) != 0) {
            Error = errno;
            Discard();
            return false;
        }
        UnnoteHidden(std::exchange(HiddenNote, -1));
        Hidden.clear();
    }
    Discard();
    return true;
}

void TReplacement::Discard() {
    CloseHandle(Handle, Closed);
    if (!Hidden.empty()) {
        THoldEndingSignals hold;
        ::unlinkat(Descriptor(Folder), Hidden.c_str(), 0);
        UnnoteHidden(std::exchange(HiddenNote, -1));
        Hidden.clear();
    }
    // A folder of its own is closed with the replacement; one it was given
    // belongs to the caller.
    Folder = Closed;
    OwnFolder = TFolder();
}
