// Converting one large chat log with tavimor-convert, side by side with
// what the same job costs at the least and what a user would otherwise run,
// all on the same file in one run:
//
//   floor  cat IN > /dev/null; head -c OUTSIZE IN > OUT
//          reading the whole log and writing as much as the conversion
//          writes: the I/O the job cannot do without
//   tr     tr -d '\r' < IN > OUT, plain byte streaming
//   gawk   a small gawk script that does the same conversion
//
// Each runs as a process of its own, in turns, round after round; the best
// CPU time (user + system, the process and its children) and the best wall
// time of each are kept, and the conversion's are given as ratios to the
// others. Then a log with one giant message line and one giant line
// without a tag is converted: its peak memory must not follow the lines.
//
//   TAVIMOR_BENCH_MB        size of the generated log in megabytes (default 200)
//   TAVIMOR_BENCH_ROUNDS    rounds of the four programs (default 5)
//   TAVIMOR_BENCH_GIANT_MB  length of each giant line in megabytes (default
//                           1024; 0 leaves the giant-line log out)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::size_t FromEnvironment(const char* Name, std::size_t Default) {
    const char* value = std::getenv(Name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 10) : Default;
}

// A log as the game writes it: timestamped header lines on several channels,
// each followed by its message, with system lines in between; messages mix
// ASCII and Japanese text in code page 932.
void WriteLog(const std::string& Path, std::size_t Bytes) {
    const std::vector<std::string> channels = {"<Party>  ", "<Public> ", "<Guild>  ", "<Tell>   "};
    const std::vector<std::string> names = {"Alice", "Bob", "\x83\x5c\x83\x74\x83\x42\x81\x5b", "\x82\xdc\x82\xe9",
                                            "Knight_07"};
    const std::vector<std::string> words = {
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd",  // こんにちは
        "\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4",  // ありがとう
        "\x90\xed\x93\xac",                          // 戦闘
        "\x81\x69\x97\xa3\x90\xc8\x81\x6a",          // （離席）
        "(afk)",
        "ok",
        "boss",
        "heal",
        "lol",
        "w",
        "\x81\x49",
    };
    std::mt19937 random(2007);
    std::ofstream out(Path, std::ios::binary);
    std::string chunk;
    std::size_t written = 0;
    int second = 0;
    while (written < Bytes) {
        chunk.clear();
        for (int i = 0; i < 1000; ++i, ++second) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "2007/01/17 %02d:%02d:%02d ", second / 3600 % 24, second / 60 % 60,
                          second % 60);
            if (random() % 8 == 0) {
                chunk += stamp;
                chunk += "\x83\x56\x83\x58\x83\x65\x83\x80: experience +" + std::to_string(random() % 1000) + "\r\n";
                continue;
            }
            chunk += stamp;
            chunk += channels[random() % channels.size()];
            chunk += names[random() % names.size()] + "(" + std::to_string(random() % 99) + ")\r\n";
            for (unsigned w = 1 + random() % 8; w > 0; --w)
                chunk += words[random() % words.size()] + " ";
            chunk += "\r\n";
        }
        out << chunk;
        written += chunk.size();
    }
}

// The same conversion in gawk, as a user might write it: both channels,
// player remarks dropped (the conversion's --except-pl-say).
const char* const GawkScript = R"(BEGIN { ORS = "\r\n" }
{ gsub(/\r/, "") }
message {
    message = 0
    if ($0 == "") { invalid = 1; exit 1 }
    if (substr($0, 1, 1) == "(" || substr($0, 1, 2) == "\201\151") next
    print name ":" $0
    next
}
RT == "" { next }
{
    at = index($0, "<Party>")
    if (!at) at = index($0, "<Public>")
    if (!at) next
    name = substr($0, at + 9)
    if (match(name, /.*\(/)) name = substr(name, 1, RLENGTH - 1)
    message = 1
}
END { if (message && !invalid) exit 1 }
)";

// What one run of a command cost.
struct TCost {
    double CpuSeconds = std::numeric_limits<double>::infinity();
    double WallSeconds = std::numeric_limits<double>::infinity();
    bool Ok = true;
};

