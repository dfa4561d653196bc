// The large log: one generated chat log of TAVIMOR_BENCH_MB megabytes,
// converted side by side with what the same job costs at the least, with
// what a user would otherwise run, and with a baseline build:
//
//   baseline  another tavimor-convert (an older commit's), on the same log
//             with the same option; its output must be ours byte for byte
//   floor     cat IN > /dev/null; head -c OUTSIZE IN > OUT
//             reading the whole log and writing as much as the conversion
//             writes: the I/O the job cannot do without
//   tr        tr -d '\r' < IN > OUT, plain byte streaming
//   gawk      a small gawk script that does the same conversion
//
// The best CPU time (user + system) and wall time of each are kept, and
// ours are given as ratios to the others; against the baseline, the ratio
// of CPU times is taken round by round, as the two ran one after the other.
#include "largelog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "benchsupport.h"

namespace {

namespace fs = std::filesystem;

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

struct TProgram {
    const char* Name;
    std::string Command;  // run by the shell; empty for the converters
    TCost Best{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, true};
};

void KeepBest(TCost& Best, const TCost& Cost) {
    Best.CpuSeconds = std::min(Best.CpuSeconds, Cost.CpuSeconds);
    Best.WallSeconds = std::min(Best.WallSeconds, Cost.WallSeconds);
}

}  // namespace

TPartResult CompareLargeLog(const std::string& Folder, const std::string& Converter, const std::string& Baseline,
                            std::size_t Megabytes, std::size_t Rounds) {
    // Each converter has the log in a folder of its own, under a second
    // name of the same file, so that each writes its own chat.log from the
    // same bytes in the page cache.
    const std::string log = Folder + "/ours/chat.txt", converted = Folder + "/ours/chat.log";
    const std::string baseLog = Folder + "/baseline/chat.txt", baseConverted = Folder + "/baseline/chat.log";
    fs::create_directories(Folder + "/ours");
    fs::create_directories(Folder + "/baseline");
    std::printf("generating a %zu MB log\n", Megabytes);
    WriteLog(log, Megabytes << 20);
    fs::create_hard_link(log, baseLog);
    std::ofstream(Folder + "/convert.awk") << GawkScript;

    const TChild ours{{Converter, "--except-pl-say", log}};
    const TChild baseline{{Baseline, "--except-pl-say", baseLog}};
    const std::string noBaseline = "no baseline given (TAVIMOR_BENCH_BASELINE, or make bench BASELINE=<commit>)";
    // Also the warm-up: the log is in the page cache for every program.
    if (!Run(ours).Ok || (!Baseline.empty() && !Run(baseline).Ok)) {
        std::fprintf(stderr, "a converter failed on the large log\n");
        return {false, "CPU vs baseline on " + std::to_string(Megabytes) + " MB: FAILED"};
    }
    const auto outSize = fs::file_size(converted);
    std::vector<TProgram> programs = {
        {"tavimor-convert", ""},
        {"baseline", ""},
        {"I/O floor", "cat " + Quoted(log) + " > /dev/null; head -c " + std::to_string(outSize) + " " + Quoted(log) +
                          " > " + Quoted(Folder + "/floor.out")},
        {"tr -d '\\r'", "tr -d '\\r' < " + Quoted(log) + " > " + Quoted(Folder + "/tr.out")},
        {"gawk", "LC_ALL=C gawk -f " + Quoted(Folder + "/convert.awk") + " " + Quoted(log) + " > " +
                     Quoted(Folder + "/gawk.out")},
    };
    if (Baseline.empty())
        programs.erase(programs.begin() + 1);
    std::vector<double> ratios;
    for (std::size_t round = 0; round < Rounds; ++round) {
        // Ours and the baseline one right after the other, round after
        // round: whatever else the machine does then weighs on both alike.
        // Which goes first changes every round, and each starts once what
        // was written before is on the disk, so that neither pays for the
        // other's write-back.
        double oursCpu = 0, baselineCpu = 0;
        std::vector<std::size_t> order(programs.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        if (!Baseline.empty() && round % 2 == 1)
            std::swap(order[0], order[1]);
        for (const std::size_t index : order) {
            TProgram& program = programs[index];
            const bool isOurs = index == 0;
            const bool isBaseline = !Baseline.empty() && index == 1;
            if (isOurs || isBaseline)
                ::sync();
            const TCost cost = isOurs ? Run(ours) : isBaseline ? Run(baseline) : RunShell(program.Command);
            if (!cost.Ok) {
                std::fprintf(stderr, "%s failed\n", program.Name);
                return {false, "CPU vs baseline on " + std::to_string(Megabytes) + " MB: FAILED"};
            }
            KeepBest(program.Best, cost);
            if (isOurs)
                oursCpu = cost.CpuSeconds;
            if (isBaseline)
                baselineCpu = cost.CpuSeconds;
        }
        if (!Baseline.empty())
            ratios.push_back(oursCpu / baselineCpu);
    }
    const bool gawkAgrees = SameBytes(converted, Folder + "/gawk.out");
    const bool baselineAgrees = Baseline.empty() || SameBytes(converted, baseConverted);

    std::printf("\n%zu MB log, %.1f MB of output; best of %zu rounds\n\n", Megabytes,
                static_cast<double>(outSize) / (1 << 20), Rounds);
    std::printf("%-16s %9s %9s %16s %16s\n", "", "CPU s", "wall s", "convert/it CPU", "convert/it wall");
    const TCost& best = programs[0].Best;
    for (const TProgram& program : programs)
        std::printf("%-16s %9.3f %9.3f %16.2f %16.2f\n", program.Name, program.Best.CpuSeconds,
                    program.Best.WallSeconds, best.CpuSeconds / program.Best.CpuSeconds,
                    best.WallSeconds / program.Best.WallSeconds);
    std::printf("\ngawk's output is %s the conversion's\n", gawkAgrees ? "byte for byte" : "NOT");
    if (!Baseline.empty())
        std::printf("the baseline's output is %s ours\nbaseline: %s\n", baselineAgrees ? "byte for byte" : "NOT",
                    Baseline.c_str());
    fs::remove(converted);
    fs::remove(baseConverted);
    fs::remove(log);
    fs::remove(baseLog);
    const std::string figure = Baseline.empty() ? noBaseline
                               : baselineAgrees ? Shown(SpreadOf(ratios))
                                                : "OUTPUTS DIFFER";
    return {gawkAgrees && baselineAgrees, "CPU vs baseline on " + std::to_string(Megabytes) + " MB: " + figure};
}
