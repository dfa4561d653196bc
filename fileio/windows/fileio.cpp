// The file-system operations of a conversion on Windows, on the wide (W)
// calls. Paths arrive as UTF-8, are made UTF-16 once, and go to the system
// in the "\\?\" form, so no length limit and no code page applies. A path
// that cannot be made UTF-16 names no file: that is an error of its own,
// never a guess.
#include "fileio.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <cstring>
#include <utility>
#include <vector>

#include "filename.h"
#include "fileinfo.h"
#include "fileio-native.h"
#include "hiddenfiles.h"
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

// What every other program may go on doing with a file while it is open
// here: the game may still be writing its log, a viewer reading it, and
// either may rename or remove it.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens an existing disk file for reading. A folder, a pipe, a device, and a
// name that an ordinary path would turn into a device, are not opened:
// CON.txt or COM1.txt could wait for a console or a serial line forever.
HANDLE OpenDiskFile(const std::wstring& Path, TFileId& Id, std::uint64_t& Links, std::uint64_t& Size) {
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
    Size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return file;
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

// Whether this user may write the file at Target, as far as opening it
// for writing tells; opening changes nothing. Wine shows a file as
// read-only only where nobody may write it, so another Unix user's 0644
// log must be asked this way. A program that holds the file open and
// shares no writing leaves the answer to the commit, which then fails.
bool MayWrite(const std::wstring& Target) {
    HANDLE file = ::CreateFileW(Target.c_str(), FILE_WRITE_DATA, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError() != ERROR_ACCESS_DENIED;
    ::CloseHandle(file);
    return true;
}

// Why the entry at Target may not be replaced, or no error. What the name
// holds now counts, itself and not what a link leads to. A file the user
// may not write (read-only, or not theirs to write) is not replaced:
// taking its name would defeat the protection it has. A link is a name
// only, and what it points to is never written. Attributes receives those that the new file
// keeps; KeepsFile says whether it keeps anything of the old file (not of a
// link).
std::error_code WhyNotReplaceable(const std::wstring& Target, std::optional<TFileVersion>& Replaced, DWORD& Attributes,
                                  bool& KeepsFile) {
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
    if (!link && !MayWrite(Target))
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

// Whether this runs under Wine, which tells programs so through this
// export of its ntdll. Wine needs a way of its own to give the new file
// its permissions (see TNewFileAccess).
bool UnderWine() {
    static const bool wine = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// A security descriptor in the system's notation, as bytes; empty when it
// cannot be made.
std::vector<unsigned char> DescriptorOf(const wchar_t* Text) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(Text, SDDL_REVISION_1, &descriptor, &size))
        return {};
    const auto* bytes = static_cast<const unsigned char*>(descriptor);
    std::vector<unsigned char> copy(bytes, bytes + size);
    ::LocalFree(descriptor);
    return copy;
}

// Whether the access list in Descriptor lets everyone read. No list at all
// lets everyone do anything.
bool LetsEveryoneRead(std::vector<unsigned char>& Descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL list = nullptr;
    if (!::GetSecurityDescriptorDacl(Descriptor.data(), &present, &list, &defaulted))
        return false;
    if (!present || list == nullptr)
        return true;
    unsigned char everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    if (!::CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size))
        return false;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(list, i, &entry))
            return false;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        if (allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && (allowed->Header.AceFlags & INHERIT_ONLY_ACE) == 0 &&
            (allowed->Mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL)) != 0 &&
            ::EqualSid(const_cast<DWORD*>(&allowed->SidStart), everyone))
            return true;
    }
    return false;
}

// Who may use the hidden file, from the moment it exists, and so the new
// X.log. It is never open to more people than the old X.log was.
//
// On Windows the file is made with the old file's access list as it is:
// open to the very people the old one was, while it fills and afterwards,
// rather than to those the folder's inherited list names.
//
// Wine keeps no access list on a Unix disk. It makes a new file's
// permission bits from the list it is made with, less the umask, and the
// list it reports from those bits: an entry for the user (or any of the
// user's groups) sets the owner's and the group's bits alike, one for
// Everyone all three, and the list it reports for a readable file also
// grants execution. Made with the old file's list, a 0600 log came out as
// 0750 and a 0644 one as 0755. So under Wine the hidden file is made with
// an empty list (0000); clearing its read-only attribute then gives the
// owner alone reading and writing (Wine adds 0600 less the umask), which
// its mark for deletion needs; and where the old file let everyone read,
// a list that lets everyone read follows (0444). Setting the attributes
// at the commit gives back the owner's writing, and the group's and
// everyone's where they read, less the umask: 0600 stays 0600, and 0644
// stays 0644 (0664 under a umask of 002, as for any new file). Wine cannot
// tell the group's bits from a list, so the old group's own are not kept.
struct TNewFileAccess {
    std::vector<unsigned char> Descriptor;  // made with it; empty: the folder's inherited list
    bool ByModeBits = false;                // the steps for Wine above
    bool EveryoneReads = false;
};

