/*
 * Runs other programs as child processes with posix_spawnp and measures each one's CPU time, wall
 * time and, when asked, peak resident size. Run redirects the child's three standard streams and
 * then hands over to Spawn, while RunShell goes through /bin/sh and leaves the streams as they
 * are. When watched, Spawn polls /proc once a millisecond until the child ends. The rest compares
 * files block by block and reduces per-round ratios to a median and range for printing.
 */
#include "benchsupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

extern char** environ;

// If the variable is unset or empty, Default is used; otherwise strtoull reads leading digits, so
// "12MB" gives 12 and "abc" gives 0.
std::size_t FromEnvironment(const char* Name, std::size_t Default) {
    const char* value = std::getenv(Name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : Default;
}

namespace {

// Seconds and microseconds are summed separately before dividing, so a carry works out: 0.6 s user
// plus 0.5 s system gives 1.1.
double CpuOf(const rusage& Usage) {
    return static_cast<double>(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
           static_cast<double>(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
}

// The high-water mark of the resident size of the running process Process
// (its own, from its start), in KiB; 0 once it is gone. The kernel's figure
// at the end (ru_maxrss) is no use: a child started by posix_spawn begins
// in its parent's memory, whose high-water mark it inherits.
long HighWaterKb(pid_t Process) {
    std::ifstream status("/proc/" + std::to_string(Process) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:" && status >> value)
            return value;
        // Skips the rest of each line so that values and units are never read as keys.
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

TCost Spawn(const std::vector<std::string>& Argv, const posix_spawn_file_actions_t* Actions, bool Watched) {
    // posix_spawnp wants non-const char*, so it points into a copy; args is never resized
    // afterwards, so those pointers stay valid.
    std::vector<std::string> args = Argv;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    TCost cost;
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // If the spawn fails, the cost is all zeros with Ok false.
    if (::posix_spawnp(&child, argv[0], Actions, nullptr, argv.data(), environ) != 0)
        return cost;
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    if (Watched) {
        // wait4 with WNOHANG returns 0 while the child runs; the peak is the largest sample taken
        // before it was reaped.
        while ((ended = ::wait4(child, &status, WNOHANG, &usage)) == 0) {
            cost.PeakKb = std::max(cost.PeakKb, HighWaterKb(child));
            ::usleep(1000);
        }
    } else {
        ended = ::wait4(child, &status, 0, &usage);
    }
    cost.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.CpuSeconds = CpuOf(usage);
    // A child killed by a signal or exiting nonzero counts as failed.
    cost.Ok = ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return cost;
}

}  // namespace

TCost Run(const TChild& Child) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, Child.Input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, Child.Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The reports of a filter: a failure shows as the exit status.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const TCost cost = Spawn(Child.Argv, &actions, Child.Watched);
    posix_spawn_file_actions_destroy(&actions);
    return cost;
}

TCost RunShell(const std::string& Command) { return Spawn({"/bin/sh", "-c", Command}, nullptr, false); }

std::string Quoted(const std::string& Text) { return "'" + Text + "'"; }

bool SameBytes(const std::string& A, const std::string& B) {
    std::ifstream a(A, std::ios::binary), b(B, std::ios::binary);
    if (!a || !b)
        return false;
    // Compares one Chunk at a time; a short final read must match in both length and bytes.
    std::vector<char> x(Chunk), y(Chunk);
    while (a && b) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin()))
            return false;
    }
    // True only when both streams ran out on the same read; files of 100 KiB each end after a 64
    // KiB read and then a 36 KiB read.
    return !a && !b;
}

TSpread SpreadOf(std::vector<double> Ratios) {
    if (Ratios.empty())
        return {};
    std::sort(Ratios.begin(), Ratios.end());
    const std::size_t middle = Ratios.size() / 2;
    // {0.9, 1.0, 1.1, 1.3} gives middle 2 and median (1.0 + 1.1) / 2 = 1.05; three values take
    // index 1.
    const double median = Ratios.size() % 2 == 1 ? Ratios[middle] : (Ratios[middle - 1] + Ratios[middle]) / 2;
    return {median, Ratios.front(), Ratios.back()};
}

std::string Shown(const TSpread& Spread) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", Spread.Median, Spread.Low, Spread.High);
    return text;
}
