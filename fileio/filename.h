#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "nativepath.h"
#include "pathstyle.h"

// Offset of the file name within Path.
std::size_t FileNameStart(std::string_view Path, TPathStyle Style = NativePathStyle);

// The file name's last "." and all after it; empty when the name has no ".".
std::string_view FileExtension(std::string_view Path, TPathStyle Style = NativePathStyle);

// Path with its extension replaced by ".log", or ".log" appended when the
// file name has none. The result always lies in the same folder.
std::string OutputPath(std::string_view Path, TPathStyle Style = NativePathStyle);

// Whether Byte opens a two-byte character in code page 932.
constexpr bool IsCp932LeadByte(unsigned char Byte) {
    return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
}
