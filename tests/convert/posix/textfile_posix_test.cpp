// The text streams on what POSIX alone has: /proc and the kernel's error
// numbers.
#include "textfile.h"

#include <gtest/gtest.h>

#include "pathfiles.h"
#include "scratchfolder.h"
#include "systemerror.h"

namespace {

// A read error is not the end of the file: the stream says which it was.
// /proc/self/mem is a regular file, opened as any log is; reading this
// process's memory from address 0, which is never mapped, fails with EIO.
TEST(TextInputRead, FailedReadIsToldApartFromEnd) {
    TTextInput input = TTextInput::FromFile(InputAt("/proc/self/mem"));
    ASSERT_TRUE(input.IsOpen());
    std::string line = "stale";
    ReadLine(line, input);
    EXPECT_TRUE(input.Eof());
    EXPECT_TRUE(input.Failed());
    EXPECT_EQ(input.Error(), SystemError(EIO));
    EXPECT_EQ(line, "");
}

TEST(TextOutput, FolderCannotBeOpened) {
    TScratchFolder dir;
    const TFolder folder(dir.Path);
    TTextOutput output(folder, LastName(dir.Path));
    EXPECT_TRUE(output.Failed());
    EXPECT_EQ(output.LastError(), SystemError(EISDIR));
    output.WriteVerbatim("ignored\r\n");
    EXPECT_FALSE(output.Close());
}

}  // namespace
