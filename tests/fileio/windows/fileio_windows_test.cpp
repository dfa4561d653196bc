// The replacement of a file and the opening of an input with the wide
// calls: what other programs can still do meanwhile, what the new file
// takes over, and what is never opened.
#include "fileio.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fileio-native.h"
#include "hiddenfiles.h"
#include "replacementsupport.h"
#include "pathfiles.h"
#include "scratchfolder.h"
#include "systemerror.h"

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
    for (const TCase& c :
         {TCase{"new.log", 0, 0}, TCase{"plain.log", FILE_ATTRIBUTE_NORMAL, 0},
          TCase{"hidden.log", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
          TCase{"unindexed.log", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}}) {
        SCOPED_TRACE(c.Name);
        if (c.Before != 0) {
            dir.File(c.Name, "old");
            ASSERT_TRUE(::SetFileAttributesW(Long(dir / c.Name).c_str(), c.Before));
            if ((AttributesOf(dir / c.Name) & c.Before) != (c.Before & ~DWORD(FILE_ATTRIBUTE_NORMAL))) {
                std::printf("[ skipped  ] %s: this file system keeps no such attribute\n", c.Name);
                continue;
            }
        }
        TReplacementAt file(dir / c.Name);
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
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;BA)(A;;FR;;;BU)", SDDL_REVISION_1,
                                                                       &set, nullptr));
    const bool applied = ::SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, set);
    ::LocalFree(set);
    const std::wstring before = AccessListText(path);
    if (!applied || before.find(L"BU") == std::wstring::npos)
        GTEST_SKIP() << "the file system keeps no access lists here";
    TReplacementAt file(dir / "out.log");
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
    TReplacementAt file(dir / "out.log");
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
    TReplacementAt file(dir / "out.log");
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
    TReplacementAt file(path);
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(path), "new");
    EXPECT_TRUE(InputAt(path).IsOpen());
}

// ---- hidden files ----------------------------------------------------------

