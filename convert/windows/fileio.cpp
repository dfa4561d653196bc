// The file-system operations of a conversion on Windows, on the wide (W)
// calls. Paths arrive as UTF-8, are made UTF-16 once, and go to the system
// in the "\\?\" form, so no length limit and no code page applies. A path
// that cannot be made UTF-16 names no file: that is an error of its own,
// never a guess.
#include "fileio.h"

#include <windows.h>

#include <aclapi.h>

#include <cstring>
#include <utility>
#include <vector>

#include "filename.h"
#include "fileio-native.h"
#include "widepath.h"

namespace {

HANDLE AsHandle(std::intptr_t Handle) { return reinterpret_cast<HANDLE>(Handle); }
std::intptr_t AsInt(HANDLE Handle) { return reinterpret_cast<std::intptr_t>(Handle); }

std::error_code WindowsError(DWORD Number) { return {static_cast<int>(Number), std::system_category()}; }

// The last error, which a failed call should always have set.
std::error_code SystemError() {
    const DWORD error = ::GetLastError();
    return WindowsError(error == 0 ? ERROR_GEN_FAILURE : error);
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

// A hidden name that nothing else is likely to use.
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
    // ASCII only: each byte is its own UTF-16 unit.
    const std::string name = HiddenNameFrom(random);
    return std::wstring(name.begin(), name.end());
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

// Whether Path leads to the file or folder Id.
bool LeadsTo(const std::wstring& Path, TFileId Id) {
    HANDLE file = ::CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool same = ::GetFileInformationByHandle(file, &info) && IdOf(info) == Id;
    ::CloseHandle(file);
    return same;
}

// The full path of Name in the open Folder; empty, with the last error
// set, when Name is no valid UTF-8.
std::wstring PathIn(const TFolder& Folder, const std::string& Name) {
    std::wstring name;
    if (!ToWide(Name, name))
        return {};
    return LongPathIn(Folder.Native().Path, name);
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

// Why the entry at Target may not be replaced, or no error. What the name
// holds now counts, itself and not what a link leads to. A file the user
// may not write (read-only) is not replaced: taking its name would defeat
// the protection the user gave it. A link is a name only, and what it
// points to is never written. Attributes receives those that the new file
// keeps; KeepsFile says whether it keeps anything of the old file (not of a
// link).
std::error_code WhyNotReplaceable(const std::wstring& Target, std::optional<TFileVersion>& Replaced,
                                  DWORD& Attributes, bool& KeepsFile) {
    Attributes = 0;
    KeepsFile = false;
    HANDLE old = ::CreateFileW(Target.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (old == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? std::error_code() : WindowsError(error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(old, &info) != 0;
    const DWORD error = ::GetLastError();
    ::CloseHandle(old);
    if (!known)
        return WindowsError(error);
    const DWORD oldAttributes = info.dwFileAttributes;
    if ((oldAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return WindowsError(ERROR_ACCESS_DENIED);  // what renaming over a folder would give
    const bool link = (oldAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!link && (oldAttributes & FILE_ATTRIBUTE_READONLY) != 0)
        return WindowsError(ERROR_ACCESS_DENIED);
    Replaced = VersionOf(info);
    if (!link)
        Attributes = oldAttributes & KeptAttributes;
    KeepsFile = !link;
    return {};
}

// The access control list of the file at Target, as a security descriptor
// that a new file can be made with; empty when it cannot be read. Made with
// it, the new file is open to the very people the old one was, not to those
// that the folder's inherited list names. The owner is not part of it:
// only a privileged user may give a file away.
std::vector<unsigned char> AccessListOf(const std::wstring& Target) {
    HANDLE old = ::CreateFileW(Target.c_str(), READ_CONTROL, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (old == INVALID_HANDLE_VALUE)
        return {};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = ::GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                        nullptr, &descriptor);
    ::CloseHandle(old);
    if (got != ERROR_SUCCESS || descriptor == nullptr)
        return {};
    std::vector<unsigned char> bytes(::GetSecurityDescriptorLength(descriptor));
    std::memcpy(bytes.data(), descriptor, bytes.size());
    ::LocalFree(descriptor);
    return bytes;
}

// Sets the time of the last write, once: the system would otherwise set it
// again when the handle closes, and the version recorded for this drop
// would no longer match the file.
bool SetFinalAttributes(HANDLE File, DWORD Attributes) {
    FILE_BASIC_INFO basic{};
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    basic.LastWriteTime.LowPart = now.dwLowDateTime;
    basic.LastWriteTime.HighPart = static_cast<LONG>(now.dwHighDateTime);
    basic.ChangeTime = basic.LastWriteTime;
    basic.FileAttributes = Attributes;
    return ::SetFileInformationByHandle(File, FileBasicInfo, &basic, sizeof basic) != 0;
}

}  // namespace

std::error_code NoFileError() { return WindowsError(ERROR_INVALID_HANDLE); }
std::error_code StalledWriteError() { return WindowsError(ERROR_WRITE_FAULT); }

// INVALID_HANDLE_VALUE is -1, the value every class uses for "closed".
void CloseNative(std::intptr_t Handle) { (void)::CloseHandle(AsHandle(Handle)); }

// ---- folder ----------------------------------------------------------------

// The folder is opened for traversal only, so that one that may be entered
// but not listed still serves, and without FILE_SHARE_DELETE: as long as it
// is open, nobody can rename or remove it, so its path keeps leading to it.
// Traversal access counts in the sharing check, where attribute access
// alone would not. A folder that another program holds open for deletion
// (in the midst of renaming it, say) cannot be held so; it is then used
// as it is, like any path.
std::intptr_t OpenFolder(const std::string& Path, TFolderState& State, std::error_code& Error) {
    const std::size_t nameStart = FileNameStart(Path);
    const std::wstring folder = LongPath(nameStart == 0 ? std::string(".") : Path.substr(0, nameStart));
    if (folder.empty()) {
        Error = SystemError();
        return -1;
    }
    constexpr DWORD Access = FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    HANDLE handle = ::CreateFileW(folder.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_SHARING_VIOLATION)
        handle = ::CreateFileW(folder.c_str(), Access, ShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        Error = SystemError();
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::CloseHandle(handle);
        Error = WindowsError(ERROR_DIRECTORY);
        return -1;
    }
    // Links and junctions on the way are resolved once, now: swapping one
    // of them later cannot send the output elsewhere. Some file systems
    // cannot tell, and Wine's answer cuts trailing dots and spaces ("sub."
    // comes back as its namesake "sub"): the path as given then serves.
    std::wstring final = FinalPathOf(handle);
    State.Path = !final.empty() && LeadsTo(final, IdOf(info)) ? std::move(final) : folder;
    return AsInt(handle);
}

// ---- input -----------------------------------------------------------------

std::intptr_t OpenInput(const std::string& Path, TFileId& Id, std::uint64_t& Links) {
    return AsInt(OpenDiskFile(LongPath(Path), Id, Links));
}

std::intptr_t OpenInputIn(const TFolder& Folder, const std::string& Name, TFileId& Id, std::uint64_t& Links) {
    return Name.empty() ? -1 : AsInt(OpenDiskFile(PathIn(Folder, Name), Id, Links));
}

void DescribeInput(std::intptr_t Handle, TFileId& Id, std::uint64_t& Links) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(AsHandle(Handle), &info)) {
        Id = IdOf(info);
        Links = info.nNumberOfLinks;
    }
}

std::ptrdiff_t ReadSome(std::intptr_t Handle, char* Buffer, std::size_t Size, std::error_code& Error) {
    DWORD got = 0;
    const DWORD want = Size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(Size);
    if (::ReadFile(AsHandle(Handle), Buffer, want, &got, nullptr))
        return static_cast<std::ptrdiff_t>(got);
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE)
        return 0;
    Error = WindowsError(error == 0 ? ERROR_READ_FAULT : error);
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
// The target is kept as a full path: the wide calls take paths, and the
// folder stays open, and so where it is, as long as the replacement lives.
std::intptr_t BeginReplacement(const TFolder& In, const std::string& Name, TReplacementState& State,
                               std::optional<TFileVersion>& Replaced, std::error_code& Error) {
    if (Name.empty() || Name.back() == '\\') {
        Error = WindowsError(ERROR_INVALID_NAME);
        return -1;
    }
    State.Target = PathIn(In, Name);
    if (State.Target.empty()) {
        Error = SystemError();
        return -1;
    }
    DWORD kept = 0;
    bool keepsFile = false;
    if ((Error = WhyNotReplaceable(State.Target, Replaced, kept, keepsFile)))
        return -1;
    State.Attributes = FILE_ATTRIBUTE_ARCHIVE | kept;
    std::vector<unsigned char> accessList;
    if (keepsFile)
        accessList = AccessListOf(State.Target);
    SECURITY_ATTRIBUTES security{sizeof security, accessList.empty() ? nullptr : accessList.data(), FALSE};

    const std::wstring folder = State.Target.substr(0, State.Target.find_last_of(L'\\'));
    for (;;) {
        const std::wstring hidden = LongPathIn(folder, HiddenName());
        HANDLE file = ::CreateFileW(hidden.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    accessList.empty() ? nullptr : &security, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            Error = WindowsError(error);
            return -1;
        }
        if (!MarkForDeletion(file, true)) {
            Error = SystemError();
            ::CloseHandle(file);
            ::DeleteFileW(hidden.c_str());
            return -1;
        }
        return AsInt(file);
    }
}

std::size_t WriteSome(std::intptr_t Handle, const char* Bytes, std::size_t Count, std::error_code& Error) {
    const DWORD want = Count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(Count);
    DWORD put = 0;
    if (!::WriteFile(AsHandle(Handle), Bytes, want, &put, nullptr)) {
        Error = SystemError();
        return 0;
    }
    return put;
}

std::error_code CommitReplacement(std::intptr_t& Handle, std::intptr_t /*Folder*/, bool /*Replaces*/,
                                  TReplacementState& State, TFileVersion& Committed) {
    HANDLE file = AsHandle(Handle);
    if (!SetFinalAttributes(file, State.Attributes) || !MarkForDeletion(file, false))
        return SystemError();
    if (!RenameOver(file, State.Target)) {
        const std::error_code error = SystemError();
        // Marked again, the file goes as its handle closes.
        MarkForDeletion(file, true);
        return error;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info))
        Committed = VersionOf(info);
    // The file is in place and whole; closing its handle cannot undo that.
    return {};
}

// The file is marked for deletion until Commit renames it: closing it is
// all it takes to throw it away.
void DiscardReplacement(std::intptr_t /*Folder*/, TReplacementState& /*State*/) {}
