#pragma once

#include <windows.h>

#include <set>
#include <stdexcept>
#include <string>

// Test helpers on the wide calls, as the program itself works: paths are
// UTF-8 strings here and UTF-16 only at the calls, and every path goes
// through the "\\?\" form, so names and lengths are never the code page's
// or MAX_PATH's business.

// The separator that this platform's paths use.
inline const std::string Sep = "\\";

inline std::wstring Wide(const std::string& Utf8) {
    if (Utf8.empty())
        return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), int(Utf8.size()), nullptr, 0);
    if (length <= 0)
        throw std::runtime_error("not UTF-8: " + Utf8);
    std::wstring wide(std::size_t(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), int(Utf8.size()), wide.data(), length);
    return wide;
}

inline std::string Utf8(const std::wstring& Wide) {
    if (Wide.empty())
        return {};
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), int(Wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Wide.data(), int(Wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

// The "\\?\" form of a full path, with "/" turned into "\".
inline std::wstring Long(const std::string& Path) {
    std::wstring wide = Wide(Path);
    for (wchar_t& unit : wide)
        if (unit == L'/')
            unit = L'\\';
    return wide.rfind(L"\\\\?\\", 0) == 0 ? wide : L"\\\\?\\" + wide;
}

inline void WriteBytes(const std::string& Path, const std::string& Bytes, DWORD Attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE file = ::CreateFileW(Long(Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, Attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + Path + ": " + std::to_string(::GetLastError()));
    DWORD put = 0;
    const bool ok = Bytes.empty() ||
                    (::WriteFile(file, Bytes.data(), DWORD(Bytes.size()), &put, nullptr) && put == Bytes.size());
    ::CloseHandle(file);
    if (!ok)
        throw std::runtime_error("cannot write " + Path);
}

// The bytes of the file at Path; empty when it cannot be read.
inline std::string ReadBytes(const std::string& Path) {
    constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = ::CreateFileW(Long(Path).c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

inline bool Exists(const std::string& Path) {
    return ::GetFileAttributesW(Long(Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline DWORD AttributesOf(const std::string& Path) { return ::GetFileAttributesW(Long(Path).c_str()); }

// A name as this platform's file system holds it: UTF-8 inside the program.
inline std::string NativeName(const std::string& /*Cp932*/, const std::string& Utf8) { return Utf8; }

// How many handles this process has open.
inline int OpenHandleCount() {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return int(count);
}

inline bool IsFolderAt(const std::string& Path) {
    const DWORD attributes = AttributesOf(Path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The names of everything in Folder, hidden entries included.
inline std::set<std::string> NamesIn(const std::string& Folder) {
    std::set<std::string> names;
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW((Long(Folder) + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.insert(Utf8(name));
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    return names;
}

// Removes Path and everything in it, read-only or not.
inline void RemoveAll(const std::wstring& Path) {
    const DWORD attributes = ::GetFileAttributesW(Path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    ::SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL | (attributes & FILE_ATTRIBUTE_DIRECTORY));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        if (!::DeleteFileW(Path.c_str()))
            ::RemoveDirectoryW(Path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW((Path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..")
                RemoveAll(Path + L"\\" + name);
        } while (::FindNextFileW(find, &entry));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(Path.c_str());
}

// A fresh folder per test in the temporary folder, removed with everything
// in it afterwards. Path is full and spelt with "\".
class TScratchFolder {
public:
    TScratchFolder() {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
        if (length == 0 || length > MAX_PATH)
            throw std::runtime_error("no temporary folder");
        static unsigned counter = 0;
        for (;;) {
            const std::wstring name = std::wstring(temp) + L"tavimor-" + std::to_wstring(::GetCurrentProcessId()) +
                                      L"-" + std::to_wstring(++counter);
            if (::CreateDirectoryW(name.c_str(), nullptr)) {
                Path = Utf8(name);
                break;
            }
            if (::GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot make a scratch folder");
        }
    }
    ~TScratchFolder() { RemoveAll(Long(Path)); }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    // Name may use "/" between its parts; the result uses "\".
    std::string operator/(std::string Name) const {
        for (char& byte : Name)
            if (byte == '/')
                byte = '\\';
        return Path + "\\" + Name;
    }

    // Creates the file Name (and the folders it lies in) holding Bytes.
    std::string File(const std::string& Name, const std::string& Bytes = "") const {
        const std::string path = *this / Name;
        MakeFoldersFor(path);
        WriteBytes(path, Bytes);
        return path;
    }
    // Creates the folder Name (and the folders it lies in).
    std::string Folder(const std::string& Name) const {
        const std::string path = *this / Name;
        MakeFoldersFor(path + "\\x");
        return path;
    }

    std::string Path;

private:
    void MakeFoldersFor(const std::string& FilePath) const {
        for (std::size_t separator = Path.size() + 1; (separator = FilePath.find('\\', separator)) != std::string::npos;
             ++separator)
            ::CreateDirectoryW(Long(FilePath.substr(0, separator)).c_str(), nullptr);
    }
};
