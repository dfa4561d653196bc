// The file-system look-ups of a drop on Windows, on the wide calls.
#include "lookup.h"

#include <windows.h>

#include "widepath.h"

namespace {

// The attributes of what Path names, links not followed (a link to a
// folder carries the folder bit itself), or INVALID_FILE_ATTRIBUTES.
DWORD AttributesOf(const std::string& Path) {
    const std::wstring path = LongPath(Path);
    return path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path.c_str());
}

std::error_code LastErrorCode() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

struct TFindHandle {
    HANDLE Handle;
    ~TFindHandle() {
        if (Handle != INVALID_HANDLE_VALUE)
            ::FindClose(Handle);
    }
};

}  // namespace

// Only the folder bit decides: a folder is a folder whatever else it is
// (read-only, hidden, system, archive, not content-indexed, a junction).
bool IsFolder(const std::string& Path) {
    const DWORD attributes = AttributesOf(Path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsExistingNonFolder(const std::string& Path) {
    const DWORD attributes = AttributesOf(Path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

TLookup LookUp(const std::string& Path, std::error_code& Error) {
    Error.clear();
    if (AttributesOf(Path) != INVALID_FILE_ATTRIBUTES)
        return TLookup::Found;
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
        return TLookup::Missing;
    default:
        Error = LastErrorCode();
        return TLookup::Failed;
    }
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