// The access of a file to replace the one at Target; KeepsFile false when
// Target names no file, or a link, whose own access nothing keeps.
TNewFileAccess NewFileAccess(const std::wstring& Target, bool KeepsFile) {
    TNewFileAccess access;
    if (!KeepsFile)
        return access;
    std::vector<unsigned char> old = AccessListOf(Target);
    if (!UnderWine()) {
        access.Descriptor = std::move(old);
        return access;
    }
    access.ByModeBits = true;
    access.EveryoneReads = !old.empty() && LetsEveryoneRead(old);
    access.Descriptor = DescriptorOf(L"D:P");
    return access;
}

// Makes the hidden file Path with Access, shared for reading by those it
// lets read, and for the deletion that a rename needs.
HANDLE CreateHidden(const std::wstring& Path, TNewFileAccess& Access) {
    SECURITY_ATTRIBUTES security{sizeof security, Access.Descriptor.data(), FALSE};
    const DWORD rights = GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE | (Access.EveryoneReads ? WRITE_DAC : 0);
    return ::CreateFileW(Path.c_str(), rights, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         Access.Descriptor.empty() ? nullptr : &security, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

// Sets the attributes of the open File, its times as they are.
bool SetAttributes(HANDLE File, DWORD Attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = Attributes;
    return ::SetFileInformationByHandle(File, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Readies the hidden file just made: marked for deletion, so that it goes
// with its handle whatever ends the run, and under Wine given its
// permission bits (see TNewFileAccess). Should everyone's reading not be
// granted, the file stays its owner's alone: narrower, never wider.
bool PrepareHidden(HANDLE File, const TNewFileAccess& Access) {
    if (Access.ByModeBits && !SetAttributes(File, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY))
        return false;
    if (!MarkForDeletion(File, true))
        return false;
    if (Access.EveryoneReads) {
        std::vector<unsigned char> everyoneReads = DescriptorOf(L"D:P(A;;FR;;;WD)");
        if (!everyoneReads.empty())
            (void)::SetKernelObjectSecurity(File, DACL_SECURITY_INFORMATION, everyoneReads.data());
    }
    return true;
}

// Deletes the hidden file File, just made at Path, that is not to be used,
// read-only or not: a refused replacement leaves nothing behind.
void DeleteHidden(HANDLE File, const std::wstring& Path) {
    const bool marked = MarkForDeletionEvenReadOnly(File);
    ::CloseHandle(File);
    if (!marked) {
        ::SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ::DeleteFileW(Path.c_str());
    }
}

// Whether CreateFileW's Error means that the name is taken: by a file, or
// on Windows by one that is being deleted, which gives "access denied".
bool IsTaken(DWORD Error) {
    return Error == ERROR_FILE_EXISTS || Error == ERROR_ALREADY_EXISTS || Error == ERROR_ACCESS_DENIED;
}

// Sets the time of the last write, once: the system would otherwise set it
// again when the handle closes, and the version recorded for this drop
// would no longer match the file. Under Wine, the attributes also give the
// owner back the writing that the hidden file lacked (see TNewFileAccess).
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

// Each change of a folder is noted as it is made (see NoteOwnChange).
void CloseFolder(std::intptr_t Handle) { CloseNative(Handle); }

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

// ReadFile and WriteFile take a console, a pipe and a file alike, byte for
// byte: no C runtime's text mode stands between.
std::intptr_t StandardHandle(bool Output) {
    const HANDLE handle = ::GetStdHandle(Output ? STD_OUTPUT_HANDLE : STD_INPUT_HANDLE);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? -1 : AsInt(handle);
}

// A pipe whose reader has closed gives ERROR_NO_DATA ("the pipe is being
// closed") or ERROR_BROKEN_PIPE; Wine gives ERROR_PIPE_NOT_CONNECTED for a
// Linux pipe whose reader has gone.
bool IsBrokenPipe(const std::error_code& Error) {
    return Error == WindowsError(ERROR_NO_DATA) || Error == WindowsError(ERROR_BROKEN_PIPE) ||
           Error == WindowsError(ERROR_PIPE_NOT_CONNECTED);
}

std::intptr_t OpenInputIn(const TFolder& Folder, const std::string& Name, TFileId& Id, std::uint64_t& Links,
                          std::uint64_t& Size) {
    return Name.empty() ? -1 : AsInt(OpenDiskFile(PathIn(Folder, Name), Id, Links, Size));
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
// kill in the moment between the two leaves the hidden file behind, and
// under Wine a folder moved or made unreadable from the Unix side while
// the run goes on (Wine deletes by the path the file was made at); such a
// leftover is removed by a later replacement in its folder once it is old
// enough (LooksLeftOver). (FILE_FLAG_DELETE_ON_CLOSE would be simpler, but
// Wine cannot take it back.) The target is kept as a full path: the wide
// calls take paths, and the folder stays open, and so where it is, as long
// as the replacement lives.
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
    TNewFileAccess access = NewFileAccess(State.Target, keepsFile);

    const std::wstring& folder = In.Native().Path;
    RemoveLeftovers(AsHandle(In.PlatformHandle()), folder);
    // From here on this replacement changes its folder, which must not
    // make the next one in it sweep again.
    State.ChangesFolder = true;
    // A bounded number of names: a folder that refuses new files, or whose
    // names someone holds, ends the attempt with the last error.
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < HiddenTries; ++attempt) {
        const std::string hiddenName = HiddenNameFor(Name, attempt, HiddenRandom);
        // ASCII only: each byte is its own UTF-16 unit.
        const std::wstring hidden = LongPathIn(folder, std::wstring(hiddenName.begin(), hiddenName.end()));
        HANDLE file = CreateHidden(hidden, access);
        error = ::GetLastError();
        // A killed run's file under this name gives way to this one.
        if (file == INVALID_HANDLE_VALUE && IsTaken(error) && RemoveIfLeftOver(hidden, hiddenName)) {
            file = CreateHidden(hidden, access);
            error = ::GetLastError();
        }
        if (file != INVALID_HANDLE_VALUE) {
            if (PrepareHidden(file, access))
                return AsInt(file);
            Error = SystemError();
            DeleteHidden(file, hidden);
            return -1;
        }
        if (!IsTaken(error))
            break;
    }
    Error = WindowsError(error == 0 ? ERROR_GEN_FAILURE : error);
    return -1;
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

std::error_code CutFileAt(std::intptr_t Handle, std::uint64_t Size) {
    // The end of a file is where its pointer stands; writing goes on there.
    if (const std::error_code error = MoveFileOffset(Handle, Size))
        return error;
    if (!::SetEndOfFile(AsHandle(Handle)))
        return SystemError();
    return {};
}

std::error_code MoveFileOffset(std::intptr_t Handle, std::uint64_t Offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(Offset);
    if (!::SetFilePointerEx(AsHandle(Handle), to, nullptr, FILE_BEGIN))
        return SystemError();
    return {};
}

// ---- scratch file ----------------------------------------------------------

// In the user's folder for temporary files (TMP, TEMP), under a random
// hidden name, shared with nobody, and deleted by the system as its handle
// closes, also when the process is killed. GetTempPathW's answer, which
// ends in a backslash, is at most MAX_PATH + 1 characters.
std::intptr_t OpenScratch(std::error_code& Error) {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        Error = length == 0 ? SystemError() : WindowsError(ERROR_BUFFER_OVERFLOW);
        return -1;
    }
    DWORD error = ERROR_FILE_EXISTS;
    for (unsigned attempt = 0; attempt < HiddenTries; ++attempt) {
        const std::string name = HiddenNameFrom(HiddenRandom());
        // ASCII only: each byte is its own UTF-16 unit.
        const std::wstring path = std::wstring(folder, length) + std::wstring(name.begin(), name.end());
        HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return AsInt(file);
        error = ::GetLastError();
        if (!IsTaken(error))
            break;
    }
    Error = WindowsError(error == 0 ? ERROR_GEN_FAILURE : error);
    return -1;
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
// all it takes to throw it away. What the replacement changed in its
// folder is its own doing, and no reason to sweep the folder again.
void DiscardReplacement(std::intptr_t Folder, TReplacementState& State) {
    if (State.ChangesFolder && Folder != -1)
        NoteOwnChange(AsHandle(Folder));
    State.ChangesFolder = false;
}
