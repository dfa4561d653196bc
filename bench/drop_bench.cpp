// Converting a folder of many small chat logs with tavimor-convert, the way a
// script or a person at a terminal would: one process for the whole folder.
// Run for several folder sizes so that the fitted complexity shows whether the
// cost per file stays flat (a walk that re-read or re-sorted the folder per
// file would fit N^2).

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "smalllog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A folder of Count logs, made once per size and removed at exit.
class TLogFolder {
public:
    explicit TLogFolder(int Count) {
        std::string pattern = (fs::temp_directory_path() / "tavimor-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        Path = pattern;
        for (int i = 0; i < Count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/2007.01.%05d.txt", i);
            std::ofstream(Path + name, std::ios::binary) << SmallLog(static_cast<unsigned>(i));
        }
        // Fresh files are still on their way to the disk; without this the
        // first size measured pays for writing them back.
        ::sync();
    }
    ~TLogFolder() {
        std::error_code ignored;
        fs::remove_all(Path, ignored);
    }
    TLogFolder(const TLogFolder&) = delete;
    TLogFolder& operator=(const TLogFolder&) = delete;

    std::string Path;
};

const TLogFolder& FolderOf(int Count) {
    static std::map<int, std::unique_ptr<TLogFolder>> folders;
    auto& folder = folders[Count];
    if (!folder)
        folder = std::make_unique<TLogFolder>(Count);
    return *folder;
}

void RemoveOutputs(const std::string& Folder) {
    for (const auto& entry : fs::directory_iterator(Folder))
        if (entry.path().extension() == ".log")
            fs::remove(entry.path());
}

// Runs tavimor-convert over Folder with its reports sent to /dev/null;
// gives its exit status, or -1 when it could not be run.
int ConvertFolder(const std::string& Folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = TAVIMOR_CONVERT_EXE;
    std::string folder = Folder;
    char* argv[] = {program.data(), folder.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void BM_ConvertFolder(benchmark::State& State) {
    const int count = static_cast<int>(State.range(0));
    const TLogFolder& folder = FolderOf(count);
    for (auto _ : State) {
        // Every run starts as a first conversion does, with no outputs yet and
        // nothing left to write back: rewriting outputs the previous run has
        // only just written makes the kernel wait for their write-back, which
        // would measure the disk rather than the converter.
        State.PauseTiming();
        RemoveOutputs(folder.Path);
        ::sync();
        State.ResumeTiming();
        if (ConvertFolder(folder.Path) != 0) {
            State.SkipWithError("tavimor-convert did not convert every file");
            break;
        }
    }
    State.SetItemsProcessed(State.iterations() * count);
    State.SetComplexityN(count);
}

BENCHMARK(BM_ConvertFolder)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Complexity(benchmark::oAuto);

}  // namespace

BENCHMARK_MAIN();
