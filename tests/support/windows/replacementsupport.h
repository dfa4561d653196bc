#pragma once

// What the shared replacement suite needs a platform to set up or tell.

#include <windows.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "scratchfolder.h"
#include "systemerror.h"

// The new content waits under a hidden name of its own until Commit.
inline constexpr bool NewContentIsUnnamed = false;

// Makes Link a symbolic link to the file Target; false where the system
// cannot (Wine 8 answers that it made the link but leaves no entry).
inline bool MakeSymbolicLink(const std::string& Target, const std::string& Link) {
    const bool linked = ::CreateSymbolicLinkW(Long(Link).c_str(), Long(Target).c_str(), 0);
    const DWORD attributes = AttributesOf(Link);
    return linked && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Makes Link a second name of the file Existing.
inline void MakeHardLink(const std::string& Existing, const std::string& Link) {
    if (!::CreateHardLinkW(Long(Link).c_str(), Long(Existing).c_str(), nullptr))
        throw std::runtime_error("cannot link " + Link + ": " + std::to_string(::GetLastError()));
}

// Whether Path itself, not what it may lead to, is a plain file.
inline bool IsPlainFileAt(const std::string& Path) {
    const DWORD attributes = AttributesOf(Path);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// What a replacement of a folder fails with: what renaming over one gives.
inline std::error_code FolderInTheWayError() { return SystemError(ERROR_ACCESS_DENIED); }
