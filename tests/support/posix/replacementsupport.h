#pragma once

// What the shared replacement suite needs a platform to set up or tell.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "systemerror.h"

// The new content has no name at all until Commit (an unnamed file).
inline constexpr bool NewContentIsUnnamed = true;

// Makes Link a symbolic link to Target; false where the platform cannot.
inline bool MakeSymbolicLink(const std::string& Target, const std::string& Link) {
    if (::symlink(Target.c_str(), Link.c_str()) != 0)
        throw std::system_error(errno, std::system_category(), "symlink " + Link);
    return true;
}

// Makes Link a second name of the file Existing.
inline void MakeHardLink(const std::string& Existing, const std::string& Link) {
    if (::link(Existing.c_str(), Link.c_str()) != 0)
        throw std::system_error(errno, std::system_category(), "link " + Link);
}

// Whether Path itself, not what it may lead to, is a regular file.
inline bool IsPlainFileAt(const std::string& Path) {
    struct stat info {};
    return ::lstat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// What a replacement of a folder fails with.
inline std::error_code FolderInTheWayError() { return SystemError(EISDIR); }
