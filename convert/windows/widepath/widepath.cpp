#include "widepath.h"

#include <windows.h>

#include <climits>

#include "filename.h"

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
    const int length =
        ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, Wide.data(), units, nullptr, 0, nullptr, nullptr);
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
    std::wstring wide;
    if (Path.empty() || !ToWide(Path, wide))
        return {};
    // A path that already has the prefix is taken exactly as written:
    // Windows does not resolve anything in it either.
    if (StartsWith(wide, L"\\\\?\\"))
        return wide;
    const std::size_t nameStart = FileNameStart(Path, TPathStyle::WindowsUtf8);
    std::wstring name;
    ToWide(Path.substr(nameStart), name);
    // "." and ".." are steps, not names; a path that ends in a separator has
    // no last name. Both are resolved as a whole.
    if (name.empty() || name == L"." || name == L"..")
        return Prefixed(FullPathOf(wide));
    // The folder alone is made full, so that the last name is never
    // read as a device.
    std::wstring folder;
    ToWide(Path.substr(0, nameStart), folder);
    const std::wstring full = FullPathOf(folder.empty() ? L"." : folder);
    if (full.empty())
        return {};
    return LongPathIn(Prefixed(full), name);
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
