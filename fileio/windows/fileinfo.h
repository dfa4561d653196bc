#pragma once

// What a file is, as the platform's calls tell it: the same for every part
// of the file layer that compares files or their times.

#include <windows.h>

#include <cstdint>

#include "fileio.h"

// FILETIME counts 100 ns steps since 1601; only differences matter here.
inline std::int64_t Nanoseconds(FILETIME Time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime) *
           100;
}

inline TFileId IdOf(const BY_HANDLE_FILE_INFORMATION& Info) {
    return {Info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(Info.nFileIndexHigh) << 32) | Info.nFileIndexLow};
}

inline TFileVersion VersionOf(const BY_HANDLE_FILE_INFORMATION& Info) {
    return {IdOf(Info), Nanoseconds(Info.ftLastWriteTime),
            (static_cast<std::uint64_t>(Info.nFileSizeHigh) << 32) | Info.nFileSizeLow};
}
