// Paths as POSIX spells them: only "/" separates names.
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

const std::vector<TPathCase> PathCases = {
    {"/logs/2007.01.17.txt", 6, ".txt"},
    {"/logs/chat.TXT", 6, ".TXT"},
    {"/logs.old/chat", 10, ""},
    {"/logs/.txt", 6, ".txt"},
    {"/logs/notes.", 6, "."},
    {"chat.txt", 0, ".txt"},
    {"/", 1, ""},
    {"", 0, ""},
    // A backslash and a colon are ordinary bytes of a name here.
    {"/a\\b.c/chat", 7, ""},
    {"/logs/a.b\\chat", 6, ".b\\chat"},
    {"/logs/c:chat.txt", 6, ".txt"},
};

class TFileNameTest : public testing::TestWithParam<TPathCase> {};

TEST_P(TFileNameTest, NameStartAndExtension) {
    const TPathCase& c = GetParam();
    EXPECT_EQ(FileNameStart(c.Path), c.NameStart);
    EXPECT_EQ(FileExtension(c.Path), c.Extension);
}

INSTANTIATE_TEST_SUITE_P(PosixPaths, TFileNameTest, testing::ValuesIn(PathCases));

}  // namespace
