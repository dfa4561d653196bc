// The text streams on what POSIX alone has: FIFOs, symbolic links, device
// files and the kernel's error numbers.
#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "scratchfolder.h"
#include "systemerror.h"

namespace {

TEST(TextInputOpen, OnlyRegularFilesOpen) {
    TScratchFolder dir;
    dir.File("file.txt", "x\n");
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder.txt").c_str(), 0700), 0);
    ASSERT_EQ(::symlink((dir / "file.txt").c_str(), (dir / "link.txt").c_str()), 0);

    EXPECT_TRUE(TTextInput(dir / "file.txt").IsOpen());
    EXPECT_TRUE(TTextInput(dir / "link.txt").IsOpen());
    EXPECT_FALSE(TTextInput(dir / "missing.txt").IsOpen());
    EXPECT_FALSE(TTextInput(dir / "folder.txt").IsOpen());
    EXPECT_FALSE(TTextInput(dir / "fifo.txt").IsOpen());  // and does not wait for a writer
    EXPECT_FALSE(TTextInput("/dev/null").IsOpen());
    EXPECT_FALSE(TTextInput().IsOpen());
}

// A read error is not the end of the file: the stream says which it was.
TEST(TextInputRead, FailedReadIsToldApartFromEnd) {
    TScratchFolder dir;
    int folder = ::open(dir.Path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    TTextInput input = TTextInput::FromFile(TInputFile::Adopt(folder));  // read() gives EISDIR
    std::string line = "stale";
    ReadLine(line, input);
    EXPECT_TRUE(input.Eof());
    EXPECT_TRUE(input.Failed());
    EXPECT_EQ(input.Error(), SystemError(EISDIR));
    EXPECT_EQ(line, "");
}

TEST(TextOutput, FolderCannotBeOpened) {
    TScratchFolder dir;
    TTextOutput output(dir.Path);
    EXPECT_TRUE(output.Failed());
    EXPECT_EQ(output.LastError(), SystemError(EISDIR));
    output.Write("ignored\n");
    EXPECT_FALSE(output.Close());
}

}  // namespace
