// The name of a log's output, beside the log in its folder.
#include "logname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TNameCase {
    std::string Path;
    std::string Output;
};

void PrintTo(const TNameCase& Case, std::ostream* Out) { *Out << testing::PrintToString(Case.Path); }

// Paths that every platform spells alike.
const std::vector<TNameCase> NameCases = {
    {"/logs/2007.01.17.txt", "/logs/2007.01.17.log"},
    {"/logs/chat.TXT", "/logs/chat.log"},
    {"/logs.old/chat", "/logs.old/chat.log"},
    {"/logs/.txt", "/logs/.log"},
    {"/logs/notes.", "/logs/notes.log"},
    {"/logs/chat.log", "/logs/chat.log"},
    {"chat.txt", "chat.log"},
    {"chat", "chat.log"},
};

class TOutputPathTest : public testing::TestWithParam<TNameCase> {};

TEST_P(TOutputPathTest, ExtensionBecomesLog) { EXPECT_EQ(OutputPath(GetParam().Path), GetParam().Output); }

INSTANTIATE_TEST_SUITE_P(Paths, TOutputPathTest, testing::ValuesIn(NameCases));

}  // namespace
