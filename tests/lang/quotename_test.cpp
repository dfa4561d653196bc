/*
 * Checks QuotedName against the shared table of names, then puts each byte value between two
 * letters and holds that the printed name never holds a newline, carriage return or NUL.
 */
#include "quotename.h"

#include <gtest/gtest.h>

#include "quotednames.h"

namespace {

TEST(QuotedName, ControlCharactersQuoteTheNameAsAShellReadsIt) {
    for (const TQuotedName& c : QuotedNames) {
        SCOPED_TRACE(testing::PrintToString(c.Name));
        EXPECT_EQ(QuotedName(c.Name), c.Printed);
    }
}

// However it is quoted, a name stays on one line.
TEST(QuotedName, EveryByteGivesOneLine) {
    for (int byte = 0; byte < 256; ++byte) {
        const std::string name = "a" + std::string(1, static_cast<char>(byte)) + "b";
        SCOPED_TRACE(byte);
        const std::string printed = QuotedName(name);
        EXPECT_EQ(printed.find_first_of(std::string("\n\r\0", 3)), std::string::npos);
        // A name changes only for bytes below 0x20, 0x7F and 0x80-0x9F: byte 0x41 gives "aAb"
        // unchanged, while 0x0A is quoted.
        EXPECT_EQ(printed == name, byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte > 0x9F));
    }
}

}  // namespace
