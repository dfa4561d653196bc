/*
 * Checks how names are split under three path styles: FileExtension gives the extension from the
 * last dot of the final name, OutputPath swaps that extension for ".log" or appends ".log" when
 * there is none, and FileNameStart gives where the final name begins. Posix separates at "/" only,
 * code page 932 at "\" only, skipping the trail byte after a lead byte, and UTF-8 on Windows at
 * both. On both Windows styles a drive's colon also ends the prefix, as in "C:chat.txt".
 */
#include "filename.h"

#include <gtest/gtest.h>

namespace {

// One row of PathCases: Extension is what FileExtension must return for Path under Style, and
// Output what OutputPath must return; an empty Extension means none, and ".log" is then appended.
struct TPathCase {
    std::string Path;
    TPathStyle Style;
    std::string Extension;
    std::string Output;
};

// Names a parameter in gtest's failure output; the path goes through PrintToString so raw bytes
// such as a lone 0x83 print escaped.
void PrintTo(const TPathCase& Case, std::ostream* Out) {
    const char* style = Case.Style == TPathStyle::Posix          ? " posix"
                        : Case.Style == TPathStyle::WindowsCp932 ? " windows-cp932"
                                                                 : " windows-utf8";
    *Out << testing::PrintToString(Case.Path) << style;
}

// "表" is 0x95 0x5C and "ソ" is 0x83 0x5C in code page 932: their second
// byte is a backslash that separates nothing.
const std::vector<TPathCase> PathCases = {
    {"/logs/2007.01.17.txt", TPathStyle::Posix, ".txt", "/logs/2007.01.17.log"},
    {"/logs/chat.TXT", TPathStyle::Posix, ".TXT", "/logs/chat.log"},
    {"/logs.old/chat", TPathStyle::Posix, "", "/logs.old/chat.log"},
    {"/logs/.txt", TPathStyle::Posix, ".txt", "/logs/.log"},
    {"/logs/notes.", TPathStyle::Posix, ".", "/logs/notes.log"},
    {"chat.txt", TPathStyle::Posix, ".txt", "chat.log"},
    {"/a\\b.c/chat", TPathStyle::Posix, "", "/a\\b.c/chat.log"},  // a backslash is an ordinary byte here
    {"C:\\logs\\2007.01.17.txt", TPathStyle::WindowsCp932, ".txt", "C:\\logs\\2007.01.17.log"},
    {"C:\\logs.old\\chat", TPathStyle::WindowsCp932, "", "C:\\logs.old\\chat.log"},
    {"C:chat.txt", TPathStyle::WindowsCp932, ".txt", "C:chat.log"},
    {"C:\\a.b/chat", TPathStyle::WindowsCp932, ".b/chat", "C:\\a.log"},  // "/" separates nothing there
    {"C:\\\x95\x5C.txt", TPathStyle::WindowsCp932, ".txt", "C:\\\x95\x5C.log"},
    {"C:\\x.d\\\x83\x5C", TPathStyle::WindowsCp932, "", "C:\\x.d\\\x83\x5C.log"},
    {"C:\\\x83\x5C.d\\log", TPathStyle::WindowsCp932, "", "C:\\\x83\x5C.d\\log.log"},
    {"C:\\d.\x83\x5C", TPathStyle::WindowsCp932, ".\x83\x5C", "C:\\d.log"},
    {"C:\\d\\\x83", TPathStyle::WindowsCp932, "", "C:\\d\\\x83.log"},  // a lead byte cut off at the end
    // UTF-8 paths on Windows: "/" separates too, and no byte is skipped. "あ"
    // is E3 81 82; read as code page 932, its 0x82 would swallow the "\".
    {"C:\\logs\\2007.01.17.txt", TPathStyle::WindowsUtf8, ".txt", "C:\\logs\\2007.01.17.log"},
    {"C:\\a.b/chat", TPathStyle::WindowsUtf8, "", "C:\\a.b/chat.log"},
    {"C:chat.txt", TPathStyle::WindowsUtf8, ".txt", "C:chat.log"},
    {"\\\\?\\C:\\logs.old\\chat", TPathStyle::WindowsUtf8, "", "\\\\?\\C:\\logs.old\\chat.log"},
    {"C:\\d.\xE3\x81\x82\\chat", TPathStyle::WindowsUtf8, "", "C:\\d.\xE3\x81\x82\\chat.log"},
    {"C:\\\xE3\x82\xBD\\\xE8\xA1\xA8.txt", TPathStyle::WindowsUtf8, ".txt", "C:\\\xE3\x82\xBD\\\xE8\xA1\xA8.log"},
    {"C:\\\xED\x95\x9C.d\\log", TPathStyle::WindowsUtf8, "", "C:\\\xED\x95\x9C.d\\log.log"},
};

// Each element of PathCases becomes one instance of ExtensionAndOutputPath, labelled through
// PrintTo above.
class TFileNameTest : public testing::TestWithParam<TPathCase> {};

TEST_P(TFileNameTest, ExtensionAndOutputPath) {
    const TPathCase& c = GetParam();
    EXPECT_EQ(FileExtension(c.Path, c.Style), c.Extension);
    EXPECT_EQ(OutputPath(c.Path, c.Style), c.Output);
}

INSTANTIATE_TEST_SUITE_P(Paths, TFileNameTest, testing::ValuesIn(PathCases));

// The result is the index just past the last separator or drive colon: 0 when there is none, and
// the length when the path ends in one, so "/" gives 1. Under code page 932 "\x95\x5C" gives 0,
// its 0x5C being a trail byte, while "\x5C\x95\x5C" gives 1; under UTF-8 the backslash after a
// three-byte character sits at 3, giving 4.
TEST(FileNameStart, SeparatorsOfEachStyle) {
    EXPECT_EQ(FileNameStart("/a/b", TPathStyle::Posix), 3u);
    EXPECT_EQ(FileNameStart("b", TPathStyle::Posix), 0u);
    EXPECT_EQ(FileNameStart("/", TPathStyle::Posix), 1u);
    EXPECT_EQ(FileNameStart("C:\\a\\b", TPathStyle::WindowsCp932), 5u);
    EXPECT_EQ(FileNameStart("C:b", TPathStyle::WindowsCp932), 2u);
    EXPECT_EQ(FileNameStart("\x95\x5C", TPathStyle::WindowsCp932), 0u);
    EXPECT_EQ(FileNameStart("\x5C\x95\x5C", TPathStyle::WindowsCp932), 1u);
    EXPECT_EQ(FileNameStart("C:\\a/b", TPathStyle::WindowsUtf8), 5u);
    EXPECT_EQ(FileNameStart("C:b", TPathStyle::WindowsUtf8), 2u);
    EXPECT_EQ(FileNameStart("\xE3\x81\x82\\b", TPathStyle::WindowsUtf8), 4u);
    EXPECT_EQ(FileNameStart("b", TPathStyle::WindowsUtf8), 0u);
}

}  // namespace
