#include "hiddenfiles.h"

#include <aclapi.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

#include "fileinfo.h"
#include "fileio-native.h"
#include "widepath.h"

namespace {

// ---- names ------------------------------------------------------------------

std::uint64_t SystemRandom() {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    FILETIME time{};
    ::GetSystemTimeAsFileTime(&time);
    return (static_cast<std::uint64_t>(::GetCurrentProcessId()) * 0x9E3779B97F4A7C15ull) ^
           static_cast<std::uint64_t>(now.QuadPart) ^ (static_cast<std::uint64_t>(time.dwLowDateTime) << 20) ^
           (static_cast<std::uint64_t>(++counter) * 0xBF58476D1CE4E5B9ull);
}

std::atomic<THiddenRandom> RandomSource{nullptr};

// ---- what an entry is -------------------------------------------------------

// Nanoseconds since Time, negative for a time to come.
std::int64_t NanosecondsSince(FILETIME Time) {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return Nanoseconds(now) - Nanoseconds(Time);
}

// The SID of the user this process runs as, read once.
const std::vector<unsigned char>& ProcessUser() {
    static const std::vector<unsigned char> user = [] {
        std::vector<unsigned char> sid;
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
            return sid;
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::vector<unsigned char> buffer(size);
        if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
            const PSID own = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
            const auto* bytes = static_cast<const unsigned char*>(own);
            sid.assign(bytes, bytes + ::GetLengthSid(own));
        }
        ::CloseHandle(token);
        return sid;
    }();
    return user;
}

// Whether the open File belongs to the user this process runs as. Under
// Wine a file of the same Unix user has that user's SID, anyone else's
// another.
bool IsOwn(HANDLE File) {
    const std::vector<unsigned char>& user = ProcessUser();
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user.empty() || ::GetSecurityInfo(File, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                          nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool own = owner != nullptr && ::EqualSid(owner, const_cast<unsigned char*>(user.data()));
    ::LocalFree(descriptor);
    return own;
}

TLeftoverFacts FactsOf(HANDLE File) {
    TLeftoverFacts facts;
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(File) != FILE_TYPE_DISK || !::GetFileInformationByHandle(File, &info))
        return facts;
    constexpr DWORD NotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    facts.Regular = (info.dwFileAttributes & NotPlain) == 0;
    facts.Links = info.nNumberOfLinks;
    facts.Unchanged = NanosecondsSince(info.ftLastWriteTime);
    facts.Own = IsOwn(File);
    return facts;
}

// Whether the open File is the entry Name itself. Wine opens a Unix
// symbolic link as the file it leads to, whatever the flags say, and would
// delete that file; the path it resolves the handle to then ends in
// another name. Where the system cannot tell, the attributes have already
// ruled out links.
bool IsEntryItself(HANDLE File, std::string_view Name) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(File, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length >= path.size()) {
        path.resize(length);
        length = ::GetFinalPathNameByHandleW(File, path.data(), static_cast<DWORD>(path.size()), 0);
    }
    if (length == 0 || length >= path.size())
        return true;
    path.resize(length);
    const std::wstring_view last = std::wstring_view(path).substr(path.find_last_of(L'\\') + 1);
    // Hidden names are ASCII: each byte is its own UTF-16 unit.
    return last.size() == Name.size() && std::equal(last.begin(), last.end(), Name.begin(), [](wchar_t W, char C) {
               return W == static_cast<wchar_t>(static_cast<unsigned char>(C));
           });
}

// ---- the folder last swept ---------------------------------------------------

// The folder's id and last change, as the sweep remembers folders.
std::optional<TFileVersion> Seen(HANDLE Folder) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(Folder, &info))
        return std::nullopt;
    return VersionOf(info);
}

}  // namespace

std::uint64_t HiddenRandom() {
    const THiddenRandom source = RandomSource.load();
    return source != nullptr ? source() : SystemRandom();
}

THiddenRandom SwapHiddenRandom(THiddenRandom Source) { return RandomSource.exchange(Source); }

bool MarkForDeletion(HANDLE File, bool Delete) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = Delete ? TRUE : FALSE;
    return ::SetFileInformationByHandle(File, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool MarkForDeletionEvenReadOnly(HANDLE File) {
    if (MarkForDeletion(File, true))
        return true;
    FILE_BASIC_INFO before{};
    if (!::GetFileInformationByHandleEx(File, FileBasicInfo, &before, sizeof before) ||
        (before.FileAttributes & FILE_ATTRIBUTE_READONLY) == 0)
        return false;
    // Times of 0 stay as they are.
    FILE_BASIC_INFO writable{};
    writable.FileAttributes = before.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    if (writable.FileAttributes == 0)
        writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileInformationByHandle(File, FileBasicInfo, &writable, sizeof writable))
        return false;
    if (MarkForDeletion(File, true))
        return true;
    FILE_BASIC_INFO restore{};
    restore.FileAttributes = before.FileAttributes;
    ::SetFileInformationByHandle(File, FileBasicInfo, &restore, sizeof restore);
    return false;
}

bool RemoveIfLeftOver(const std::wstring& Path, std::string_view Name) {
    if (!IsHiddenName(Name))
        return false;
    // Shared with nobody: the open fails while any other handle is open, a
    // live run's included, which is how a file in use shows on Windows (a
    // live run's file is also marked for deletion there, and does not open
    // at all). A link opens as itself, and a folder not at all, without
    // backup semantics.
    HANDLE file = ::CreateFileW(Path.c_str(), DELETE | READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool removed = LooksLeftOver(Name, FactsOf(file)) && IsEntryItself(file, Name) &&
                         MarkForDeletionEvenReadOnly(file);
    // A file marked for deletion goes as this handle, its only one, closes.
    ::CloseHandle(file);
    return removed;
}

void RemoveLeftovers(HANDLE Folder, const std::wstring& Path) {
    if (FolderUnchangedSinceSeen(Seen(Folder)))
        return;
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileExW(LongPathIn(Path, L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    // A folder that may be entered but not listed keeps what it holds.
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::size_t looked = 0;
    do {
        // The listing already tells folders, links and recent files apart;
        // only the rest is opened.
        std::string name;
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
            NanosecondsSince(entry.ftLastWriteTime) >= LeftoverAge && ToUtf8(entry.cFileName, name) &&
            IsHiddenName(name))
            RemoveIfLeftOver(LongPathIn(Path, entry.cFileName), name);
    } while (++looked < SweepBudget && ::FindNextFileW(find, &entry));
    ::FindClose(find);
    NoteOwnChange(Folder);
}

void NoteOwnChange(HANDLE Folder) { NoteFolderSeen(Seen(Folder)); }
