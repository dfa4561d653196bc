#pragma once

#include <cstddef>
#include <string_view>

// How paths are spelt. Inside the program a path is a byte string: on POSIX
// the system's own bytes, on Windows UTF-8, whatever the system's code page
// (UTF-16 exists only at the calls). Where a file name starts is each
// platform's rule, in its own filename.cpp.

// Offset of the file name within Path: it follows the last "/" on POSIX,
// the last "\", "/" or ":" on Windows.
std::size_t FileNameStart(std::string_view Path);

// The file name's last "." and all after it; empty when the name has no ".".
std::string_view FileExtension(std::string_view Path);
