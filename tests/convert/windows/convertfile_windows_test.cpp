// ConvertFile on Windows: names that only the wide calls get right, names
// of devices, paths beyond MAX_PATH, and files that other programs hold.
#include "convertfile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "codepage.h"
#include "convertpath.h"
#include "recordingbox.h"
#include "scratchfolder.h"
#include "testoptions.h"

namespace {

const std::string Converted = "A:a\r\n";

// Whatever the system's code page, every name arrives and the output lies
// beside its input under the input's own name. "あ" ends in 0x82 in UTF-8,
// a lead byte of code page 932: read by that code page's rule, the "\"
// after it would separate nothing, and d.あ\chat.txt would give d.log.
TEST(ConvertFileCodePage, NamesOutsideTheCodePage) {
    ASSERT_EQ(CodePageMismatch(), "");
    TScratchFolder dir;
    for (const std::string& name : {Korean + "/" + Korean, So + "/" + Hyo, Hyo + "/" + So + "." + Hyo + "/chat",
                                    "d." + So + "/" + Korean, std::string("あ/chat"), std::string("d.あ/chat")}) {
        SCOPED_TRACE(name);
        const std::string input = dir.File(name + ".txt", OneEntry);
        TRecordingBox box;
        EXPECT_EQ(ConvertPath(input, Both, box), 1);
        EXPECT_EQ(box.Reports, std::vector<TReport>{Completed});
        EXPECT_EQ(ReadBytes(dir / (name + ".log")), Converted);
    }
}

// A name that Windows reads as a device gets the report of an input that
// cannot be opened, at once; so do a folder and a pipe. The output stays
// as it was.
TEST(ConvertFileOnWindows, InputThatCannotBeOpenedLeavesTheOutputAlone) {
    TScratchFolder dir;
    dir.Folder("folder.txt");
    std::vector<std::string> inputs;
    for (const char* name : {"CON.txt", "NUL.txt", "COM1.txt", "aux.txt", "missing.txt", "folder.txt"}) {
        const std::string base = std::string(name).substr(0, std::string(name).size() - 4);
        if (base != "missing" && base != "folder")
            dir.File(name, OneEntry);
        dir.File(base + ".log", "keep me");
        inputs.push_back(dir / name);
    }
    const std::wstring pipeName = L"\\\\.\\pipe\\tavimor-convert-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                     0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    inputs.push_back(Utf8(pipeName));
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        TRecordingBox box;
        EXPECT_EQ(ConvertPath(input, Both, box), 0);
        EXPECT_EQ(box.Reports, std::vector<TReport>{OpenFailed});
    }
    ::CloseHandle(pipe);
    for (const char* base : {"CON", "NUL", "COM1", "aux", "missing", "folder"})
        EXPECT_EQ(ReadBytes(dir / (std::string(base) + ".log")), "keep me") << base;
}

// A read-only .log was protected by the person: refused with the report
// of an output that cannot be made, before anything is written.
TEST(ConvertFileOnWindows, ReadOnlyOutputIsRefused) {
    TScratchFolder dir;
    const std::string input = dir.File("chat.txt", OneEntry);
    dir.File("chat.log", "protected");
    ASSERT_TRUE(::SetFileAttributesW(Long(dir / "chat.log").c_str(), FILE_ATTRIBUTE_READONLY));
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(input, Both, box), 0);
    EXPECT_EQ(box.Reports, std::vector<TReport>{CreateFailed});
    EXPECT_EQ(ReadBytes(dir / "chat.log"), "protected");
    EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"chat.log", "chat.txt"}));
}

// The output replaces a name. When that name is the input's only one (an
// input without ".txt"), the log itself would be gone: refused. A hard
// link between input and output is only a name, and the input keeps its
// bytes.
TEST(ConvertFileOnWindows, OutputNeverTakesTheInputsOnlyName) {
    TScratchFolder dir;
    dir.File("plain.log", OneEntry);
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(dir / "plain.log", Both, box), 0);
    EXPECT_EQ(box.Reports, std::vector<TReport>{CreateFailed});
    EXPECT_EQ(ReadBytes(dir / "plain.log"), OneEntry);

    const std::string hard = dir.File("hard.txt", OneEntry);
    ASSERT_TRUE(::CreateHardLinkW(Long(dir / "hard.log").c_str(), Long(hard).c_str(), nullptr));
    TRecordingBox linked;
    EXPECT_EQ(ConvertPath(hard, Both, linked), 1);
    EXPECT_EQ(linked.Reports, std::vector<TReport>{Completed});
    EXPECT_EQ(ReadBytes(dir / "hard.log"), Converted);
    EXPECT_EQ(ReadBytes(hard), OneEntry);
}

