// The file-system operations of a conversion on POSIX, as Linux offers
// them: the calls that only Linux has are gathered below and named for it.
#include "fileio.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include "carryover.h"
#include "fileinfo.h"
#include "filename.h"
#include "fileio-native.h"
#include "hiddenfiles.h"
#include "leftovers.h"

namespace {

std::error_code ErrnoError(int Number) { return {Number, std::system_category()}; }
std::error_code LastErrno() { return ErrnoError(errno); }

int Descriptor(std::intptr_t Handle) { return static_cast<int>(Handle); }

// ---- Linux's own calls -------------------------------------------------------
// Unnamed files (O_TMPFILE), naming one through AT_EMPTY_PATH or /proc,
// path-only descriptors (O_PATH) and getrandom are Linux's, not POSIX's.

// A folder opened only to be named, never read, so that one that may be
// entered but not listed still serves.
int LinuxOpenFolderPath(const char* Folder) { return ::open(Folder, O_PATH | O_DIRECTORY | O_CLOEXEC); }

// An unnamed file can only be given a name through /proc (or with a
// privilege that an ordinary user may lack); without /proc the content
// waits under a hidden name instead. Looking /proc up costs as much as the
// rest of a small log's conversion, so the answer is kept, for this
// process only: a child may see another /proc, so a fork forgets it
// (asking which process this is would cost a call per file too).
std::atomic<int> UnnamedFilesNameable{-1};  // -1: not asked in this process

bool LinuxCanNameUnnamedFiles() {
    static const bool forgottenInChild = ::pthread_atfork(nullptr, nullptr, [] {
                                             UnnamedFilesNameable.store(-1, std::memory_order_relaxed);
                                         }) == 0;
    int can = UnnamedFilesNameable.load(std::memory_order_relaxed);
    if (can < 0 || !forgottenInChild) {
        can = ::access("/proc/self/fd", X_OK) == 0 ? 1 : 0;
        UnnamedFilesNameable.store(can, std::memory_order_relaxed);
    }
    return can == 1;
}

// A file without a name in Folder, which vanishes with the process unless
// it is given one; -1 with errno set when it cannot be made.
int LinuxOpenUnnamed(int Folder, mode_t Mode) { return ::openat(Folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, Mode); }

// An unnamed file in Folder that only this process may read and write.
int LinuxOpenUnnamedScratch(const char* Folder) { return ::open(Folder, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }

// The errors with which a file system that has no unnamed files answers.
bool LinuxHasNoUnnamedFiles(int Number) { return Number == EOPNOTSUPP || Number == EISDIR || Number == EINVAL; }

// Gives the unnamed file Fd the name Name in Folder.
bool LinuxLinkUnnamed(int Fd, int Folder, const std::string& Name) {
    if (::linkat(Fd, "", Folder, Name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    const std::string self = "/proc/self/fd/" + std::to_string(Fd);
    return ::linkat(AT_FDCWD, self.c_str(), Folder, Name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// What the entry Name in Folder (a file, or "" for the folder itself) is,
// a link itself where it is one, as stat would tell (Info); and whether the
// file system keeps it from being removed or replaced whatever the
// permissions say: append-only or immutable (chattr +a, +i). A rename over
// such a file, or out of such a folder, fails only once the whole log has
// been converted, and a hidden file made in such a folder could never be
// removed again. statx tells both in one call, without opening anything,
// so a folder that may not be listed is asked too; a file system that
// does not say (FUSE) cannot be guarded against. False, with errno set,
// when the entry cannot be looked at.
bool LinuxLook(int Folder, const char* Name, struct stat& Info, bool& KeepsEntries) {
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | (*Name == '\0' ? AT_EMPTY_PATH : 0);
    if (::statx(Folder, Name, flags, STATX_BASIC_STATS, &info) != 0)
        return false;
    Info = {};
    Info.st_dev = makedev(info.stx_dev_major, info.stx_dev_minor);
    Info.st_ino = static_cast<ino_t>(info.stx_ino);
    Info.st_mode = info.stx_mode;
    Info.st_nlink = info.stx_nlink;
    Info.st_uid = info.stx_uid;
    Info.st_gid = info.stx_gid;
    Info.st_rdev = makedev(info.stx_rdev_major, info.stx_rdev_minor);
    Info.st_size = static_cast<off_t>(info.stx_size);
    Info.st_blksize = static_cast<blksize_t>(info.stx_blksize);
    Info.st_blocks = static_cast<blkcnt_t>(info.stx_blocks);
    Info.st_atim = {info.stx_atime.tv_sec, info.stx_atime.tv_nsec};
    Info.st_mtim = {info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec};
    Info.st_ctim = {info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec};
    KeepsEntries = (info.stx_attributes & info.stx_attributes_mask & (STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE)) != 0;
    return true;
}

// ---- POSIX -------------------------------------------------------------------

// What the open folder In is, as the first replacement in it found it:
// looked at once per opening of the folder (see TFolderState). A change of
// the folder's mode or marks made while it is held open is met by the
// kernel's own refusal at the commit instead, as one made during a single
// conversion always was. Fresh is set when the folder was looked at just
// now. False when it cannot be looked at.
bool LookAtFolder(const TFolder& In, bool& Fresh) {
    const TFolderState& state = In.Native();
    Fresh = !state.Looked;
    if (Fresh)
        state.Looked = LinuxLook(static_cast<int>(In.PlatformHandle()), "", state.Info, state.KeepsEntries);
    return state.Looked;
}

// Why the entry Name in Folder may not be replaced by this process, or no
// error. Told before anything is read or written, so that a file that
// cannot be replaced costs no conversion. Old receives what the entry is
// now. FolderKnown tells whether Folder, the folder as looked at, is known.
std::error_code WhyNotReplaceable(int Folder, const std::string& Name, bool& Exists, struct stat& Old, bool FolderKnown,
                                  const TFolderState& FolderLook) {
    const struct stat& folder = FolderLook.Info;
    const bool folderKept = FolderKnown && FolderLook.KeepsEntries;
    bool fileKept = false;
    Exists = LinuxLook(Folder, Name.c_str(), Old, fileKept);
    if (!Exists)
        return errno != ENOENT ? LastErrno() : folderKept ? ErrnoError(EPERM) : std::error_code();
    if (S_ISDIR(Old.st_mode))
        return ErrnoError(EISDIR);
    // A file the user may not write is not replaced either: taking its name
    // would defeat the protection the user gave it. A link is a name only;
    // what it points to is never written.
    if (!S_ISLNK(Old.st_mode) && ::faccessat(Folder, Name.c_str(), W_OK, AT_EACCESS) != 0)
        return LastErrno();
    // In a sticky folder (such as /tmp) only the owner of the entry or of
    // the folder may take its name away.
    if (FolderKnown && (folder.st_mode & S_ISVTX) != 0) {
        const uid_t user = ::geteuid();
        if (user != 0 && Old.st_uid != user && folder.st_uid != user)
            return ErrnoError(EPERM);
    }
    return folderKept || (fileKept && S_ISREG(Old.st_mode)) ? ErrnoError(EPERM) : std::error_code();
}

// Opening with O_NONBLOCK keeps a FIFO (or a device that would wait for a
// peer) from hanging the program. On the regular file that is all this
// opens, the flag changes nothing, so it stays.
std::intptr_t OpenRegularFile(int Folder, const char* Name, TFileId& Id, std::uint64_t& Links, std::uint64_t& Size) {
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
    Size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

// Gives the content a hidden name in Folder, noted for removal should the
// program be ended; Open makes the file under that name, or links it, and
// fails with EEXIST when the name is taken. A name of the target's own
// that a killed run left is taken back; after HiddenTries names the
// attempt ends, so that a folder that refuses every name is never filled.
// Held: the caller holds the ending signals already.
template <class TOpen>
bool NameHidden(int Folder, TReplacementState& State, std::error_code& Error, TOpen Open, bool Held = false) {
    for (unsigned attempt = 0; attempt < HiddenTries; ++attempt) {
        const std::string hidden = HiddenNameFor(State.Name, attempt, RandomBits);
        for (bool first : {true, false}) {
            {
                std::optional<THoldEndingSignals> hold;
                if (!Held)
                    hold.emplace();
                if (Open(hidden)) {
                    State.Hidden = hidden;
                    State.HiddenNote = NoteHidden(Folder, State.Hidden.c_str());
                    return true;
                }
            }
            if (errno != EEXIST) {
                Error = LastErrno();
                return false;
            }
            if (!first || !RemoveIfLeftOver(Folder, hidden.c_str()))
                break;
        }
    }
    Error = ErrnoError(EEXIST);
    return false;
}

// Gives up the lock on a hidden file once its name is gone.
void Unlock(TReplacementState& State) {
    if (State.Lock >= 0)
        ::close(std::exchange(State.Lock, -1));
}

}  // namespace

std::error_code NoFileError() { return ErrnoError(EBADF); }
std::error_code StalledWriteError() { return ErrnoError(EIO); }

// A descriptor given up for good: its close has nothing left to report.
void CloseNative(std::intptr_t Handle) { (void)::close(Descriptor(Handle)); }

// The changes that this process made in the folder are noted as its own
// once, as it closes, rather than after each of them.
void CloseFolder(std::intptr_t Handle) {
    NoteOwnChangesOnClose(Descriptor(Handle));
    CloseNative(Handle);
}

// ---- folder ----------------------------------------------------------------

std::intptr_t OpenFolder(const std::string& Path, TFolderState& /*State*/, std::error_code& Error) {
    const std::string folder = Path.substr(0, FileNameStart(Path));
    const int fd = LinuxOpenFolderPath(folder.empty() ? "." : folder.c_str());
    if (fd < 0)
        Error = LastErrno();
    return fd;
}

// ---- input -----------------------------------------------------------------

// A standard stream closed by whoever started the process has no
// descriptor: using its number would reach whatever file took it since.
std::intptr_t StandardHandle(bool Output) {
    const int fd = Output ? STDOUT_FILENO : STDIN_FILENO;
    return ::fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

// Seen only where SIGPIPE is ignored; otherwise the signal ends the
// process first.
bool IsBrokenPipe(const std::error_code& Error) { return Error == ErrnoError(EPIPE); }

std::intptr_t OpenInputIn(const TFolder& Folder, const std::string& Name, TFileId& Id, std::uint64_t& Links,
                          std::uint64_t& Size) {
    return OpenRegularFile(Descriptor(Folder.PlatformHandle()), Name.c_str(), Id, Links, Size);
}

std::ptrdiff_t ReadSome(std::intptr_t Handle, char* Buffer, std::size_t Size, std::error_code& Error) {
    for (;;) {
        const ssize_t got = ::read(Descriptor(Handle), Buffer, Size);
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            Error = LastErrno();
            return -1;
        }
    }
}

// ---- replacement -----------------------------------------------------------

// The content is written to an unnamed file in the target's folder
// (Linux's O_TMPFILE): a kill at any moment leaves nothing behind, since a
// file without a name vanishes with the process. Commit gives it the
// target's name when nothing had it yet; otherwise it names it with a
// hidden name and renames that over the target, which is atomic within a
// folder. Where the file system has no unnamed files, the content is
// written under the hidden name from the start. A hidden name is removed
// on every way out but SIGKILL, the ending signals included.
std::intptr_t BeginReplacement(const TFolder& In, const std::string& Name, TReplacementState& State,
                               std::optional<TFileVersion>& Replaced, std::error_code& Error) {
    const int folder = Descriptor(In.PlatformHandle());
    State.Name = Name;
    struct stat old {};
    bool replaces = false;
    bool keepsFile = false;
    // What the old file holds beyond its content is read before anything
    // is made: a file whose metadata would be lost is refused at no cost.
    // A run beside this one may put its own file in place between the look
    // and the read; the file that the name holds then is looked at anew.
    std::shared_ptr<TOldFile> oldFile;
    bool freshLook = false;
    const bool folderKnown = LookAtFolder(In, freshLook);
    for (int look = 0; look < 3; ++look) {
        if ((Error = WhyNotReplaceable(folder, Name, replaces, old, folderKnown, In.Native())))
            return -1;
        Replaced.reset();
        if (replaces)
            Replaced = VersionOf(old);
        keepsFile = replaces && S_ISREG(old.st_mode);
        if (!keepsFile)
            break;
        oldFile = std::make_shared<TOldFile>(folder, Name, old, Error);
        if (Error)
            return -1;
        if (!oldFile->HasMoved())
            break;
    }
    // A log that other runs keep replacing while this one looks: carrying
    // nothing over would lose what it holds, so it is left to them.
    if (oldFile && oldFile->HasMoved()) {
        Error = ErrnoError(EAGAIN);
        return -1;
    }
    // Swept when first looked at in this opening of the folder.
    if (freshLook)
        RemoveLeftovers(folder, folderKnown ? std::optional<TFileVersion>(VersionOf(In.Native().Info)) : std::nullopt);

    // The new file takes the place of the old one in every respect the user
    // set (see carryover.h). It is made open to the converting user alone,
    // so that its content is never open to more people than the old file's
    // was, and so that the user may give it the old file's attributes,
    // whatever the old owner's rights were. A new file gets 0666 less the
    // umask.
    const mode_t mode = keepsFile ? S_IRUSR | S_IWUSR : 0666;
    int fd = -1;
    if (LinuxCanNameUnnamedFiles()) {
        fd = LinuxOpenUnnamed(folder, mode);
        if (fd < 0 && !LinuxHasNoUnnamedFiles(errno)) {
            Error = LastErrno();
            return -1;
        }
        // Locked before anyone can see it, for the hidden name it may get;
        // where locks do not work, its age protects it.
        if (fd >= 0)
            (void)LockHidden(fd);
    }
    if (fd < 0 && !NameHidden(folder, State, Error, [&](const std::string& Hidden) {
            fd = ::openat(folder, Hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd < 0)
                return false;
            (void)LockHidden(fd);
            return true;
        }))
        return -1;
    State.Carried = std::move(oldFile);
    return fd;
}

std::size_t WriteSome(std::intptr_t Handle, const char* Bytes, std::size_t Count, std::error_code& Error) {
    for (;;) {
        const ssize_t put = ::write(Descriptor(Handle), Bytes, Count);
        if (put >= 0)
            return static_cast<std::size_t>(put);
        if (errno != EINTR) {
            Error = LastErrno();
            return 0;
        }
    }
}

std::error_code CutFileAt(std::intptr_t Handle, std::uint64_t Size) {
    // Writes go to the descriptor's own offset, which a cut leaves where it
    // was: it is set to the new end, so that nothing leaves a hole.
    if (::ftruncate(Descriptor(Handle), static_cast<off_t>(Size)) != 0)
        return LastErrno();
    return MoveFileOffset(Handle, Size);
}

std::error_code MoveFileOffset(std::intptr_t Handle, std::uint64_t Offset) {
    if (::lseek(Descriptor(Handle), static_cast<off_t>(Offset), SEEK_SET) < 0)
        return LastErrno();
    return {};
}

// ---- scratch file ----------------------------------------------------------

// In $TMPDIR as the user set it, or /tmp: a folder the user named and that
// is missing is an error, not a reason to fill /tmp instead. Where the file
// system has no unnamed files, a named file is made and its name removed
// at once, with the ending signals held back in between.
std::intptr_t OpenScratch(std::error_code& Error) {
    const char* set = ::getenv("TMPDIR");
    const std::string folder = set != nullptr && *set != '\0' ? set : "/tmp";
    int fd = LinuxOpenUnnamedScratch(folder.c_str());
    if (fd < 0 && LinuxHasNoUnnamedFiles(errno)) {
        std::string name = folder + "/.tavimor-XXXXXX";
        THoldEndingSignals hold;
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0 && ::unlink(name.c_str()) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            fd = -1;
        }
    }
    if (fd < 0)
        Error = LastErrno();
    return fd;
}

std::error_code CommitReplacement(std::intptr_t& Handle, std::intptr_t Folder, bool Replaces, TReplacementState& State,
                                  TFileVersion& Committed) {
    const int fd = Descriptor(Handle);
    const int folder = Descriptor(Folder);
    struct stat info {};
    const bool known = ::fstat(fd, &info) == 0;
    if (known)
        Committed = VersionOf(info);
    // The old file's owner, access and attributes are given once the
    // content is whole: the file is the converting user's alone until then,
    // and giving them changes neither its content nor its time of writing.
    // Where one that must be kept cannot be given, the old file stays.
    if (State.Carried) {
        if (!known)
            return LastErrno();
        if (const std::error_code carried = State.Carried->CarryTo(fd, info))
            return carried;
    }
    std::error_code error;
    if (State.Hidden.empty()) {
        // Where nothing had the name, the unnamed file can simply take it:
        // linking never replaces, so a file that appeared meanwhile is
        // replaced the usual way below. Unnamed files exist on local file
        // systems only, where closing reports nothing that the writes did
        // not.
        if (!Replaces && LinuxLinkUnnamed(fd, folder, State.Name)) {
            NoteOwnChange(folder);
            return {};
        }
        // Named and put in place under one hold of the signals. The file
        // has just been written, so no other run takes its hidden name for
        // a killed run's (see LooksLeftOver), and the descriptor, which
        // holds the lock, stays open until the file is in place: closing
        // reports nothing here, as above.
        THoldEndingSignals hold;
        if (!NameHidden(
                folder, State, error, [&](const std::string& Hidden) { return LinuxLinkUnnamed(fd, folder, Hidden); },
                true))
            return error;
        if (::renameat(folder, State.Hidden.c_str(), folder, State.Name.c_str()) != 0)
            return LastErrno();
        UnnoteHidden(std::exchange(State.HiddenNote, -1));
        State.Hidden.clear();
        NoteOwnChange(folder);
        return {};
    }
    // A failing close can be the first sign of a write that never reached
    // the disk (NFS, quotas): it must come before the old file is given up.
    // The hidden file stays locked through a second descriptor until it is
    // renamed, so that no other run takes it for a killed run's.
    State.Lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    Handle = -1;
    if (::close(fd) != 0)
        return LastErrno();
    THoldEndingSignals hold;
    // The hidden name must still lead to this run's file: where locks do not
    // work, nothing else guarantees that another run never took it away
    // and another made a file of that name meanwhile.
    struct stat named {};
    if (!known || ::fstatat(folder, State.Hidden.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        IdOf(named) != IdOf(info))
        return ErrnoError(ESTALE);
    if (::renameat(folder, State.Hidden.c_str(), folder, State.Name.c_str()) != 0)
        return LastErrno();
    UnnoteHidden(std::exchange(State.HiddenNote, -1));
    State.Hidden.clear();
    Unlock(State);
    NoteOwnChange(folder);
    return {};
}

void DiscardReplacement(std::intptr_t Folder, TReplacementState& State) {
    if (State.Hidden.empty())
        return;
    THoldEndingSignals hold;
    ::unlinkat(Descriptor(Folder), State.Hidden.c_str(), 0);
    UnnoteHidden(std::exchange(State.HiddenNote, -1));
    State.Hidden.clear();
    Unlock(State);
    NoteOwnChange(Descriptor(Folder));
}
