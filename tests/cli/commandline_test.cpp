#include "commandline.h"

#include <gtest/gtest.h>

namespace {

using TArgs = std::vector<std::string>;

ConversionOptions Channel(bool PartyAndPublic, bool PartyOnly, bool PublicOnly, bool ExceptPlSay = false,
                          std::string OutputFolder = {}) {
    return {PartyAndPublic, PartyOnly, PublicOnly, ExceptPlSay, std::move(OutputFolder)};
}

TEST(CommandLine, OptionsAndPaths) {
    struct TCase {
        TArgs Args;
        ConversionOptions Options;
        TArgs Paths;
    };
    const TCase cases[] = {
        {{"a.txt"}, Channel(true, false, false), {"a.txt"}},
        {{"--party-only", "a.txt", "b"}, Channel(false, true, false), {"a.txt", "b"}},
        {{"--public-only", "a.txt"}, Channel(false, false, true), {"a.txt"}},
        // One radio group: the channel given last wins.
        {{"--party-only", "--public-only", "a.txt"}, Channel(false, false, true), {"a.txt"}},
        {{"--public-only", "--party-and-public", "a.txt"}, Channel(true, false, false), {"a.txt"}},
        {{"--except-pl-say", "--party-only", "a.txt"}, Channel(false, true, false, true), {"a.txt"}},
        // Options may follow the paths; they hold for the whole run.
        {{"a.txt", "--party-only"}, Channel(false, true, false), {"a.txt"}},
        // "--" ends the options; "-" alone is a PATH, standard input.
        {{"--", "--party-only", "-h"}, Channel(true, false, false), {"--party-only", "-h"}},
        {{"-", "--except-pl-say"}, Channel(true, false, false, true), {"-"}},
        {{"--", "-", "./-"}, Channel(true, false, false), {"-", "./-"}},
        // A value follows its flag, or "=" in a long one; the last one wins.
        {{"-o", "out", "a.txt"}, Channel(true, false, false, false, "out"), {"a.txt"}},
        {{"--output-dir", "o 1", "a.txt"}, Channel(true, false, false, false, "o 1"), {"a.txt"}},
        {{"--output-dir=x=y", "a.txt"}, Channel(true, false, false, false, "x=y"), {"a.txt"}},
        {{"a.txt", "-o", "one", "--output-dir=two"}, Channel(true, false, false, false, "two"), {"a.txt"}},
        // A value is taken as it is, even one that looks like an option.
        {{"-o", "--party-only", "a.txt"}, Channel(true, false, false, false, "--party-only"), {"a.txt"}},
        {{"-o", "-", "-"}, Channel(true, false, false, false, "-"), {"-"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        TCommandLine line = ParseCommandLine(c.Args);
        EXPECT_EQ(line.Action, TCommandLine::TAction::Convert);
        EXPECT_EQ(line.Options, c.Options);
        EXPECT_EQ(line.Paths, c.Paths);
    }
}

TEST(CommandLine, HelpAndVersionNeedNoPath) {
    EXPECT_EQ(ParseCommandLine({"-h"}).Action, TCommandLine::TAction::Help);
    EXPECT_EQ(ParseCommandLine({"a.txt", "--help"}).Action, TCommandLine::TAction::Help);
    EXPECT_EQ(ParseCommandLine({"--version"}).Action, TCommandLine::TAction::Version);
}

TEST(CommandLine, UsageErrors) {
    const TArgs cases[] = {
        {},
        {"--party-only", "--except-pl-say"},
        {"--"},
        {"--bogus", "a.txt"},
        {"-x", "a.txt"},
        {"--party-only=1", "a.txt"},
        {"--PARTY-ONLY", "a.txt"},
        // A value missing, or glued to the short form.
        {"a.txt", "-o"},
        {"a.txt", "--output-dir"},
        {"-oout", "a.txt"},
        {"-o", "out"},
    };
    for (const TArgs& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_THROW(ParseCommandLine(args), TUsageError);
    }
}

}  // namespace
