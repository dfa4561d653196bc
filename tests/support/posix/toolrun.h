#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "scratchfolder.h"
#include "toolresult.h"

namespace toolrun_detail {

inline std::string Drain(std::FILE* File) {
    std::string bytes;
    std::rewind(File);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, File)) > 0;)
        bytes.append(buffer, n);
    std::fclose(File);
    return bytes;
}

}  // namespace toolrun_detail

// Runs the converter as its own process with Args, Input or the file
// InputFrom on standard input (nothing unless given), and both output
// streams captured; with Merged, standard error goes where standard output
// goes, as on a terminal, and Err stays empty. When OrdinaryIn is given it
// runs as an ordinary user who can enter that folder, and nothing comes
// back when there is no such user here.
// FileSizeLimit, when given, caps the size of every file the run writes
// (ulimit -f); AddressSpaceLimit caps the memory it may map (ulimit -v).
inline std::optional<TToolRun> RunToolAs(const std::vector<std::string>& Args,
                                         const std::optional<std::string>& OrdinaryIn, bool Merged = false,
                                         std::optional<rlim_t> FileSizeLimit = std::nullopt,
                                         std::optional<rlim_t> AddressSpaceLimit = std::nullopt,
                                         const std::string& Input = {}, const std::string& InputFrom = {}) {
    const bool Ordinary = OrdinaryIn.has_value();
    std::FILE* in = InputFrom.empty() ? std::tmpfile() : std::fopen(InputFrom.c_str(), "rb");
    std::fwrite(Input.data(), 1, Input.size(), in);
    std::fflush(in);
    std::rewind(in);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    std::vector<char*> argv;
    std::string program = TAVIMOR_CONVERT_EXE;
    argv.push_back(program.data());
    std::vector<std::string> args = Args;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::fileno(in), 0);
        ::dup2(::fileno(out), 1);
        ::dup2(::fileno(Merged ? out : err), 2);
        if (Ordinary && !BecomeOrdinaryUserIn(*OrdinaryIn))
            ::_exit(CannotDropPrivileges);
        if (FileSizeLimit) {
            const struct rlimit limit { *FileSizeLimit, *FileSizeLimit };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (AddressSpaceLimit) {
            const struct rlimit limit { *AddressSpaceLimit, *AddressSpaceLimit };
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::execv(program.c_str(), argv.data());
        // An ordinary user may be unable to reach the program itself.
        ::_exit(Ordinary ? CannotDropPrivileges : 127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    TToolRun run;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::fclose(in);
    run.Out = toolrun_detail::Drain(out);
    run.Err = toolrun_detail::Drain(err);
    if (Ordinary && run.ExitCode == CannotDropPrivileges)
        return std::nullopt;
    return run;
}

inline TToolRun RunTool(const std::vector<std::string>& Args, bool Merged = false) {
    return *RunToolAs(Args, std::nullopt, Merged);
}

// The same with Input on standard input.
inline TToolRun RunToolWithInput(const std::vector<std::string>& Args, const std::string& Input) {
    return *RunToolAs(Args, std::nullopt, false, std::nullopt, std::nullopt, Input);
}
