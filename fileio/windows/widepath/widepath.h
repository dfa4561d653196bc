#pragma once

#include <string>
#include <string_view>

// Inside the program a path is UTF-8; Windows takes UTF-16. These are the
// only places where the two meet, so the system's code page (932 on a
// Japanese Windows, 1252 on an English one) never touches a name.

// UTF-8 to UTF-16. Bytes that are no valid UTF-8 give false (and
// ERROR_NO_UNICODE_TRANSLATION as the last error): such a path names no
// file, and guessing would open the wrong one.
bool ToWide(std::string_view Utf8, std::wstring& Wide);

// UTF-16 to UTF-8. A name with an unpaired surrogate, which Windows allows
// but UTF-8 cannot hold, gives false.
bool ToUtf8(std::wstring_view Wide, std::string& Utf8);

// The form of Path that the wide calls take without a length limit: full,
// with "." and ".." resolved, "/" turned into "\", and the "\\?\" prefix.
// Every name is kept as it is written: a file named like a device (CON.txt)
// stays a file name and never becomes the device, and a folder "sub." is
// never taken for "sub". Empty, with the last error set, when Path is
// empty, is not valid UTF-8 or cannot be made full.
std::wstring LongPath(std::string_view Path);

// The same for a folder's full path with one more name inside it.
std::wstring LongPathIn(const std::wstring& Folder, std::wstring_view Name);

// Whether Name (a file name, no folder) is one that Windows reads as a
// device in an ordinary path: CON, PRN, AUX, NUL, COM1-9 or LPT1-9, with or
// without an extension. Opening such a name can reach the console, a
// printer port or a serial line, and wait on it.
bool IsDeviceName(std::wstring_view Name);
