// The file-system look-ups of a drop on Windows, on the wide calls.
#include "lookup.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "widepath.h"

namespace {

// Whether a failed look-up says that nothing has the name.
bool SaysMissing(DWORD Error) {
    switch (Error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return true;
    default:
        return false;
    }
}

struct TFindHandle {
    HANDLE Handle;
    ~TFindHandle() {
        if (Handle != INVALID_HANDLE_VALUE)
            ::FindClose(Handle);
    }
};

// The attributes of what Path names, links not followed (a link to a
// folder carries the folder bit itself), or INVALID_FILE_ATTRIBUTES with
// the last error saying why.
DWORD AttributesOf(const std::string& Path) {
    const std::wstring path = LongPath(Path);
    if (path.empty())
        return INVALID_FILE_ATTRIBUTES;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes;
    // Wine cannot tell the attributes of a Linux FIFO or device, though the
    // listing of its folder holds it: the entry as listed then answers, as
    // it does for the entries of a dropped folder. A pattern in the name
    // would match other entries, so none is asked for.
    const DWORD error = ::GetLastError();
    if (SaysMissing(error) || path.find_first_of(L"*?<>\"", 4) != std::wstring::npos) {
        ::SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    WIN32_FIND_DATAW entry{};
    const TFindHandle find{
        ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0)};
    if (find.Handle == INVALID_HANDLE_VALUE) {
        ::SetLastError(error);
        return INVALID_FILE_ATTRIBUTES;
    }
    return entry.dwFileAttributes;
}

std::error_code LastErrorCode() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

}  // namespace

// Only the folder bit decides: a folder is a folder whatever else it is
// (read-only, hidden, system, archive, not content-indexed, a junction).
TLookup LookUp(const std::string& Path, std::error_code& Error) {
    Error.clear();
    const DWORD attributes = AttributesOf(Path);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TLookup::Folder : TLookup::NonFolder;
    if (SaysMissing(::GetLastError()))
        return TLookup::Missing;
    Error = LastErrorCode();
    return TLookup::Failed;
}

bool SaysTooLong(const std::error_code& Error) {
    return Error.category() == std::system_category() && Error.value() == ERROR_FILENAME_EXCED_RANGE;
}

std::vector<std::string> TextFilesIn(const std::string& Folder, std::error_code& Error) {
    Error.clear();
    std::vector<std::string> names;
    const std::wstring folder = LongPath(Folder);
    if (folder.empty()) {
        Error = LastErrorCode();
        return names;
    }
    // The system matches "*.txt" against the short (8.3) names as well:
    // a.txta, short name A~1.TXT, would come back too and overwrite a.log.
    // The pattern only narrows the listing; each entry is chosen by its
    // own long name below.
    const std::wstring pattern = LongPathIn(folder, L"*.txt");
    WIN32_FIND_DATAW entry{};
    TFindHandle find{::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                        FIND_FIRST_EX_LARGE_FETCH)};
    if (find.Handle == INVALID_HANDLE_VALUE) {
        // A folder without a match is no failure.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND)
            Error = LastErrorCode();
        return names;
    }
    // The listing is taken whole and the search closed before anything is
    // converted: the conversions add ".log" files to this very folder.
    do {
        const std::wstring_view wide = entry.cFileName;
        if (wide == L"." || wide == L"..")
            continue;
        std::string name;
        // A name that UTF-8 cannot hold (an unpaired surrogate) cannot be
        // handed on; the folder then counts as not read whole.
        if (!ToUtf8(wide, name)) {
            Error.assign(ERROR_NO_UNICODE_TRANSLATION, std::system_category());
            continue;
        }
        if (HasTxtExtension(name))
            names.push_back(std::move(name));
    } while (::FindNextFileW(find.Handle, &entry));
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES)
        Error.assign(static_cast<int>(error), std::system_category());
    SortAsListed(names);
    return names;
}

// A folder given as "C:" means the current folder of drive C: a separator
// after it would lead to the drive's root instead.
std::string PathInFolder(const std::string& Folder, const std::string& Name) {
    if (Folder.empty())
        return Name;
    const char last = Folder.back();
    if (last == '\\' || last == '/' || last == ':')
        return Folder + Name;
    return Folder + "\\" + Name;
}

// What a Windows name cannot hold: the characters below 32 and those of
// \ / : * ? " < > |, which only a file system that Windows does not own gives
// (a Linux disk under Wine); the path parser reads some of them as
// separators, streams or patterns. U+FFFD is what Wine lists for bytes it
// cannot decode: which name it stands for is unknown.
bool IsOneName(const std::string& Name) {
    std::wstring wide;
    if (Name.empty() || !ToWide(Name, wide))
        return false;
    return std::ranges::none_of(wide, [](wchar_t Unit) {
        return Unit < 32 || Unit == L'\uFFFD' ||
               std::wstring_view(L"\\/:*?\"<>|").find(Unit) != std::wstring_view::npos;
    });
}
