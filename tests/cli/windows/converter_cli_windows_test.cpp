// tavimor-convert.exe run as a Windows process: reports in UTF-8 whatever
// the code page, device names, and a run killed midway.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "codepage.h"
#include "clitexts.h"
#include "languagerun.h"
#include "scratchfolder.h"
#include "toolrun.h"

namespace {

const std::string OneEntryLog = "[10:00] <Party>  Alice(1)\r\nhi all\r\n";
const std::string Converted = "Alice:hi all\r\n";

class ConverterCliOnWindows : public testing::Test {
protected:
    TScratchFolder Dir;
};

// Arguments come in as UTF-16 and reports go out as UTF-8 when redirected,
// byte for byte, whatever the system's code page: Korean, which code page
// 932 cannot hold, and folders whose code page 932 form holds 0x5C.
TEST_F(ConverterCliOnWindows, CodePageReportsAreUtf8) {
    ASSERT_EQ(CodePageMismatch(), "");
    const std::string korean = Dir.File(Korean + ".txt", OneEntryLog);
    const std::string so = Dir.Folder(So);
    Dir.File(So + "/" + Hyo + ".txt", OneEntryLog);
    const std::string inHyo = Dir.File(Hyo + "/" + So + ".txt", "[10:00] <Party>  Alice\r\n\r\n");
    const TToolRun run = RunTool({"--except-pl-say", korean, so, inHyo});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, korean + Done + so + "\\" + Hyo + ".txt" + Done);
    EXPECT_EQ(run.Err, inHyo + ": 1行目のログが不正です。\n");
    EXPECT_EQ(ReadBytes(Dir / (Korean + ".log")), Converted);
    EXPECT_EQ(ReadBytes(Dir / (So + "/" + Hyo + ".log")), Converted);
    EXPECT_EQ(ReadBytes(Dir / (Hyo + "/" + So + ".log")), "");
}

// Windows lets an argument hold an unpaired surrogate, which no UTF-8 path
// can spell: it is a wrong command line, not a path to guess at.
TEST_F(ConverterCliOnWindows, ArgumentThatIsNotUnicodeIsAUsageError) {
    const std::string log = Dir.File("chat.txt", OneEntryLog);
    const std::wstring unpaired = Wide(Dir.Path) + L"\\a" + wchar_t(0xD800) + L"b.txt";
    const TToolRun run = TToolProcess({Wide(log), unpaired}, false).Wait();
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err, "tavimor-convert: argument 2 is not valid Unicode\n");
    EXPECT_FALSE(Exists(Dir / "chat.log"));
}

// The same in the user's language: English, or Japanese in the run under
// a Japanese interface language.
TEST(ConverterCliWindowsLanguage, ArgumentThatIsNotUnicodeInTheUsersLanguage) {
    TScratchFolder dir;
    for (TLanguage language : LanguagesHere()) {
        const TLanguageScope scope(language);
        const std::wstring unpaired = Wide(dir.Path) + L"\\a" + wchar_t(0xDC00) + L".txt";
        const TToolRun run = TToolProcess({unpaired}, false).Wait();
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err, language == TLanguage::Japanese ? "tavimor-convert: 引数 1 は正しい Unicode ではありません\n"
                                                           : "tavimor-convert: argument 1 is not valid Unicode\n");
    }
}

