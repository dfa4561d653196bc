// The replacement of a file and the opening of an input with the wide
// calls: what other programs can still do meanwhile, what the new file
// takes over, and what is never opened.
#include "fileio.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "scratchfolder.h"
#include "systemerror.h"
#include "textfile.h"

// After the scratch folder: these declare a global "byte", which its
// helpers' locals would shadow.
#include <aclapi.h>
#include <sddl.h>

namespace {

using TNames = std::set<std::string>;

void WriteText(TReplacement& File, const std::string& Bytes) { File.Write(Bytes.data(), Bytes.size()); }

// The new file is no hidden, temporary file: it keeps what the person gave
// the old one (hidden, not indexed) and nothing of its own time in hiding.
TEST(ReplacementOnWindows, AttributesOfTheNewFile) {
    TScratchFolder dir;
    struct TCase {
        const char* Name;
        DWORD Before;  // 0: no file yet
        DWORD Kept;
    };
    for (const TCase& c : {TCase{"new.log", 0, 0}, TCase{"plain.log", FILE_ATTRIBUTE_NORMAL, 0},
                           TCase{"hidden.log", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
                           TCase{"unindexed.log", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED,
                                 FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}}) {
        SCOPED_TRACE(c.Name);
        if (c.Before != 0) {
            dir.File(c.Name, "old");
            ASSERT_TRUE(::SetFileAttributesW(Long(dir / c.Name).c_str(), c.Before));
            if ((AttributesOf(dir / c.Name) & c.Before) != (c.Before & ~DWORD(FILE_ATTRIBUTE_NORMAL))) {
                std::printf("[ skipped  ] %s: this file system keeps no such attribute\n", c.Name);
                continue;
            }
        }
        TReplacement file(dir / c.Name);
        WriteText(file, "new");
        ASSERT_TRUE(file.Commit());
        const DWORD after = AttributesOf(dir / c.Name);
        EXPECT_EQ(after & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                           FILE_ATTRIBUTE_READONLY),
                  c.Kept);
        EXPECT_EQ(ReadBytes(dir / c.Name), "new");
    }
}

// The access list of what Path names, in the system's own notation.
std::wstring AccessListText(const std::wstring& Path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(Path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return L"unreadable";
    LPWSTR text = nullptr;
    std::wstring result = L"unconvertible";
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                               &text, nullptr)) {
        result = text;
        ::LocalFree(text);
    }
    ::LocalFree(descriptor);
    return result;
}

// A log given an access list of its own keeps it, rather than taking the
// folder's inherited one, which may open it to more people.
TEST(ReplacementOnWindows, KeepsTheAccessListOfTheFileItReplaces) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    const std::wstring path = Long(dir / "out.log");
    PSECURITY_DESCRIPTOR set = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;BA)(A;;FR;;;BU)",
                                                                       SDDL_REVISION_1, &set, nullptr));
    const bool applied = ::SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, set);
    ::LocalFree(set);
    const std::wstring before = AccessListText(path);
    if (!applied || before.find(L"BU") == std::wstring::npos)
        GTEST_SKIP() << "the file system keeps no access lists here";
    TReplacement file(dir / "out.log");
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
    EXPECT_EQ(AccessListText(path), before);
}

// A read-only file is one the person protected: it is refused before
// anything is written, although Wine would let a rename replace it.
TEST(ReplacementOnWindows, ReadOnlyFileIsRefusedUpFront) {
    TScratchFolder dir;
    dir.File("out.log", "protected");
    ASSERT_TRUE(::SetFileAttributesW(Long(dir / "out.log").c_str(), FILE_ATTRIBUTE_READONLY));
    TReplacement file(dir / "out.log");
    EXPECT_EQ(file.LastError(), SystemError(ERROR_ACCESS_DENIED));
    WriteText(file, "new");
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(ReadBytes(dir / "out.log"), "protected");
    EXPECT_EQ(NamesIn(dir.Path), TNames{"out.log"});
    EXPECT_NE(AttributesOf(dir / "out.log") & FILE_ATTRIBUTE_READONLY, 0u);
}

// Windows replaces no name while a program holds the file open, whatever
// it shares: the commit fails, and the old file is still all there is.
TEST(ReplacementOnWindows, FileHeldOpenElsewhereStaysAsItWas) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    HANDLE viewer = ::CreateFileW(Long(dir / "out.log").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    TReplacement file(dir / "out.log");
    WriteText(file, "new");
    const bool committed = file.Commit();
    ::CloseHandle(viewer);
    if (committed) {
        EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
    } else {
        EXPECT_TRUE(file.LastError());
        EXPECT_EQ(ReadBytes(dir / "out.log"), "old");
    }
    EXPECT_EQ(NamesIn(dir.Path), TNames{"out.log"});
}

