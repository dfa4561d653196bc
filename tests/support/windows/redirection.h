#pragma once

// Standard output and the folder for temporary files, sent elsewhere for a
// scope, so that a suite can see what the process writes to them.

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "scratchfolder.h"

// The process's standard output handle leads to the file Path (made anew)
// until the end of the scope. Only what asks for the handle meanwhile
// writes there: the C library's own stdout keeps its handle.
class TStandardOutputTo {
public:
    explicit TStandardOutputTo(const std::string& Path) : Saved(::GetStdHandle(STD_OUTPUT_HANDLE)) {
        File = ::CreateFileW(Long(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (File == INVALID_HANDLE_VALUE || !::SetStdHandle(STD_OUTPUT_HANDLE, File))
            throw std::runtime_error("cannot redirect standard output to " + Path);
    }
    ~TStandardOutputTo() {
        ::SetStdHandle(STD_OUTPUT_HANDLE, Saved);
        ::CloseHandle(File);
    }
    TStandardOutputTo(const TStandardOutputTo&) = delete;
    TStandardOutputTo& operator=(const TStandardOutputTo&) = delete;

private:
    HANDLE Saved;
    HANDLE File = INVALID_HANDLE_VALUE;
};

// Temporary files are made in Folder until the end of the scope: TMP comes
// first where the system looks, TEMP next; both are set, and put back.
class TTemporaryFolderAt {
public:
    explicit TTemporaryFolderAt(const std::string& Folder) {
        const std::wstring path = Wide(Folder);
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            std::vector<wchar_t> value(32768);
            const DWORD length = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
            Saved.emplace_back(name, length == 0 ? std::nullopt : std::optional<std::wstring>(value.data()));
            ::SetEnvironmentVariableW(name, path.c_str());
        }
    }
    ~TTemporaryFolderAt() {
        for (const auto& [name, value] : Saved)
            ::SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    }
    TTemporaryFolderAt(const TTemporaryFolderAt&) = delete;
    TTemporaryFolderAt& operator=(const TTemporaryFolderAt&) = delete;

private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> Saved;
};

// What making a file in a folder that does not exist fails with.
inline std::error_code MissingFolderError() { return {static_cast<int>(ERROR_PATH_NOT_FOUND), std::system_category()}; }