// Runs Command with /bin/sh; its CPU time takes in everything the shell ran.
TCost Run(const std::string& Command) {
    std::string shell = "/bin/sh", flag = "-c", command = Command;
    char* argv[] = {shell.data(), flag.data(), command.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    TCost cost;
    if (::posix_spawn(&child, shell.c_str(), nullptr, nullptr, argv, environ) != 0) {
        cost.Ok = false;
        return cost;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        cost.Ok = false;
    const auto end = std::chrono::steady_clock::now();
    cost.Ok = cost.Ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    cost.WallSeconds = std::chrono::duration<double>(end - start).count();
    cost.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return cost;
}

std::string Quoted(const std::string& Text) { return "'" + Text + "'"; }

// Kept small, like every buffer of this program: a child's peak resident
// size as the kernel counts it starts from what its parent had resident.
constexpr std::size_t Chunk = 64 * 1024;

bool SameBytes(const std::string& A, const std::string& B) {
    std::ifstream a(A, std::ios::binary), b(B, std::ios::binary);
    std::vector<char> x(Chunk), y(Chunk);
    while (a && b) {
        a.read(x.data(), static_cast<std::streamsize>(x.size()));
        b.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (a.gcount() != b.gcount() || !std::equal(x.begin(), x.begin() + a.gcount(), y.begin()))
            return false;
    }
    return !a && !b;
}

struct TProgram {
    const char* Name;
    std::string Command;
    TCost Best;
};

int CompareWithOthers(const std::string& Folder, const std::string& Converter, std::size_t Megabytes,
                      std::size_t Rounds) {
    const std::string log = Folder + "/chat.txt";
    const std::string converted = Folder + "/chat.log";
    std::printf("generating a %zu MB log\n", Megabytes);
    WriteLog(log, Megabytes << 20);
    std::ofstream(Folder + "/convert.awk") << GawkScript;

    const std::string convert = Quoted(Converter) + " --except-pl-say " + Quoted(log) + " > /dev/null";
    // Also the warm-up: the log is in the page cache for every program.
    if (!Run(convert).Ok) {
        std::fprintf(stderr, "tavimor-convert failed\n");
        return 1;
    }
    const auto outSize = fs::file_size(converted);
    std::vector<TProgram> programs = {
        {"tavimor-convert", convert, {}},
        {"I/O floor",
         "cat " + Quoted(log) + " > /dev/null; head -c " + std::to_string(outSize) + " " + Quoted(log) + " > " +
             Quoted(Folder + "/floor.out"),
         {}},
        {"tr -d '\\r'", "tr -d '\\r' < " + Quoted(log) + " > " + Quoted(Folder + "/tr.out"), {}},
        {"gawk",
         "LC_ALL=C gawk -f " + Quoted(Folder + "/convert.awk") + " " + Quoted(log) + " > " +
             Quoted(Folder + "/gawk.out"),
         {}},
    };
    for (std::size_t round = 0; round < Rounds; ++round) {
        for (TProgram& program : programs) {
            const TCost cost = Run(program.Command);
            if (!cost.Ok) {
                std::fprintf(stderr, "%s failed\n", program.Name);
                return 1;
            }
            program.Best.CpuSeconds = std::min(program.Best.CpuSeconds, cost.CpuSeconds);
            program.Best.WallSeconds = std::min(program.Best.WallSeconds, cost.WallSeconds);
        }
    }
    const bool gawkAgrees = SameBytes(converted, Folder + "/gawk.out");

    std::printf("\n%zu MB log, %.1f MB of output; best of %zu rounds\n\n", Megabytes,
                static_cast<double>(outSize) / (1 << 20), Rounds);
    std::printf("%-16s %9s %9s %16s %16s\n", "", "CPU s", "wall s", "convert/it CPU", "convert/it wall");
    const TCost& ours = programs[0].Best;
    for (const TProgram& program : programs)
        std::printf("%-16s %9.3f %9.3f %16.2f %16.2f\n", program.Name, program.Best.CpuSeconds,
                    program.Best.WallSeconds, ours.CpuSeconds / program.Best.CpuSeconds,
                    ours.WallSeconds / program.Best.WallSeconds);
    std::printf("\ngawk's output is %s the conversion's\n", gawkAgrees ? "byte for byte" : "NOT");
    return gawkAgrees ? 0 : 1;
}

// A 64-byte piece of a giant line: Japanese text, parentheses, and broken
// tags, which the converter must look at without ever finding a tag.
const std::string GiantPiece = [] {
    std::string piece = "\x82\xb1\x82\xf1 (x) <Party <Publi <Par\x82\xa0ty> \x81\x69 <P <Pub lic> text ";
    piece.resize(64, '.');
    return piece;
}();

// One entry whose message is Megabytes long, then a line of that length
// with no tag, then one ordinary entry. Gives the expected output's size.
std::uintmax_t WriteGiantLog(const std::string& Path, std::size_t Megabytes) {
    std::ofstream out(Path, std::ios::binary);
    std::string chunk;
    while (chunk.size() < Chunk)
        chunk += GiantPiece;
    const std::size_t chunks = (Megabytes << 20) / Chunk;
    const std::string header = "2007/01/17 21:00:00 <Party>  Giant(1)\r\n";
    out << header;
    for (std::size_t i = 0; i < chunks; ++i)
        out << chunk;
    out << "\r\n2007/01/17 21:00:01 ";
    for (std::size_t i = 0; i < chunks; ++i)
        out << chunk;
    out << "\r\n2007/01/17 21:00:02 <Public> Last(2)\r\nend\r\n";
    return std::string("Giant:").size() + (Megabytes << 20) + 2 + std::string("Last:end\r\n").size();
}

// The high-water mark of the resident size of the running process Process
// (its own, from its start), in KiB; 0 once it is gone.
long HighWaterKb(pid_t Process) {
    std::ifstream status("/proc/" + std::to_string(Process) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:" && status >> value)
            return value;
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

int ConvertGiantLines(const std::string& Folder, const std::string& Converter, std::size_t Megabytes) {
    const std::string log = Folder + "/giant.txt";
    std::printf("\ngenerating a log with a %zu MB message line and a %zu MB line without a tag\n", Megabytes,
                Megabytes);
    const std::uintmax_t expected = WriteGiantLog(log, Megabytes);

    // Started directly and watched while it runs: its own high-water mark,
    // unlike the one the kernel reports at its end, holds nothing of ours.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = Converter, option = "--except-pl-say", path = log;
    char* argv[] = {program.data(), option.data(), path.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const bool spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    long highWater = 0;
    int status = 0;
    rusage usage{};
    while (spawned && ::wait4(child, &status, WNOHANG, &usage) == 0) {
        highWater = std::max(highWater, HighWaterKb(child));
        ::usleep(2000);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ok = spawned && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;

    const std::string converted = Folder + "/giant.log";
    std::error_code error;
    const std::uintmax_t size = fs::file_size(converted, error);
    std::printf("giant lines: %s, %.3f s CPU, %.3f s wall, output %ju bytes (%s)\n", ok ? "converted" : "FAILED", cpu,
                wall, size, size == expected ? "as expected" : "WRONG");
    std::printf(
        "peak resident size: %ld KiB (%.1f MiB) seen in the process while it ran; %ld KiB as the kernel "
        "reports it at the end, which counts what this benchmark had resident when it started the child\n",
        highWater, static_cast<double>(highWater) / 1024, usage.ru_maxrss);
    fs::remove(log, error);
    fs::remove(converted, error);
    return ok && size == expected ? 0 : 1;
}

}  // namespace

int main() {
    std::string pattern = (fs::temp_directory_path() / "tavimor-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string converter = TAVIMOR_CONVERT_EXE;
    int result = CompareWithOthers(folder, converter, FromEnvironment("TAVIMOR_BENCH_MB", 200),
                                   std::max<std::size_t>(FromEnvironment("TAVIMOR_BENCH_ROUNDS", 5), 1));
    if (const std::size_t giant = FromEnvironment("TAVIMOR_BENCH_GIANT_MB", 1024); giant > 0)
        result |= ConvertGiantLines(folder, converter, giant);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}
