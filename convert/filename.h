#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Paths are byte strings. Two rules find the file name in one:
//  - Posix:   the file name follows the last "/" (this platform);
//  - Windows: it follows the last "\" or ":", where a 0x5C that is the second
//             byte of a Shift-JIS (code page 932) character is no separator.
enum class TPathStyle { Posix, Windows };

// Offset of the file name within Path.
std::size_t FileNameStart(std::string_view Path, TPathStyle Style = TPathStyle::Posix);

// The file name's last "." and all after it; empty when the name has no ".".
std::string_view FileExtension(std::string_view Path, TPathStyle Style = TPathStyle::Posix);

// Path with its extension replaced by ".log", or ".log" appended when the
// file name has none. The result always lies in the same folder.
std::string OutputPath(std::string_view Path, TPathStyle Style = TPathStyle::Posix);

// Whether Byte opens a two-byte character in code page 932.
constexpr bool IsCp932LeadByte(unsigned char Byte) {
    return (Byte >= 0x81 && Byte <= 0x9F) || (Byte >= 0xE0 && Byte <= 0xFC);
}
