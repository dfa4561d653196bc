#pragma once

// What a file is, as stat tells it: the same for every part of the file
// layer that compares files or their times.

#include <sys/stat.h>
#include <time.h>

#include <cstdint>

#include "fileio.h"

inline std::int64_t Nanoseconds(const struct timespec& Time) {
    return static_cast<std::int64_t>(Time.tv_sec) * 1000000000 + Time.tv_nsec;
}

inline TFileId IdOf(const struct stat& Info) {
    return {static_cast<std::uint64_t>(Info.st_dev), static_cast<std::uint64_t>(Info.st_ino)};
}

inline TFileVersion VersionOf(const struct stat& Info) {
    return {IdOf(Info), Nanoseconds(Info.st_mtim), static_cast<std::uint64_t>(Info.st_size)};
}
