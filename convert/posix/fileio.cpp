// The file-system operations of a conversion on POSIX (Linux).
#include "fileio.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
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

// The folder of Path, to open: what comes before its file name, or "."
// for a bare name.
std::string FolderOf(const std::string& Path) {
    std::string folder = Path.substr(0, FileNameStart(Path));
    return folder.empty() ? "." : folder;
}

// A hidden name that nothing else is likely to use. It never ends in
// ".txt", so a drop of the folder never takes it for a log, and it is
// short, so it fits wherever the log's own name fits.
std::string HiddenName() {
    static unsigned counter = 0;
    unsigned long long random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random)
        random = (static_cast<unsigned long long>(::getpid()) << 32) ^ ++counter;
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

}  // namespace

// ---- input -----------------------------------------------------------------

// Opening with O_NONBLOCK keeps a FIFO (or a device that would wait for a
// peer) from hanging the program. On the regular file that is all this
// opens, the flag changes nothing, so it stays.
TInputFile::TInputFile(const std::string& Path) {
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
    Handle = fd;
    FileId = IdOf(info);
    Links = static_cast<std::uint64_t>(info.st_nlink);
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

TInputFile::TInputFile(TInputFile&& Other) noexcept
    : Handle(std::exchange(Other.Handle, Closed)), FileId(Other.FileId), Links(Other.Links) {}

TInputFile& TInputFile::operator=(TInputFile&& Other) noexcept {
    if (this != &Other) {
        Close();
        Handle = std::exchange(Other.Handle, Closed);
        FileId = Other.FileId;
        Links = Other.Links;
    }
    return *this;
}

TInputFile::~TInputFile() { Close(); }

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

TReplacement::TReplacement(const std::string& Path) : Error(0), Name(Path.substr(FileNameStart(Path))) {
    const int folder = ::open(FolderOf(Path).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        Error = errno;
        return;
    }
    Folder = folder;
    struct stat old {};
    bool replaces = false;
    if ((Error = WhyNotReplaceable(folder, Name, replaces, old)) != 0)
        return;
    if (replaces)
        ReplacedId = IdOf(old);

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
        Hidden = HiddenName();
        HiddenNote = NoteHidden(folder, Hidden.c_str());
        fd = ::openat(folder, Hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0) {
            const int error = errno;
            UnnoteHidden(std::exchange(HiddenNote, -1));
            Hidden.clear();
            if (error != EEXIST) {
                Error = error;
                return;
            }
        }
    }
    Handle = fd;
    if (keepsMode) {
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(fd, old.st_uid, old.st_gid);
        // Undoes what the umask took away.
        (void)::fchmod(fd, mode);
    }
}

TReplacement::TReplacement(TReplacement&& Other) noexcept : Error(EBADF) { *this = std::move(Other); }

TReplacement& TReplacement::operator=(TReplacement&& Other) noexcept {
    if (this != &Other) {
        Discard();
        Handle = std::exchange(Other.Handle, Closed);
        Folder = std::exchange(Other.Folder, Closed);
        Error = std::exchange(Other.Error, EBADF);
        FileId = Other.FileId;
        ReplacedId = Other.ReplacedId;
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
        FileId = IdOf(info);
    if (Hidden.empty()) {
        // Where nothing had the name, the unnamed file can simply take it:
        // linking never replaces, so a file that appeared meanwhile is
        // replaced the usual way below. Unnamed files exist on local file
        // systems only, where closing reports nothing that the writes did
        // not.
        if (!ReplacedId && LinkUnnamed(fd, folder, Name)) {
            Discard();
            return true;
        }
        for (;;) {
            Hidden = HiddenName();
            HiddenNote = NoteHidden(folder, Hidden.c_str());
            if (LinkUnnamed(fd, folder, Hidden))
                break;
            const int error = errno;
            UnnoteHidden(std::exchange(HiddenNote, -1));
            Hidden.clear();
            if (error != EEXIST) {
                Error = error;
                Discard();
                return false;
            }
        }
    }
    // A failing close can be the first sign of a write that never reached
    // the disk (NFS, quotas): it must come before the old file is given up.
    Handle = Closed;
    if (::close(fd) != 0 || ::renameat(folder, Hidden.c_str(), folder, Name.c_str()) != 0) {
        Error = errno;
        Discard();
        return false;
    }
    UnnoteHidden(std::exchange(HiddenNote, -1));
    Hidden.clear();
    Discard();
    return true;
}

void TReplacement::Discard() {
    CloseHandle(Handle, Closed);
    if (!Hidden.empty()) {
        ::unlinkat(Descriptor(Folder), Hidden.c_str(), 0);
        UnnoteHidden(std::exchange(HiddenNote, -1));
        Hidden.clear();
    }
    CloseHandle(Folder, Closed);
}
