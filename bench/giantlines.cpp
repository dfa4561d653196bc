// The giant lines: one log per shape of giant line, each written, converted
// (from the file, then as a filter from standard input to standard output)
// and removed before the next, so that the disk holds one log and one
// output at a time. Each output is compared, byte for byte, with what the
// rules of a log make of the input, worked out here from how it was built:
// a header's name field starts 9 bytes after the "<" of its tag, the name
// is the field up to its last "(", and an entry is name ":" message CR LF.
#include "giantlines.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Bytes repeated Times times: a giant line is a few of these.
struct TSegment {
    std::string Bytes;
    std::size_t Times = 1;
};
using TBytes = std::vector<TSegment>;

struct TShape {
    const char* Name;
    TBytes Log;
    TBytes Converted;
};

// 64 KiB of a giant line: Japanese text, parentheses (or, where the shape
// wants none, brackets) and broken tags, which the converter must look at
// without ever finding a tag.
std::string GiantChunk(bool Parentheses) {
    std::string piece = "\x82\xb1\x82\xf1 (x) <Party <Publi <Par\x82\xa0ty> \x81\x69 <P <Pub lic> text ";
    if (!Parentheses)
        std::replace(piece.begin(), piece.end(), '(', '[');
    piece.resize(64, '.');
    std::string chunk;
    while (chunk.size() < Chunk)
        chunk += piece;
    return chunk;
}

std::vector<TShape> Shapes(std::size_t Megabytes) {
    const std::size_t chunks = (Megabytes << 20) / Chunk;
    const TSegment withParens{GiantChunk(true), chunks}, withoutParens{GiantChunk(false), chunks};
    const std::string stamp = "2007/01/17 21:00:00 ";
    // An ordinary entry after each giant line: the conversion goes on.
    const TSegment last{"2007/01/17 21:00:02 <Public> Last(2)\r\nend\r\n"}, lastOut{"Last:end\r\n"};
    return {
        {"name, ( at its end",
         {{stamp + "<Party>  "}, withParens, {"(1)\r\nhello\r\n"}, last},
         {withParens, {":hello\r\n"}, lastOut}},
        {"name, ( at its start",
         {{stamp + "<Party>  A("}, withoutParens, {"\r\nhello\r\n"}, last},
         {{"A:hello\r\n"}, lastOut}},
        {"name without (",
         {{stamp + "<Party>  "}, withoutParens, {"\r\nhello\r\n"}, last},
         {withoutParens, {":hello\r\n"}, lastOut}},
        {"message",
         {{stamp + "<Party>  Giant(1)\r\n"}, withParens, {"\r\n"}, last},
         {{"Giant:"}, withParens, {"\r\n"}, lastOut}},
        {"line without tag", {{stamp}, withParens, {"\r\n"}, last}, {lastOut}},
    };
}

std::uintmax_t SizeOf(const TBytes& Bytes) {
    std::uintmax_t size = 0;
    for (const TSegment& segment : Bytes)
        size += segment.Bytes.size() * segment.Times;
    return size;
}

bool Write(const std::string& Path, const TBytes& Bytes) {
    std::ofstream out(Path, std::ios::binary);
    for (const TSegment& segment : Bytes)
        for (std::size_t i = 0; i < segment.Times; ++i)
            out.write(segment.Bytes.data(), static_cast<std::streamsize>(segment.Bytes.size()));
    return static_cast<bool>(out.flush());
}

// Whether the file at Path holds exactly Bytes.
bool Holds(const std::string& Path, const TBytes& Bytes) {
    std::ifstream in(Path, std::ios::binary);
    std::string got;
    for (const TSegment& segment : Bytes) {
        got.resize(segment.Bytes.size());
        for (std::size_t i = 0; i < segment.Times; ++i)
            if (!in.read(got.data(), static_cast<std::streamsize>(got.size())) || got != segment.Bytes)
                return false;
    }
    return in.peek() == std::ifstream::traits_type::eof();
}

std::uintmax_t FreeBytes(const std::string& Folder) {
    struct statvfs info {};
    return ::statvfs(Folder.c_str(), &info) == 0 ? static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize : 0;
}

double Mib(long Kb) { return static_cast<double>(Kb) / 1024; }

}  // namespace

TPartResult ConvertGiantLines(const std::string& Folder, const std::string& Converter, std::size_t Megabytes) {
    const std::vector<TShape> shapes = Shapes(Megabytes);
    const std::string log = Folder + "/giant.txt", converted = Folder + "/giant.log", filtered = Folder + "/giant.out";
    std::uintmax_t room = 0;
    for (const TShape& shape : shapes)
        room = std::max(room, SizeOf(shape.Log) + SizeOf(shape.Converted));
    if (FreeBytes(Folder) < room + (64 << 20)) {
        std::fprintf(stderr, "giant lines: %s has less than the %ju MiB they need (TMPDIR chooses the folder)\n",
                     Folder.c_str(), room >> 20);
        return {false, "peak memory on giant lines: NOT MEASURED (no room)"};
    }

    std::printf("\nlogs each with one line of %zu MB, converted with --except-pl-say\n\n", Megabytes);
    std::printf("%-22s %-7s %10s %8s %8s  %s\n", "giant line", "mode", "peak MiB", "CPU s", "wall s", "output");
    bool ok = true;
    long highest = 0;
    std::string highestWhere;
    for (const TShape& shape : shapes) {
        if (!Write(log, shape.Log)) {
            std::fprintf(stderr, "giant lines: cannot write %s\n", log.c_str());
            return {false, "peak memory on giant lines: NOT MEASURED (the log could not be written)"};
        }
        // Written back before it is read: the conversion should not pay for
        // the generator's writes.
        ::sync();
        const TChild fromFile{{Converter, "--except-pl-say", log}, "/dev/null", "/dev/null", true};
        const TChild asFilter{{Converter, "--except-pl-say", "-"}, log, filtered, true};
        for (const auto& [mode, child, output] :
             {std::tuple{"file", &fromFile, converted}, std::tuple{"filter", &asFilter, filtered}}) {
            const TCost cost = Run(*child);
            const bool right = cost.Ok && Holds(output, shape.Converted);
            std::printf("%-22s %-7s %10.1f %8.3f %8.3f  %s\n", shape.Name, mode, Mib(cost.PeakKb), cost.CpuSeconds,
                        cost.WallSeconds,
                        !cost.Ok ? "FAILED"
                        : right  ? "OK"
                                 : "WRONG");
            std::fflush(stdout);
            ok = ok && right;
            if (cost.PeakKb > highest) {
                highest = cost.PeakKb;
                highestWhere = std::string(shape.Name) + ", " + mode;
            }
            std::error_code ignored;
            fs::remove(output, ignored);
        }
        fs::remove(log);
    }
    char summary[160];
    std::snprintf(summary, sizeof summary, "peak memory on giant lines: %.1f MiB (%s)%s", Mib(highest),
                  highestWhere.c_str(), ok ? "" : "; SOME OUTPUTS WRONG");
    return {ok, summary};
}
