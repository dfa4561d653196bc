// The benchmark of tavimor-convert, three figures in one run:
//
//   1. the CPU time of converting one large log, against a baseline build
//      of the converter (and the I/O floor, tr and gawk; largelog.h)
//   2. the peak memory of converting lines of a gigabyte, of every shape
//      a log's line can take, from a file and as a filter (giantlines.h)
//   3. the CPU time of converting a folder of many small logs, against
//      dos2unix -n replacing as many files (smalllogs.h)
//
// and a summary of the three at the end.
//
//   TAVIMOR_BENCH_BASELINE     another tavimor-convert to compare with
//                              (make bench BASELINE=<commit> builds one)
//   TAVIMOR_BENCH_MB           size of the large log in megabytes (200)
//   TAVIMOR_BENCH_ROUNDS       rounds over the large log (5)
//   TAVIMOR_BENCH_GIANT_MB     length of each giant line in megabytes
//                              (1024; 0 leaves the giant lines out)
//   TAVIMOR_BENCH_SMALL_FILES  small logs in the folder (2000)
//   TAVIMOR_BENCH_SMALL_ROUNDS rounds over the small logs (11)
//
// Everything is written under the temporary folder (TMPDIR), which needs
// room for the large log and its outputs and for one giant log with its
// output (about 2.5 GB with the defaults).

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "giantlines.h"
#include "largelog.h"
#include "smalllogs.h"

namespace fs = std::filesystem;

int main() {
    std::string pattern = (fs::temp_directory_path() / "tavimor-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 1;
    const std::string folder = pattern;
    const std::string converter = TAVIMOR_CONVERT_EXE;
    const char* baseline = std::getenv("TAVIMOR_BENCH_BASELINE");
    std::vector<TPartResult> parts;
    parts.push_back(CompareLargeLog(folder, converter, baseline != nullptr ? baseline : "",
                                    FromEnvironment("TAVIMOR_BENCH_MB", 200),
                                    std::max<std::size_t>(FromEnvironment("TAVIMOR_BENCH_ROUNDS", 5), 1)));
    if (const std::size_t giant = FromEnvironment("TAVIMOR_BENCH_GIANT_MB", 1024); giant > 0)
        parts.push_back(ConvertGiantLines(folder, converter, giant));
    else
        parts.push_back({true, "peak memory on giant lines: left out (TAVIMOR_BENCH_GIANT_MB=0)"});
    parts.push_back(CompareSmallLogs(folder, converter,
                                     std::max<std::size_t>(FromEnvironment("TAVIMOR_BENCH_SMALL_FILES", 2000), 1),
                                     std::max<std::size_t>(FromEnvironment("TAVIMOR_BENCH_SMALL_ROUNDS", 11), 1)));
    std::error_code ignored;
    fs::remove_all(folder, ignored);

    std::printf("\nsummary (ours / theirs, median (least-most) over rounds)\n");
    bool ok = true;
    for (const TPartResult& part : parts) {
        std::printf("  %s\n", part.Summary.c_str());
        ok = ok && part.Ok;
    }
    return ok ? 0 : 1;
}