// Sets the time of the last write of the file or folder at Path to Age
// (nanoseconds) ago.
void SetWrittenAgo(const std::string& Path, std::int64_t Age) {
    HANDLE file = ::CreateFileW(Long(Path).c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Path;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const std::uint64_t then = ((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
                               std::uint64_t(Age / 100);
    const FILETIME written{static_cast<DWORD>(then), static_cast<DWORD>(then >> 32)};
    EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &written));
    ::CloseHandle(file);
}

constexpr std::int64_t Hour = 60ll * 60 * 1000000000;

// A handle that another program holds on Path, sharing everything.
class THeldOpen {
public:
    explicit THeldOpen(const std::string& Path)
        : Handle(::CreateFileW(Long(Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~THeldOpen() {
        if (Handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(Handle);
    }
    THeldOpen(const THeldOpen&) = delete;
    THeldOpen& operator=(const THeldOpen&) = delete;
    bool IsOpen() const { return Handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE Handle;
};

// The random part of hidden names fixed for the life of this object.
class TFixedRandom {
public:
    static constexpr std::uint64_t Value = 0xF1C5ED;
    TFixedRandom() : Before(SwapHiddenRandom([] { return Value; })) {}
    ~TFixedRandom() { SwapHiddenRandom(Before); }
    TFixedRandom(const TFixedRandom&) = delete;
    TFixedRandom& operator=(const TFixedRandom&) = delete;

private:
    THiddenRandom Before;
};

// A replacement sweeps its folder of what killed runs left: a hidden file
// of the user's own, with no other name, unwritten for a day, that nobody
// holds open, read-only or not. Anything else with a hidden name stays.
TEST(LeftoversOnWindows, AReplacementRemovesOnlyAKilledRunsFiles) {
    enum class TKind { File, ReadOnly, HeldOpen, SecondName, Folder };
    struct TCase {
        const char* What;
        TKind Kind;
        std::int64_t Age;
        bool Removed;
    };
    const TCase cases[] = {
        {"a day and a minute old", TKind::File, 24 * Hour + Hour / 60, true},
        {"a week old and read-only", TKind::ReadOnly, 7 * 24 * Hour, true},
        {"fresh", TKind::File, 0, false},
        {"23 hours old", TKind::File, 23 * Hour, false},
        {"held open by another handle", TKind::HeldOpen, 48 * Hour, false},
        {"one of two names of a file", TKind::SecondName, 48 * Hour, false},
        {"a folder", TKind::Folder, 48 * Hour, false},
    };
    TScratchFolder dir;
    dir.File("out.log", "old");
    std::vector<std::string> names;
    std::vector<std::unique_ptr<THeldOpen>> held;
    for (const TCase& c : cases) {
        const std::string name = HiddenNameFrom(0xA0 + names.size());
        names.push_back(name);
        if (c.Kind == TKind::Folder)
            dir.Folder(name);
        else
            dir.File(name, "a killed run's copy");
        if (c.Kind == TKind::SecondName)
            MakeHardLink(dir / name, dir / "second name.txt");
        SetWrittenAgo(dir / name, c.Age);
        if (c.Kind == TKind::ReadOnly) {
            ASSERT_TRUE(::SetFileAttributesW(Long(dir / name).c_str(), FILE_ATTRIBUTE_READONLY));
        }
        if (c.Kind == TKind::HeldOpen) {
            held.push_back(std::make_unique<THeldOpen>(dir / name));
            ASSERT_TRUE(held.back()->IsOpen());
        }
    }
    TReplacementAt file(dir / "out.log");
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
    TNames expected{"out.log", "second name.txt"};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (!cases[i].Removed)
            expected.insert(names[i]);
    EXPECT_EQ(NamesIn(dir.Path), expected);
    EXPECT_EQ(ReadBytes(dir / "second name.txt"), "a killed run's copy");
}

// A folder is swept once while it changes only by this process's hand:
// a drop of thousands of logs must not list it thousands of times. A
// killed run's file that holds the name a replacement would use is then
// still taken away, by that replacement, and its name used.
TEST(LeftoversOnWindows, UnchangedFolderIsNotSweptAgainButATargetsOwnNameIsFreed) {
    TScratchFolder dir;
    {
        TReplacementAt first(dir / "first.log");
        WriteText(first, "1");
        ASSERT_TRUE(first.Commit());
    }
    FILETIME swept{};
    {
        HANDLE folder = ::CreateFileW(Long(dir.Path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(folder, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(::GetFileTime(folder, nullptr, nullptr, &swept));
        ::CloseHandle(folder);
    }
    // Two leftovers appear, and the folder looks as it did when swept.
    const std::string stray = HiddenNameFrom(0x5742A7);
    const std::string ownName = HiddenNameFor("second.log", 0, nullptr);
    for (const std::string& name : {stray, ownName}) {
        dir.File(name, "a killed run's copy");
        SetWrittenAgo(dir / name, 48 * Hour);
    }
    {
        HANDLE folder = ::CreateFileW(Long(dir.Path).c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(folder, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(::SetFileTime(folder, nullptr, nullptr, &swept));
        ::CloseHandle(folder);
    }
    {
        TReplacementAt third(dir / "third.log");
        WriteText(third, "3");
        ASSERT_TRUE(third.Commit());
    }
    EXPECT_EQ(NamesIn(dir.Path), (TNames{"first.log", "third.log", stray, ownName}));
    {
        TReplacementAt second(dir / "second.log");
        WriteText(second, "2");
        ASSERT_TRUE(second.Commit());
    }
    EXPECT_EQ(NamesIn(dir.Path), (TNames{"first.log", "second.log", "third.log", stray}));
    EXPECT_EQ(ReadBytes(dir / "second.log"), "2");
}

// A name that is taken moves the replacement on to the next: past the
// target's own names, held by live runs, to a random one. When every name
// it may try is taken, it gives up with the error of the last, writes
// nothing and leaves the folder as it was, rather than trying for ever.
TEST(ReplacementOnWindows, HiddenNamesTakenByLiveRunsAreBounded) {
    const TFixedRandom fixed;
    const std::string randomName = HiddenNameFrom(TFixedRandom::Value);
    TNames every;
    for (unsigned attempt = 0; attempt < HiddenTries; ++attempt)
        every.insert(HiddenNameFor("out.log", attempt, HiddenRandom));
    TNames targetsOwn = every;
    targetsOwn.erase(randomName);
    for (const bool allTaken : {false, true}) {
        SCOPED_TRACE(allTaken ? "every name taken" : "the target's own names taken");
        TScratchFolder dir;
        dir.File("out.log", "old");
        std::vector<std::unique_ptr<THeldOpen>> liveRuns;
        for (const std::string& name : allTaken ? every : targetsOwn) {
            dir.File(name, "a live run's content");
            liveRuns.push_back(std::make_unique<THeldOpen>(dir / name));
            ASSERT_TRUE(liveRuns.back()->IsOpen());
        }
        const TNames before = NamesIn(dir.Path);
        TReplacementAt file(dir / "out.log");
        WriteText(file, "new");
        if (allTaken) {
            EXPECT_EQ(file.LastError(), SystemError(ERROR_FILE_EXISTS));
            EXPECT_FALSE(file.Commit());
            EXPECT_EQ(ReadBytes(dir / "out.log"), "old");
        } else {
            EXPECT_TRUE(file.Commit());
            EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
        }
        EXPECT_EQ(NamesIn(dir.Path), before);
    }
}

// ---- input -----------------------------------------------------------------

// Names that an ordinary path turns into a device. Such a file can exist
// (made through "\\?\" or by another system); it is never opened, so the
// console, a printer port or a serial line can never be waited on.
TEST(InputOnWindows, DeviceNamesAreNeverOpened) {
    TScratchFolder dir;
    for (const char* name : {"CON.txt", "con.txt", "NUL.txt", "COM1.txt", "LPT1.txt", "AUX.txt", "PRN.txt", "CON .txt",
                             "nul.log.txt", "CONIN$.txt"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.File(name, "<Party>  A(1)\r\na\r\n");
        ASSERT_EQ(ReadBytes(path), "<Party>  A(1)\r\na\r\n");
        EXPECT_FALSE(InputAt(path).IsOpen());
    }
    // Names that merely begin like a device are files like any other.
    for (const char* name : {"CONSOLE.txt", "COM10.txt", "NULL.txt", "com.txt", "LPT.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(InputAt(dir.File(name, "x")).IsOpen());
    }
}

// A pipe is no disk file: not opened, and nothing waits on its writer.
TEST(InputOnWindows, PipesAndFoldersAreNotOpened) {
    const std::wstring pipeName = L"\\\\.\\pipe\\tavimor-test-" + std::to_wstring(::GetCurrentProcessId()) + L".txt";
    HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                     0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(InputAt(Utf8(pipeName)).IsOpen());
    ::CloseHandle(pipe);

    TScratchFolder dir;
    EXPECT_FALSE(InputAt(dir.Folder("folder.txt")).IsOpen());
    EXPECT_FALSE(InputAt(dir / "missing.txt").IsOpen());
    EXPECT_FALSE(InputAt(std::string("bad \xff utf-8.txt")).IsOpen());
}

// Other programs go on using a log while it is converted: the game may
// hold it open for writing (sharing reads only), and others may read,
// write, rename or remove it while the conversion holds it.
TEST(InputOnWindows, SharesTheFileWithOtherPrograms) {
    TScratchFolder dir;
    const std::string path = dir.File("chat.txt", "line\r\n");
    HANDLE game = ::CreateFileW(Long(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(game, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(InputAt(path).IsOpen());
    ::CloseHandle(game);

    TInputFile input = InputAt(path);
    ASSERT_TRUE(input.IsOpen());
    constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE writer = ::CreateFileW(Long(path).c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    ::CloseHandle(writer);
    EXPECT_TRUE(::MoveFileExW(Long(path).c_str(), Long(dir / "renamed.txt").c_str(), 0));
    EXPECT_TRUE(::DeleteFileW(Long(dir / "renamed.txt").c_str()));
    char bytes[16];
    std::error_code error;
    ASSERT_EQ(input.Read(bytes, sizeof bytes, error), 6);
    EXPECT_EQ(std::string(bytes, 6), "line\r\n");
}

// A read error is not the end of the file: reading a folder's handle fails,
// and the read says so.
TEST(InputOnWindows, FailedReadIsToldApartFromEnd) {
    TScratchFolder dir;
    HANDLE folder = ::CreateFileW(Long(dir.Path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(folder, INVALID_HANDLE_VALUE);
    char byte = 0;
    std::error_code error;
    EXPECT_EQ(ReadSome(reinterpret_cast<std::intptr_t>(folder), &byte, 1, error), -1);
    EXPECT_TRUE(error);
    ::CloseHandle(folder);
}

// A read that fails after bytes came fails with its own error, and a pipe
// whose writer has gone ends. The pipe is read message by message: the
// first message fits the read, the second is longer and its read fails
// with ERROR_MORE_DATA.
TEST(InputOnWindows, ReadFailsAfterBytesCame) {
    const std::wstring name = L"\\\\.\\pipe\\tavimor-read-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_MESSAGE | PIPE_WAIT, 1, 4096, 4096,
                                       0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = ::CreateFileW(name.c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    DWORD mode = PIPE_READMODE_MESSAGE;
    ASSERT_TRUE(::SetNamedPipeHandleState(client, &mode, nullptr, nullptr));
    for (const std::string message : {"first", "too long"}) {
        DWORD put = 0;
        ASSERT_TRUE(::WriteFile(server, message.data(), DWORD(message.size()), &put, nullptr));
    }
    const auto handle = reinterpret_cast<std::intptr_t>(client);
    char bytes[5];
    std::error_code error;
    EXPECT_EQ(ReadSome(handle, bytes, sizeof bytes, error), 5);
    EXPECT_EQ(std::string(bytes, 5), "first");
    EXPECT_FALSE(error);
    EXPECT_EQ(ReadSome(handle, bytes, sizeof bytes, error), -1);
    EXPECT_EQ(error, std::error_code(ERROR_MORE_DATA, std::system_category()));
    std::error_code rest;
    EXPECT_EQ(ReadSome(handle, bytes, sizeof bytes, rest), 3);
    ::CloseHandle(server);
    EXPECT_EQ(ReadSome(handle, bytes, sizeof bytes, rest), 0);
    EXPECT_FALSE(rest);
    ::CloseHandle(client);
}

}  // namespace
