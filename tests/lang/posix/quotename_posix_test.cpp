// The quoting of names checked against the shell it is written for and
// against the ls whose style it follows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "quotednames.h"
#include "scratchfolder.h"

namespace {

// What Command, run by /bin/sh, prints on standard output.
std::string OutputOf(const std::string& Command) {
    std::string output;
    std::FILE* pipe = ::popen(Command.c_str(), "r");
    if (pipe == nullptr)
        return "(cannot run " + Command + ")";
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

bool CanBeAFileName(const std::string& Name) {
    return Name.find('\0') == std::string::npos && Name.find('/') == std::string::npos;
}

// Pasted into bash, a quoted name is the name again, byte for byte.
TEST(QuotedNamePosix, BashReadsTheNameBack) {
    TScratchFolder dir;
    for (const TQuotedName& c : QuotedNames) {
        if (c.Name.find('\0') != std::string::npos || c.Printed == c.Name)
            continue;
        SCOPED_TRACE(testing::PrintToString(c.Name));
        const std::string script = dir.File("script", "printf '%s' " + c.Printed + "\n");
        EXPECT_EQ(OutputOf("bash '" + script + "'"), c.Name);
    }
}

// Each quoted name as coreutils' ls shows it under a UTF-8 locale.
TEST(QuotedNamePosix, AgreesWithLsShellEscape) {
    TScratchFolder dir;
    int folder = 0;
    for (const TQuotedName& c : QuotedNames) {
        if (!CanBeAFileName(c.Name) || c.Printed == c.Name || c.LsDiffers)
            continue;
        SCOPED_TRACE(testing::PrintToString(c.Name));
        // One name per folder, so that the listing is that one line.
        const std::string only = std::to_string(++folder);
        dir.File(only + "/" + c.Name);
        EXPECT_EQ(OutputOf("LC_ALL=C.UTF-8 ls -A --quoting-style=shell-escape '" + dir / only + "'"), c.Printed + "\n");
    }
}

}  // namespace
