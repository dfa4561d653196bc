#include "widepath.h"

#include <windows.h>

#include <algorithm>
#include <climits>

bool ToWide(std::string_view Utf8, std::wstring& Wide) {
    Wide.clear();
    if (Utf8.empty())
        return true;
    if (Utf8.size() > INT_MAX) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const int bytes = static_cast<int>(Utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), bytes, nullptr, 0);
    if (length <= 0)
        return false;
    Wide.resize(static_cast<std::size_t>(length));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), bytes, Wide.data(), length) == length;
}

bool ToUtf8(std::wstring_view Wide, std::string& Utf8) {
    Utf8.clear();
    if (Wide.empty())
        return true;
    if (Wide.size() > INT_MAX) {
        ::SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    const int units = static_cast<int>(Wide.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, Wide.data(), units, nullptr, 0, nullptr,
                                             nullptr);
    if (length <= 0)
        return false;
    Utf8.resize(static_cast<std::size_t>(length));
    return ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, Wide.data(), units, Utf8.data(), length, nullptr,
                                 nullptr) == length;
}

namespace {

bool StartsWith(std::wstring_view Text, std::wstring_view Start) { return Text.substr(0, Start.size()) == Start; }

bool IsSeparator(wchar_t Unit) { return Unit == L'\\' || Unit == L'/'; }

// GetFullPathNameW without a length limit of its own.
std::wstring FullPathOf(const std::wstring& Path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(Path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

// The length of the start of Path, which names no file: "\\server\share\"
// or "\\.\device\", "C:\", "C:", "\", or nothing for a path relative to the
// current folder.
std::size_t RootLength(std::wstring_view Path) {
    if (Path.size() >= 2 && IsSeparator(Path[0]) && IsSeparator(Path[1])) {
        std::size_t end = 2;
        for (int part = 0; part < 2 && end < Path.size(); ++part) {
            while (end < Path.size() && !IsSeparator(Path[end]))
                ++end;
            if (end < Path.size())
                ++end;
        }
        return end;
    }
    if (Path.size() >= 2 && Path[1] == L':')
        return Path.size() >= 3 && IsSeparator(Path[2]) ? 3 : 2;
    return !Path.empty() && IsSeparator(Path[0]) ? 1 : 0;
}

// Adds the prefix that lifts the length limit to a full path.
std::wstring Prefixed(std::wstring Full) {
    if (Full.empty() || StartsWith(Full, L"\\\\?\\") || StartsWith(Full, L"\\\\.\\"))
        return Full;
    if (StartsWith(Full, L"\\\\"))
        return L"\\\\?\\UNC\\" + Full.substr(2);
    return L"\\\\?\\" + Full;
}

}  // namespace

std::wstring LongPath(std::string_view Path) {
    std::wstring path;
    if (Path.empty()) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return {};
    }
    if (!ToWide(Path, path))
        return {};
    // A path that already has the prefix is taken exactly as written:
    // Windows does not resolve anything in it either.
    if (StartsWith(path, L"\\\\?\\"))
        return path;
    std::ranges::replace(path, L'/', L'\\');
    // Only the start is left to the system: the drive, share or current
    // folder that the path begins from. The names after it are taken as
    // they are written; the system's parsing would cut their trailing dots
    // and spaces ("sub." would become its namesake "sub") and read a last
    // name such as CON.txt as a device.
    const std::size_t rootEnd = RootLength(path);
    std::wstring full = FullPathOf(rootEnd == 0 ? std::wstring(L".") : path.substr(0, rootEnd));
    if (full.empty())
        return {};
    // ".." never climbs above the drive or share.
    const std::size_t floor = RootLength(full);
    for (std::size_t start = rootEnd; start <= path.size();) {
        std::size_t end = path.find(L'\\', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring_view name = std::wstring_view(path).substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == L".")
            continue;
        if (name == L"..") {
            const std::size_t cut = full.find_last_of(L'\\');
            full.resize(cut == std::wstring::npos || cut < floor ? floor : cut);
        } else {
            full = LongPathIn(full, name);
        }
    }
    return Prefixed(std::move(full));
}

std::wstring LongPathIn(const std::wstring& Folder, std::wstring_view Name) {
    std::wstring path = Folder;
    // The prefixed form takes every character literally: two separators in
    // a row would be an empty name.
    if (!path.empty() && !IsSeparator(path.back()))
        path += L'\\';
    path += Name;
    return path;
}

bool IsDeviceName(std::wstring_view Name) {
    // What comes before the first dot counts, with trailing spaces ignored:
    // "con.txt", "CON .txt" and "con.txt.txt" all reach the console.
    std::wstring_view base = Name.substr(0, Name.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.remove_suffix(1);
    const auto upper = [](wchar_t Unit) { return (Unit >= L'a' && Unit <= L'z') ? wchar_t(Unit - L'a' + L'A') : Unit; };
    std::wstring folded;
    for (wchar_t unit : base)
        folded += upper(unit);
    if (folded == L"CON" || folded == L"PRN" || folded == L"AUX" || folded == L"NUL" || folded == L"CONIN$" ||
        folded == L"CONOUT$")
        return true;
    if (folded.size() == 4 && (StartsWith(folded, L"COM") || StartsWith(folded, L"LPT"))) {
        const wchar_t digit = folded[3];
        // Superscript one, two and three count as digits here too.
        return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    }
    return false;
}
