// The file-system operations of a conversion on Windows, on the wide (W)
// calls. Paths arrive as UTF-8 and go to the system in the "\\?\" form, so
// no length limit and no code page applies.
#include "fileio.h"

#include <windows.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "filename.h"
#include "widepath.h"

namespace {

HANDLE AsHandle(std::intptr_t Handle) { return reinterpret_cast<HANDLE>(Handle); }
std::intptr_t AsInt(HANDLE Handle) { return reinterpret_cast<std::intptr_t>(Handle); }

// INVALID_HANDLE_VALUE is -1, the value every class here uses for "closed".
void CloseIfOpen(std::intptr_t& Handle, std::intptr_t Closed) {
    if (Handle != Closed) {
        ::CloseHandle(AsHandle(Handle));
        Handle = Closed;
    }
}

int SystemError() {
    const DWORD error = ::GetLastError();
    return error == 0 ? static_cast<int>(ERROR_GEN_FAILURE) : static_cast<int>(error);
}

// FILETIME counts 100 ns steps since 1601; only differences matter here.
std::int64_t Nanoseconds(FILETIME Time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime) *
           100;
}

TFileId IdOf(const BY_HANDLE_FILE_INFORMATION& Info) {
    return {Info.dwVolumeSerialNumber,
            (static_cast<std::uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
}

TFileVersion VersionOf(const BY_HANDLE_FILE_INFORMATION& Info) {
    return {IdOf(Info), Nanoseconds(Info.ftLastWriteTime),
            (static_cast<std::uint64_t>(Info.nFileSizeHigh) << 32) | Info.nFileSizeLow};
}

// What every other program may go on doing with a file while it is open
// here: the game may still be writing its log, a viewer reading it, and
// either may rename or remove it.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens an existing disk file for reading. A folder, a pipe, a device, and a
// name that an ordinary path would turn into a device, are not opened:
// CON.txt or COM1.txt could wait for a console or a serial line forever.
HANDLE OpenDiskFile(const std::wstring& Path, TFileId& Id, std::uint64_t& Links) {
    if (Path.empty())
        return INVALID_HANDLE_VALUE;
    const std::size_t nameStart = Path.find_last_of(L"\\/");
    if (IsDeviceName(nameStart == std::wstring::npos ? Path : Path.substr(nameStart + 1))) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all.
    HANDLE file = ::CreateFileW(Path.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(file);
        ::SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    Id = IdOf(info);
    Links = info.nNumberOfLinks;
    return file;
}

// A hidden name that nothing else is likely to use. It never ends in
// ".txt", so a drop of the folder never takes it for a log.
std::wstring HiddenName() {
    static unsigned counter = 0;
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    FILETIME time{};
    ::GetSystemTimeAsFileTime(&time);
    const unsigned long long random =
        (static_cast<unsigned long long>(::GetCurrentProcessId()) * 0x9E3779B97F4A7C15ull) ^
        static_cast<unsigned long long>(now.QuadPart) ^ (static_cast<unsigned long long>(time.dwLowDateTime) << 20) ^
        (static_cast<unsigned long long>(++counter) * 0xBF58476D1CE4E5B9ull);
    wchar_t name[40];
    std::swprintf(name, 40, L".tavimor-%012llx.tmp", random & 0xFFFFFFFFFFFFull);
    return name;
}

// The path that leads to the open File with every link resolved, or
// empty when the file system cannot tell.
std::wstring FinalPathOf(HANDLE File) {
    constexpr DWORD Flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(File, path.data(), static_cast<DWORD>(path.size()), Flags);
    if (length >= path.size()) {
        path.resize(length);
        length = ::GetFinalPathNameByHandleW(File, path.data(), static_cast<DWORD>(path.size()), Flags);
    }
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    return path;
}

// The full path of Name in the open Folder, in UTF-8.
std::string PathIn(const TFolder& Folder, const std::string& Name) {
    const std::string& folder = Folder.FullPath();
    return folder.empty() || folder.back() == '\\' ? folder + Name : folder + "\\" + Name;
}

bool MarkForDeletion(HANDLE File, bool Delete) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = Delete ? TRUE : FALSE;
    return ::SetFileInformationByHandle(File, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Renames the open File to Target, replacing whatever has that name. The
// full path is given: Wine refuses a name relative to a folder handle.
bool RenameOver(HANDLE File, const std::wstring& Target) {
    const std::size_t size = sizeof(FILE_RENAME_INFO) + Target.size() * sizeof(wchar_t);
    // Words, so that the handle inside is aligned as it must be.
    std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(Target.size() * sizeof(wchar_t));
    Target.copy(rename->FileName, Target.size());
    return ::SetFileInformationByHandle(File, FileRenameInfo, rename, static_cast<DWORD>(size)) != 0;
}

// The attributes a person may have given the old file and that the new one
// keeps; read-only never gets this far, and the new file's own hidden and
// temporary marks go.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

// ---- folder ----------------------------------------------------------------

// The folder is opened for traversal only, so that one that may be entered
// but not listed still serves, and without FILE_SHARE_DELETE: as long as it
// is open, nobody can rename or remove it, so its path keeps leading to it.
// Traversal access counts in the sharing check, where attribute access
// alone would not. A folder that another program holds open for deletion
// (in the midst of renaming it, say) cannot be held so; it is then used
// as it is, like any path.
TFolder::TFolder(const std::string& Path) {
    const std::size_t nameStart = FileNameStart(Path);
    std::wstring folder = LongPath(nameStart == 0 ? std::string(".") : Path.substr(0, nameStart));
    if (folder.empty()) {
        OpenError = SystemError();
        return;
    }
    constexpr DWORD Access = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    HANDLE handle = ::CreateFileW(folder.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION)
        handle = ::CreateFileW(folder.c_str(), Access, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        OpenError = SystemError();
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(handle);
        OpenError = ERROR_DIRECTORY;
        return;
    }
    // Links and junctions on the way are resolved once, now: swapping one
    // of them later cannot send the output elsewhere. Some file systems
    // cannot tell; the path as given then serves.
    const std::wstring final = FinalPathOf(handle);
    if (!ToUtf8(final.empty() ? folder : final, Location)) {
        ::CloseHandle(handle);
        OpenError = SystemError();
        return;
    }
    Handle = AsInt(handle);
}

TFolder::TFolder(TFolder&& Other) noexcept
    : Handle(std::exchange(Other.Handle, Closed)), OpenError(std::exchange(Other.OpenError, 0)),
      Location(std::move(Other.Location)) {}

TFolder& TFolder::operator=(TFolder&& Other) noexcept {
    if (this != &Other) {
        CloseIfOpen(Handle, Closed);
        Handle = std::exchange(Other.Handle, Closed);
        OpenError = std::exchange(Other.OpenError, 0);
        Location = std::move(Other.Location);
    }
    return *this;
}

TFolder::~TFolder() { CloseIfOpen(Handle, Closed); }

// ---- input -----------------------------------------------------------------

TInputFile::TInputFile(const std::string& Path) { Handle = AsInt(OpenDiskFile(LongPath(Path), FileId, Links)); }

TInputFile::TInputFile(const TFolder& Folder, const std::string& Name) {
    std::wstring path;
    if (Folder.IsOpen() && !Name.empty() && ToWide(PathIn(Folder, Name), path))
        Handle = AsInt(OpenDiskFile(path, FileId, Links));
}

TInputFile TInputFile::Adopt(std::intptr_t AHandle) {
    TInputFile file;
    file.Handle = AHandle;
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.Handle != Closed && ::GetFileInformationByHandle(AsHandle(file.Handle), &info)) {
        file.FileId = IdOf(info);
        file.Links = info.nNumberOfLinks;
    }
    return file;
}

void TInputFile::Close() { CloseIfOpen(Handle, Closed); }

std::ptrdiff_t TInputFile::Read(char* Buffer, std::size_t Size, int& Error) {
    if (Handle == Closed) {
        Error = ERROR_INVALID_HANDLE;
        return -1;
    }
    DWORD got = 0;
    const DWORD want = Size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(Size);
    if (::ReadFile(AsHandle(Handle), Buffer, want, &got, nullptr))
        return static_cast<std::ptrdiff_t>(got);
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
        return 0;
    Error = error == 0 ? static_cast<int>(ERROR_READ_FAULT) : static_cast<int>(error);
    return -1;
}

// ---- replacement -----------------------------------------------------------

// The content is written to a hidden file in the target's folder that is
// marked for deletion from the moment it exists: should the program be
// killed, the system deletes it as it closes the handle, and the old file
// stays. Commit takes the mark away and renames the open file over the
// target, which replaces the name (a link included) in one step. Only a
// kill in the moment between the two leaves the hidden file behind.
// (FILE_FLAG_DELETE_ON_CLOSE would be simpler, but Wine cannot take it back.)
// Nothing is flushed to the disk: a crash of the program, not of the
// machine, is what this guards against.
TReplacement::TReplacement() : Error(ERROR_INVALID_HANDLE) {}

// Name holds the full path of the target: the wide calls take paths, and
// the folder stays open, and so where it is, as long as the replacement
// lives.
TReplacement::TReplacement(const std::string& Path) : OwnFolder(Path), Error(0) {
    Folder = OwnFolder.PlatformHandle();
    Error = OwnFolder.Error();
    if (Error == 0) {
        Name = PathIn(OwnFolder, Path.substr(FileNameStart(Path)));
        Begin();
    }
}

TReplacement::TReplacement(const TFolder& AFolder, const std::string& AName)
    : Folder(AFolder.PlatformHandle()), Error(AFolder.IsOpen() ? 0 : AFolder.Error()) {
    if (Error == 0) {
        Name = PathIn(AFolder, AName);
        Begin();
    }
}

void TReplacement::Begin() {
    if (Name.empty() || Name.back() == '\\') {
        Error = ERROR_INVALID_NAME;
        return;
    }
    std::wstring target;
    if (!ToWide(Name, target)) {
        Error = SystemError();
        return;
    }
    // What the name holds now, itself and not what a link leads to. A file
    // the user may not write (read-only) is not replaced: taking its name
    // would defeat the protection the user gave it. A link is a name only,
    // and what it points to is never written.
    DWORD oldAttributes = 0;
    HANDLE old = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (old != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(old, &info) != 0;
        const DWORD error = ::GetLastError();
        ::CloseHandle(old);
        if (!known) {
            Error = static_cast<int>(error);
            return;
        }
        oldAttributes = info.dwFileAttributes;
        if ((oldAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            Error = ERROR_ACCESS_DENIED;  // what renaming over a folder would give
            return;
        }
        const bool link = (oldAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!link && (oldAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
            Error = ERROR_ACCESS_DENIED;
            return;
        }
        ReplacedVersion = VersionOf(info);
        if (link)
            oldAttributes = 0;
    } else if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        Error = static_cast<int>(error);
        return;
    }
    Attributes = FILE_ATTRIBUTE_ARCHIVE | (oldAttributes & KeptAttributes);

    const std::size_t nameStart = target.find_last_of(L'\\');
    const std::wstring folder = target.substr(0, nameStart);
    for (;;) {
        const std::wstring hidden = LongPathIn(folder, HiddenName());
        HANDLE file = ::CreateFileW(hidden.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            Error = static_cast<int>(error);
            return;
        }
        if (!MarkForDeletion(file, true)) {
            Error = SystemError();
            ::CloseHandle(file);
            ::DeleteFileW(hidden.c_str());
            return;
        }
        Handle = AsInt(file);
        ToUtf8(hidden, Hidden);
        return;
    }
}

TReplacement::TReplacement(TReplacement&& Other) noexcept : Error(ERROR_INVALID_HANDLE) { *this = std::move(Other); }

TReplacement& TReplacement::operator=(TReplacement&& Other) noexcept {
    if (this != &Other) {
        Discard();
        const bool ownsFolder = Other.OwnFolder.IsOpen();
        Handle = std::exchange(Other.Handle, Closed);
        OwnFolder = std::move(Other.OwnFolder);
        Folder = ownsFolder ? OwnFolder.PlatformHandle() : std::exchange(Other.Folder, Closed);
        Other.Folder = Closed;
        Error = std::exchange(Other.Error, static_cast<int>(ERROR_INVALID_HANDLE));
        ReplacedVersion = Other.ReplacedVersion;
        CommittedVersion = Other.CommittedVersion;
        Name = std::move(Other.Name);
        Hidden = std::exchange(Other.Hidden, {});
        Attributes = Other.Attributes;
    }
    return *this;
}

TReplacement::~TReplacement() { Discard(); }

void TReplacement::Write(const char* Bytes, std::size_t Count) {
    while (Count > 0 && Error == 0) {
        const DWORD want = Count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(Count);
        DWORD put = 0;
        if (!::WriteFile(AsHandle(Handle), Bytes, want, &put, nullptr)) {
            Error = SystemError();
            break;
        }
        // A file system that takes nothing and names no error would keep
        // this loop going for ever.
        if (put == 0) {
            Error = ERROR_WRITE_FAULT;
            break;
        }
        Bytes += put;
        Count -= put;
    }
}

bool TReplacement::Commit() {
    if (Error != 0 || Handle == Closed) {
        if (Error == 0)
            Error = ERROR_INVALID_HANDLE;
        Discard();
        return false;
    }
    HANDLE file = AsHandle(Handle);
    std::wstring target;
    ToWide(Name, target);
    // The time of the last write is set here, once: the system would
    // otherwise set it again when the handle closes, and the version
    // recorded for this drop would no longer match the file.
    FILE_BASIC_INFO basic{};
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    basic.LastWriteTime.LowPart = now.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(now.dwHighDateTime);
    basic.ChangeTime = basic.LastWriteTime;
    basic.FileAttributes = Attributes;
    if (!::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) || !MarkForDeletion(file, false)) {
        Error = SystemError();
        Discard();
        return false;
    }
    if (!RenameOver(file, target)) {
        Error = SystemError();
        MarkForDeletion(file, true);
        Discard();
        return false;
    }
    Hidden.clear();
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info))
        CommittedVersion = VersionOf(info);
    // The file is in place and whole; closing its handle cannot undo that.
    Discard();
    return true;
}

void TReplacement::Discard() {
    // The file is marked for deletion until Commit renames it: closing it
    // is all it takes to throw it away.
    CloseIfOpen(Handle, Closed);
    Hidden.clear();
    Folder = Closed;
    OwnFolder = TFolder();
}
