#pragma once

// Paths are byte strings. Three rules find the file name in one:
//  - Posix:        the file name follows the last "/";
//  - WindowsCp932: it follows the last "\" or ":", where a 0x5C that is the
//                  second byte of a Shift-JIS (code page 932) character is
//                  no separator;
//  - WindowsUtf8:  it follows the last "\", "/" or ":" of a UTF-8 path, as
//                  this program spells every path on Windows. UTF-8 never
//                  puts 0x5C inside a character, so no byte is skipped.
enum class TPathStyle { Posix, WindowsCp932, WindowsUtf8 };
