#pragma once

#include <string>
#include <string_view>

// Name (a file's, or any value) as the program prints it in a line: as it
// is, unless it holds a control character (bytes 0x00-0x1F and 0x7F, and
// the C1 controls U+0080-U+009F in UTF-8), which would break the line or
// steer the terminal. Such a name is quoted as a POSIX shell reads it back,
// the way `ls --quoting-style=shell-escape` shows it: 'x'$'\n''y.txt'.
// An empty name is printed as ''.
// Inside that quoting, bytes that are no UTF-8 are escaped too, so that the
// line is plain text; outside it, a name's bytes (Shift-JIS among them)
// are never touched.
std::string QuotedName(std::string_view Name);