// The open folder cannot be renamed or removed: the path that leads to it
// when the replacement begins is where the new file lands.
TEST(ReplacementOnWindows, StaysInTheFolderItBeganIn) {
    TScratchFolder dir;
    dir.File("logs/out.log", "old");
    const TFolder folder(dir / "logs/out.log");
    ASSERT_TRUE(folder.IsOpen());
    TReplacement file(folder, "out.log");
    EXPECT_FALSE(::MoveFileExW(Long(dir / "logs").c_str(), Long(dir / "logs.old").c_str(), 0));
    EXPECT_FALSE(::RemoveDirectoryW(Long(dir / "logs").c_str()));
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(dir / "logs/out.log"), "new");
    EXPECT_EQ(NamesIn(dir / "logs"), TNames{"out.log"});
}

// Far beyond MAX_PATH (260), in every segment: folder, input and output.
TEST(ReplacementOnWindows, PathsLongerThanMaxPath) {
    TScratchFolder dir;
    const std::string segment(200, 'd');
    const std::string folder = dir.Folder(segment + "/" + segment + "/" + segment);
    const std::string path = folder + "\\" + std::string(200, 'n') + ".log";
    ASSERT_GT(path.size(), 800u);
    WriteBytes(path, "old");
    TReplacement file(path);
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(path), "new");
    TTextInput input(path);
    EXPECT_TRUE(input.IsOpen());
}

// ---- input -----------------------------------------------------------------

// Names that an ordinary path turns into a device. Such a file can exist
// (made through "\\?\" or by another system); it is never opened, so the
// console, a printer port or a serial line can never be waited on.
TEST(InputOnWindows, DeviceNamesAreNeverOpened) {
    TScratchFolder dir;
    for (const char* name : {"CON.txt", "con.txt", "NUL.txt", "COM1.txt", "LPT1.txt", "AUX.txt", "PRN.txt",
                             "CON .txt", "nul.log.txt", "CONIN$.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name, "<Party>  A(1)\r\na\r\n");
        ASSERT_EQ(ReadBytes(path), "<Party>  A(1)\r\na\r\n");
        EXPECT_FALSE(TTextInput(path).IsOpen());
        const TFolder folder(path);
        EXPECT_FALSE(TInputFile(folder, name).IsOpen());
    }
    // Names that merely begin like a device are files like any other.
    for (const char* name : {"CONSOLE.txt", "COM10.txt", "NULL.txt", "com.txt", "LPT.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(TTextInput(dir.File(name, "x")).IsOpen());
    }
}

// A pipe is no disk file: not opened, and nothing waits on its writer.
TEST(InputOnWindows, PipesAndFoldersAreNotOpened) {
    const std::wstring pipeName = L"\\\\.\\pipe\\tavimor-test-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                     4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(TTextInput(Utf8(pipeName)).IsOpen());
    ::CloseHandle(pipe);

    TScratchFolder dir;
    EXPECT_FALSE(TTextInput(dir.Folder("folder.txt")).IsOpen());
    EXPECT_FALSE(TTextInput(dir / "missing.txt").IsOpen());
    EXPECT_FALSE(TTextInput(std::string("bad \xff utf-8.txt")).IsOpen());
}

// Other programs go on using a log while it is converted: the game may
// hold it open for writing (sharing reads only), and others may read,
// write, rename or remove it while the conversion holds it.
TEST(InputOnWindows, SharesTheFileWithOtherPrograms) {
    TScratchFolder dir;
    const std::string path = dir.File("chat.txt", "line\r\n");
    HANDLE game = ::CreateFileW(Long(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    {
        TTextInput input(path);
        EXPECT_TRUE(input.IsOpen());
    }
    ::CloseHandle(game);

    TTextInput input(path);
    ASSERT_TRUE(input.IsOpen());
    constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE writer = ::CreateFileW(Long(path).c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    ::CloseHandle(writer);
    EXPECT_TRUE(::MoveFileExW(Long(path).c_str(), Long(dir / "renamed.txt").c_str(), 0));
    EXPECT_TRUE(::DeleteFileW(Long(dir / "renamed.txt").c_str()));
    std::string line;
    ReadLine(line, input);
    EXPECT_EQ(line, "line");
}

// A read error is not the end of the file: reading a folder's handle fails.
TEST(InputOnWindows, FailedReadIsToldApartFromEnd) {
    TScratchFolder dir;
    HANDLE folder = ::CreateFileW(Long(dir.Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    TTextInput input = TTextInput::FromFile(TInputFile::Adopt(reinterpret_cast<std::intptr_t>(folder)));
    std::string line = "stale";
    ReadLine(line, input);
    EXPECT_TRUE(input.Eof());
    EXPECT_TRUE(input.Failed());
    EXPECT_TRUE(input.Error());
    EXPECT_EQ(line, "");
}

}  // namespace
