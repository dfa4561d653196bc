#pragma once

#include <string>
#include <string_view>

// Name (a file's, or any value) as the program prints it in a line: as it
// is, unless it holds a character that would break the line, steer the
// terminal or make the line read otherwise than it stands: a control
// (bytes 0x00-0x1F and 0x7F, the C1 controls U+0080-U+009F in UTF-8, and a
// byte 0x80-0x9F outside any UTF-8 sequence, a C1 control to an 8-bit
// terminal), the separators U+2028 and U+2029, or a bidirectional control
// (U+202A-U+202E, U+2066-U+2069). Such a name is quoted as a POSIX shell
// reads it back, the way `ls --quoting-style=shell-escape` shows it:
// 'x'$'\n''y.txt'. An empty name is printed as ''.
// Inside that quoting, bytes that are no UTF-8 are escaped too, so that the
// line is plain text; outside it, a name's bytes (Shift-JIS without a lead
// byte 0x80-0x9F among them) are never touched.
std::string QuotedName(std::string_view Name);
