// The text streams on what POSIX alone has: /proc, the kernel's error
// numbers and limits on a child's memory.
#include "textfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "pathfiles.h"
#include "redirection.h"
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

// The address space this process has mapped, from /proc.
rlim_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmSize:"))
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// Standard output holds 64 MiB, cuts part of it back and sends on the rest
// in a child that may map only 16 MiB more than it had when it began: what
// is held waits on disk, never in memory.
TEST(TextOutputHold, StandardOutputHoldsInLittleMemory) {
#if TAVIMOR_SANITIZE
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    constexpr std::size_t Piece = 1 << 20;
    constexpr std::size_t Pieces = 64;
    std::string piece(Piece, '\0');
    for (std::size_t i = 0; i < Piece; ++i)
        piece[i] = static_cast<char>('a' + i % 23);
    TScratchFolder dir;
    const std::string temporary = dir.Folder("temporary");
    const pid_t child = ::fork();
    if (child == 0) {
        const TTemporaryFolderAt scratchHere(temporary);
        const TStandardOutputTo redirected(dir / "standard.log");
        TTextOutput output = TTextOutput::ToStandardOutput();
        const rlim_t room = MappedBytes() + (16 << 20);
        const struct rlimit limit { room, room };
        ::setrlimit(RLIMIT_AS, &limit);
        output.WriteVerbatim("head\r\n");
        output.Hold();
        for (std::size_t i = 0; i < Pieces; ++i)
            output.WriteVerbatim(piece);
        output.CutBack(output.Size() - Piece / 2);
        output.WriteVerbatim("tail");
        output.Release();
        ::_exit(output.Close() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::string expected = "head\r\n";
    for (std::size_t i = 0; i < Pieces; ++i)
        expected += piece;
    expected.resize(expected.size() - Piece / 2);
    expected += "tail";
    const std::string written = ReadBytes(dir / "standard.log");
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    EXPECT_EQ(NamesIn(temporary), std::set<std::string>{});
}

}  // namespace
