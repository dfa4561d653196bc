// Converting one large chat log, against `tr -d '\r'` over the same file as
// the yardstick of plain byte streaming on this machine.
//
//   TAVIMOR_BENCH_MB   size of the generated log in megabytes (default 200)

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "convertfile.h"

namespace {

class TNullBox : public TMessageBox {
public:
    void Show(const std::string&, const std::string&, unsigned) override {}
};

long PeakRssKb() {
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A log as the game writes it: timestamped header lines on several channels,
// each followed by its message, with system lines in between; messages mix
// ASCII and Japanese text in code page 932.
void WriteLog(const std::string& Path, std::size_t Bytes) {
    const std::vector<std::string> channels = {"<Party>  ", "<Public> ", "<Guild>  ", "<Tell>   "};
    const std::vector<std::string> names = {"Alice", "Bob", "\x83\x5c\x83\x74\x83\x42\x81\x5b", "\x82\xdc\x82\xe9", "Knight_07"};
    const std::vector<std::string> words = {
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd",  // こんにちは
        "\x82\xa0\x82\xe8\x82\xaa\x82\xc6\x82\xa4",  // ありがとう
        "\x90\xed\x93\xac",                          // 戦闘
        "\x81\x69\x97\xa3\x90\xc8\x81\x6a",          // （離席）
        "(afk)", "ok", "boss", "heal", "lol", "w", "\x81\x49",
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
            std::snprintf(stamp, sizeof stamp, "2007/01/17 %02d:%02d:%02d ", second / 3600 % 24, second / 60 % 60, second % 60);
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

const std::string& LogPath() {
    static const std::string path = [] {
        const char* megabytes = std::getenv("TAVIMOR_BENCH_MB");
        std::size_t size = (megabytes ? std::strtoul(megabytes, nullptr, 10) : 200) << 20;
        std::string dir = (std::filesystem::temp_directory_path() / "tavimor-bench-XXXXXX").string();
        std::string log = std::string(::mkdtemp(dir.data())) + "/chat.txt";
        WriteLog(log, size);
        return log;
    }();
    return path;
}

void BM_ConvertFile(benchmark::State& State) {
    const std::string& log = LogPath();
    TNullBox box;
    for (auto _ : State)
        benchmark::DoNotOptimize(ConvertFile(log, ConversionOptions{.ExceptPlSay = true}, box));
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(std::filesystem::file_size(log)));
    // Compare runs with different TAVIMOR_BENCH_MB: the peak must not follow
    // the size of the log.
    State.counters["PeakRssKB"] = static_cast<double>(PeakRssKb());
}

void BM_TrDeleteCr(benchmark::State& State) {
    const std::string& log = LogPath();
    const std::string command = "tr -d '\\r' < '" + log + "' > '" + log + ".tr'";
    for (auto _ : State) {
        if (std::system(command.c_str()) != 0)
            State.SkipWithError("tr failed");
    }
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(std::filesystem::file_size(log)));
}

BENCHMARK(BM_ConvertFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TrDeleteCr)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(std::filesystem::path(LogPath()).parent_path());
}