// Files named like devices, found in a folder or named on the command
// line, get the open-failure report at once and never hang the run.
TEST_F(ConverterCliOnWindows, DeviceNamesAreReportedNotOpened) {
    const std::string logs = Dir.Folder("logs");
    for (const char* name : {"AUX.txt", "COM1.txt", "CON.txt", "NUL.txt", "x.txt"})
        Dir.File(std::string("logs/") + name, OneEntryLog);
    const TToolRun run = RunTool({logs, logs + "\\con.txt"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, logs + "\\x.txt" + Done);
    EXPECT_EQ(run.Err, logs + "\\AUX.txt" + CannotOpen + logs + "\\COM1.txt" + CannotOpen + logs + "\\CON.txt" +
                           CannotOpen + logs + "\\NUL.txt" + CannotOpen + logs + "\\con.txt" + CannotOpen);
    EXPECT_EQ(NamesIn(logs), (std::set<std::string>{"AUX.txt", "COM1.txt", "CON.txt", "NUL.txt", "x.log", "x.txt"}));
}

// Killed at any moment after its output has begun (as Task Manager ends a
// process), a conversion leaves the earlier log byte for byte, and nothing
// else: the system removes the unfinished file with the process.
TEST_F(ConverterCliOnWindows, KilledMidwayLeavesTheEarlierLog) {
    std::string block;
    for (int i = 0; i < 10000; ++i)
        block += "[10:00] <Party>  Party" + std::to_string(i) + "(1)\r\nparty message\r\n";
    std::string log;
    while (log.size() < (std::size_t(96) << 20))
        log += block;
    const std::string input = Dir.File("chat.txt", log);
    Dir.File("chat.log", "earlier run\r\n");
    log.clear();

    TToolProcess tool({input});
    ASSERT_TRUE(tool.Started());
    // Begun means bytes written: the unfinished file is marked for removal
    // before its first write, and a kill in the instant between its
    // creation and that mark is a gap this does not aim at.
    const auto outputBegun = [&] {
        for (const std::string& name : NamesIn(Dir.Path)) {
            std::error_code unknown;
            if (name.starts_with(".tavimor-") && std::filesystem::file_size(Dir / name, unknown) > 0 && !unknown)
                return true;
        }
        return false;
    };
    bool begun = false;
    while (tool.Running() && !(begun = outputBegun()))
        ::Sleep(1);
    ASSERT_TRUE(begun) << "the conversion ended before it could be stopped: make the log larger";
    tool.Kill();
    const TToolRun run = tool.Wait();
    EXPECT_EQ(run.ExitCode, 9);
    EXPECT_EQ(ReadBytes(Dir / "chat.log"), "earlier run\r\n");
    EXPECT_EQ(NamesIn(Dir.Path), (std::set<std::string>{"chat.log", "chat.txt"}));
}

// A path whose folders run far past MAX_PATH is walked, converted and
// reported whole.
// The filter's reader goes away, on a pipe Windows itself made: the run
// ends at once, with 1 and nothing said, and a later PATH is not touched.
TEST_F(ConverterCliOnWindows, ClosedPipeEndsTheFilterQuietly) {
    std::string manyEntries;
    for (int i = 0; i < 20000; ++i)
        manyEntries += OneEntryLog;
    const std::string input = Dir.File("input", manyEntries);
    const std::string later = Dir.File("later.txt", OneEntryLog);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    ASSERT_TRUE(::CreatePipe(&reader, &writer, &inherit, 0));
    ::CloseHandle(reader);
    HANDLE in = ::CreateFileW(Long(input).c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
    const std::string errPath = Dir / "err";
    HANDLE err = ::CreateFileW(Long(errPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                               nullptr);
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring program(self, length);
    program = program.substr(0, program.find_last_of(L'\\') + 1) + L"tavimor-convert.exe";
    std::wstring line = L"\"" + program + L"\" - \"" + Long(later) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = writer;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    const bool started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                          nullptr, &startup, &process);
    ::CloseHandle(in);
    ::CloseHandle(writer);
    ::CloseHandle(err);
    ASSERT_TRUE(started);
    ::CloseHandle(process.hThread);
    ASSERT_EQ(::WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(ReadBytes(errPath), "");
    EXPECT_FALSE(Exists(Dir / "later.log"));
}

TEST_F(ConverterCliOnWindows, PathsLongerThanMaxPath) {
    const std::string segment(150, 'd');
    const std::string folder = Dir.Folder(segment + "/" + segment + "/" + segment);
    const std::string input = Dir.File(segment + "/" + segment + "/" + segment + "/chat.txt", OneEntryLog);
    const TToolRun run = RunTool({folder});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, input + Done);
    EXPECT_EQ(ReadBytes(folder + "\\chat.log"), Converted);
}

}  // namespace
