// Many small logs against dos2unix -n, which does per file what a
// conversion does at the least: reads it, writes a new file under a
// temporary name beside its output and renames it over the output. Both
// get the same folder of logs, each its own copy, with every output there
// already, so that both replace every file, in folders of the same size,
// with names of the same length: dos2unix writes each X.txt's X.log, as
// the converter does. Neither copy holds anything of the other's, so the
// converter's listing of its folder is as long as it would be in use.
#include "smalllogs.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "smalllog.h"

namespace {

namespace fs = std::filesystem;

std::string LogName(std::size_t Index, const char* Extension) {
    char name[64];
    std::snprintf(name, sizeof name, "/2007.01.%05zu.%s", Index, Extension);
    return name;
}

}  // namespace

TPartResult CompareSmallLogs(const std::string& Folder, const std::string& Converter, std::size_t Count,
                             std::size_t Rounds) {
    const std::string ours = Folder + "/small", theirs = Folder + "/small-dos2unix";
    const std::string label = std::to_string(Count) + " small logs vs dos2unix -n: ";
    fs::create_directories(ours);
    fs::create_directories(theirs);
    TChild dos2unix{{"dos2unix", "-q", "-n"}};
    for (std::size_t i = 0; i < Count; ++i) {
        const std::string log = SmallLog(static_cast<unsigned>(i));
        std::ofstream(ours + LogName(i, "txt"), std::ios::binary) << log;
        std::ofstream(theirs + LogName(i, "txt"), std::ios::binary) << log;
        dos2unix.Argv.push_back(theirs + LogName(i, "txt"));
        dos2unix.Argv.push_back(theirs + LogName(i, "log"));
    }
    const TChild converter{{Converter, ours}};
    std::printf("\n%zu small logs of about 4 KB, each replacing its .log, in %zu rounds\n\n", Count, Rounds);
    // The first run of each writes the outputs that every round replaces.
    if (!Run(converter).Ok || !Run(dos2unix).Ok || !fs::exists(theirs + LogName(Count - 1, "log"))) {
        std::fprintf(stderr, "small logs: the first conversion failed\n");
        return {false, label + "FAILED"};
    }
    std::vector<double> ratios, oursCpu, theirCpu;
    for (std::size_t round = 0; round < Rounds; ++round) {
        // Each starts with nothing left to write back from the one before:
        // waiting for the disk is not what is measured.
        ::sync();
        const TCost a = Run(converter);
        ::sync();
        const TCost b = Run(dos2unix);
        if (!a.Ok || !b.Ok) {
            std::fprintf(stderr, "small logs: %s failed\n", a.Ok ? "dos2unix" : "tavimor-convert");
            return {false, label + "FAILED"};
        }
        ratios.push_back(a.CpuSeconds / b.CpuSeconds);
        oursCpu.push_back(a.CpuSeconds);
        theirCpu.push_back(b.CpuSeconds);
    }
    const TSpread ourSpread = SpreadOf(oursCpu), theirSpread = SpreadOf(theirCpu);
    std::printf("%-18s %12s %12s %12s\n", "CPU s", "median", "least", "most");
    std::printf("%-18s %12.3f %12.3f %12.3f\n", "tavimor-convert", ourSpread.Median, ourSpread.Low, ourSpread.High);
    std::printf("%-18s %12.3f %12.3f %12.3f\n", "dos2unix -n", theirSpread.Median, theirSpread.Low, theirSpread.High);
    std::printf("per file: %.1f us against %.1f us (medians)\n", ourSpread.Median / static_cast<double>(Count) * 1e6,
                theirSpread.Median / static_cast<double>(Count) * 1e6);
    std::error_code ignored;
    fs::remove_all(ours, ignored);
    fs::remove_all(theirs, ignored);
    return {true, label + Shown(SpreadOf(ratios))};
}