// The game keeps its log open for writing while it runs; converting it
// meanwhile works.
TEST(ConvertFileOnWindows, LogThatTheGameHoldsOpen) {
    TScratchFolder dir;
    const std::string input = dir.File("chat.txt", OneEntry);
    HANDLE game = ::CreateFileW(Long(input).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(input, Both, box), 1);
    ::CloseHandle(game);
    EXPECT_EQ(ReadBytes(dir / "chat.log"), Converted);
}

// Another program may hold the folder open for deletion, as one that is
// about to rename it does: the conversion then cannot keep the folder in
// place, but it still converts.
TEST(ConvertFileOnWindows, FolderThatAnotherProgramHoldsForDeletion) {
    TScratchFolder dir;
    const std::string input = dir.File("logs/chat.txt", OneEntry);
    HANDLE other = ::CreateFileW(Long(dir / "logs").c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(input, Both, box), 1);
    ::CloseHandle(other);
    EXPECT_EQ(ReadBytes(dir / "logs/chat.log"), Converted);
}

// While a report box is open the person may rename the folder, and then
// remove it, whatever the report tells: nothing of the conversion holds it.
TEST(ConvertFileOnWindows, FolderCanBeRenamedAndRemovedWhileTheReportIsOpen) {
    struct TCase {
        const char* Name;
        TReport Report;
    };
    for (const TCase& c : {TCase{"chat.txt", Completed}, TCase{"missing.txt", OpenFailed}}) {
        SCOPED_TRACE(c.Name);
        TScratchFolder dir;
        dir.File("logs/chat.txt", OneEntry);
        TRecordingBox box;
        DWORD renamed = ERROR_GEN_FAILURE;
        bool removed = false;
        box.OnShow = [&] {
            renamed = ::MoveFileW(Long(dir / "logs").c_str(), Long(dir / "moved").c_str()) ? 0 : ::GetLastError();
            RemoveAll(Long(dir / "moved"));
            removed = !Exists(dir / "moved");
        };
        ConvertPath(dir / ("logs/" + std::string(c.Name)), Both, box);
        EXPECT_EQ(box.Reports, std::vector<TReport>{c.Report});
        EXPECT_EQ(renamed, 0u);
        EXPECT_TRUE(removed);
    }
}

// Every name of a path is taken as it is written: the system's own parsing
// would cut a folder's trailing dots and spaces, and convert its namesake
// ("sub" for "sub.") in its place. A folder named "..." is a name too.
TEST(ConvertFileOnWindows, FoldersWhoseNamesEndInDotsOrSpaces) {
    for (const char* folder : {"sub.", "sub ", "sub. .", "..."}) {
        SCOPED_TRACE(std::string("[") + folder + "]");
        TScratchFolder dir;
        const std::string input = dir.File(std::string(folder) + "/same.txt", OneEntry);
        dir.File("sub/same.txt", OneEntry);
        dir.File("sub/same.log", "keep me");
        TRecordingBox box;
        EXPECT_EQ(ConvertPath(input, Both, box), 1);
        EXPECT_EQ(box.Reports, std::vector<TReport>{Completed});
        EXPECT_EQ(ReadBytes(dir / (std::string(folder) + "/same.log")), Converted);
        EXPECT_EQ(ReadBytes(dir / "sub/same.log"), "keep me");
    }
}

// Paths of every spelling: "/" as separator, relative, drive-relative and
// "\\?\" already.
TEST(ConvertFileOnWindows, PathsOfEverySpelling) {
    TScratchFolder dir;
    dir.File("logs/chat.txt", OneEntry);
    wchar_t before[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(Wide(dir.Path).c_str()));
    const std::string drive = dir.Path.substr(0, 2);  // "C:"
    for (const std::string& path :
         {dir.Path + "/logs/chat.txt", std::string("logs\\chat.txt"), std::string("logs/../logs/chat.txt"),
          std::string(".\\logs\\chat.txt"), drive + "logs\\chat.txt", "\\\\?\\" + dir.Path + "\\logs\\chat.txt"}) {
        SCOPED_TRACE(path);
        WriteBytes(dir / "logs/chat.log", "old");
        TRecordingBox box;
        EXPECT_EQ(ConvertPath(path, Both, box), 1);
        EXPECT_EQ(ReadBytes(dir / "logs/chat.log"), Converted);
    }
    ::SetCurrentDirectoryW(before);
}

// Paths far beyond MAX_PATH (260) convert like short ones.
TEST(ConvertFileOnWindows, PathsLongerThanMaxPath) {
    TScratchFolder dir;
    const std::string segment(220, 'd');
    const std::string input = dir.File(segment + "/" + segment + "/" + std::string(220, 'n') + ".txt", OneEntry);
    ASSERT_GT(input.size(), 660u);
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(input, Both, box), 1);
    EXPECT_EQ(ReadBytes(input.substr(0, input.size() - 4) + ".log"), Converted);
}

}  // namespace
