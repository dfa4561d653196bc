#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "scratchfolder.h"
#include "toolresult.h"

namespace toolrun_detail {

// One argument quoted so that the program's command-line parsing gives it
// back unchanged.
inline std::wstring Quoted(const std::wstring& Arg) {
    if (!Arg.empty() && Arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return Arg;
    std::wstring quoted = L"\"";
    for (std::size_t i = 0;; ++i) {
        std::size_t backslashes = 0;
        while (i < Arg.size() && Arg[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == Arg.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (Arg[i] == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        quoted += Arg[i];
    }
    return quoted + L"\"";
}

inline std::wstring ToolPath() {
    wchar_t self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L'\\') + 1) + L"tavimor-convert.exe";
}

inline HANDLE InheritableFile(const std::wstring& Path, DWORD Access, DWORD Disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(Path.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         Disposition, FILE_ATTRIBUTE_TEMPORARY, nullptr);
}

}  // namespace toolrun_detail

// tavimor-convert.exe (which the build puts beside the tests) running with
// Args, Input on standard input (nothing unless given), and both output
// streams going to files.
class TToolProcess {
public:
    explicit TToolProcess(const std::vector<std::string>& Args, bool Merged = false, const std::string& Input = {})
        : TToolProcess(WideArgs(Args), Merged, Input) {}
    // The same with the arguments as Windows passes them, UTF-16, which can
    // hold what UTF-8 cannot (an unpaired surrogate).
    TToolProcess(const std::vector<std::wstring>& Args, bool Merged, const std::string& Input = {}) {
        using namespace toolrun_detail;
        std::wstring line = Quoted(ToolPath());
        for (const std::wstring& arg : Args)
            line += L" " + Quoted(arg);
        OutPath = Long(Files / "out");
        ErrPath = Long(Files / "err");
        HANDLE in = Input.empty() ? InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING)
                                  : InheritableFile(Long(Files.File("in", Input)), GENERIC_READ, OPEN_EXISTING);
        HANDLE out = InheritableFile(OutPath, GENERIC_WRITE, CREATE_ALWAYS);
        HANDLE err = Merged ? out : InheritableFile(ErrPath, GENERIC_WRITE, CREATE_ALWAYS);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                             &process)) {
            Process = process.hProcess;
            ::CloseHandle(process.hThread);
        }
        ::CloseHandle(in);
        ::CloseHandle(out);
        if (!Merged)
            ::CloseHandle(err);
    }
    ~TToolProcess() {
        if (Process != nullptr) {
            ::TerminateProcess(Process, 99);
            ::WaitForSingleObject(Process, 10000);
            ::CloseHandle(Process);
        }
    }
    TToolProcess(const TToolProcess&) = delete;
    TToolProcess& operator=(const TToolProcess&) = delete;

    bool Started() const { return Process != nullptr; }
    bool Running() const { return Process != nullptr && ::WaitForSingleObject(Process, 0) == WAIT_TIMEOUT; }
    // Ends the process at once, as Task Manager does.
    void Kill() {
        ::TerminateProcess(Process, 9);
        ::WaitForSingleObject(Process, 10000);
    }
    // Waits for the end (at most Seconds, then kills it) and collects what
    // it printed; a run that had to be killed has exit code -2.
    TToolRun Wait(DWORD Seconds = 120) {
        TToolRun run;
        if (Process == nullptr)
            return run;
        if (::WaitForSingleObject(Process, Seconds * 1000) != WAIT_OBJECT_0) {
            Kill();
            run.ExitCode = -2;
        } else {
            DWORD code = 0;
            ::GetExitCodeProcess(Process, &code);
            run.ExitCode = int(code);
        }
        ::CloseHandle(Process);
        Process = nullptr;
        run.Out = ReadBytes(Utf8(OutPath));
        run.Err = ReadBytes(Utf8(ErrPath));
        return run;
    }

private:
    static std::vector<std::wstring> WideArgs(const std::vector<std::string>& Args) {
        std::vector<std::wstring> wide;
        for (const std::string& arg : Args)
            wide.push_back(Wide(arg));
        return wide;
    }

    TScratchFolder Files;
    std::wstring OutPath;
    std::wstring ErrPath;
    HANDLE Process = nullptr;
};

inline TToolRun RunTool(const std::vector<std::string>& Args, bool Merged = false) {
    return TToolProcess(Args, Merged).Wait();
}

// The same with Input on standard input.
inline TToolRun RunToolWithInput(const std::vector<std::string>& Args, const std::string& Input) {
    return TToolProcess(Args, false, Input).Wait();
}
