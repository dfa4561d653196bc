// Paths as the program spells them on Windows: UTF-8, where "\", "/" and
// the ":" after a drive separate, and no byte of a character is skipped.
#include "filename.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TPathCase {
    std::string Path;
    std::size_t NameStart;
    std::string Extension;
};

void PrintTo(const TPathCase& Case, std::ostream* Out) { *Out << testing::PrintToString(Case.Path); }

// "あ" is E3 81 82 in UTF-8: read as code page 932, its 0x82 would be a
// lead byte and swallow the "\" after it. "ソ" and "表" end in 0x5C in code
// page 932, never in UTF-8.
const std::vector<TPathCase> PathCases = {
    {"C:\\logs\\2007.01.17.txt", 8, ".txt"},
    {"C:\\logs.old\\chat", 12, ""},
    {"C:\\a.b/chat", 7, ""},
    {"C:chat.txt", 2, ".txt"},
    {"b", 0, ""},
    {"\\\\?\\C:\\logs.old\\chat", 16, ""},
    {"\\\\server\\share\\chat.TXT", 15, ".TXT"},
    {"C:\\d.\xE3\x81\x82\\chat", 9, ""},
    {"\xE3\x81\x82\\b", 4, ""},
    {"C:\\\xE3\x82\xBD\\\xE8\xA1\xA8.txt", 7, ".txt"},
    {"C:\\\xED\x95\x9C.d\\log", 9, ""},
};

class TFileNameTest : public testing::TestWithParam<TPathCase> {};

TEST_P(TFileNameTest, NameStartAndExtension) {
    const TPathCase& c = GetParam();
    EXPECT_EQ(FileNameStart(c.Path), c.NameStart);
    EXPECT_EQ(FileExtension(c.Path), c.Extension);
}

INSTANTIATE_TEST_SUITE_P(WindowsPaths, TFileNameTest, testing::ValuesIn(PathCases));

}  // namespace
