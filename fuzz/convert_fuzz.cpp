// Fuzzes the conversion of a log held in memory against a plain model of the
// same rules, written for clarity instead of speed: any difference in the
// output or in the invalid entry found is a fault in one of them.
//
// The input opens with the options, one bit for each row of the table of
// options in its order, and a small block size (its index in TinyBlocks):
// the first byte holds the first four rows (its low four bits) and the
// index (its high four), later rows take the bytes after it, eight rows a
// byte, so that a row added at the end leaves the first byte as it was.
// The rest is the log.
// Each log is converted twice, as one block and in blocks of that size, so
// that block ends fall on every position relative to CR, LF, the tags and
// "(", and whole short lines fit in one block as well as not. A third time
// it follows a line that changes nothing of the output, as long as the
// log's last byte says, in blocks of a size between the tiny ones and the
// usual: lines then both fit a block and run past it, and the 64-byte
// words of marks fall differently on them.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convertfile.h"
#include "optiontable.h"

namespace {

// fuzz/make-seeds.py knows this table too.
constexpr std::size_t TinyBlocks[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 23, 32, 64};
constexpr std::size_t RowsInFirstByte = 4;
constexpr std::size_t RowCount = SwitchCount();
constexpr std::size_t HeaderSize = 1 + (RowCount > RowsInFirstByte ? (RowCount - RowsInFirstByte + 7) / 8 : 0);

bool RowBit(const std::uint8_t* Header, std::size_t Row) {
    if (Row < RowsInFirstByte)
        return ((Header[0] >> Row) & 1) != 0;
    const std::size_t later = Row - RowsInFirstByte;
    return ((Header[1 + later / 8] >> (later % 8)) & 1) != 0;
}

// A block larger than most lines of a fuzzed log, and smaller than some.
constexpr std::size_t MediumBlock = 96;

struct TModelResult {
    std::string Output;
    std::int64_t InvalidLine = 0;
};

TModelResult Model(std::string_view Log, const ConversionOptions& Options) {
    std::string bytes;
    for (char c : Log)
        if (c != '\r')
            bytes += c;
    std::vector<std::string> lines;  // terminated lines, then the unterminated rest
    std::size_t start = 0;
    for (std::size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(bytes.substr(start, lf - start));
    const std::size_t terminated = lines.size();
    lines.push_back(bytes.substr(start));

    std::size_t next = 0;
    bool eof = false;
    auto read = [&]() -> std::string {
        if (next < terminated)
            return lines[next++];
        eof = true;
        return next++ == terminated ? lines[terminated] : std::string();
    };

    TModelResult result;
    std::int64_t n = 1;
    for (;;) {
        std::string header = read();
        if (eof)
            return result;
        std::size_t party = header.find("<Party>"), pub = header.find("<Public>"), field;
        if (party != std::string::npos && (Options.PartyAndPublic || Options.PartyOnly))
            field = party + 9;
        else if (pub != std::string::npos && (Options.PartyAndPublic || Options.PublicOnly))
            field = pub + 9;
        else
            continue;
        std::string rest = field < header.size() ? header.substr(field) : "";
        std::size_t paren = rest.rfind('(');
        std::string name = paren == std::string::npos ? rest : rest.substr(0, paren);
        std::string message = read();
        if (Options.ExceptPlSay) {
            if (message.empty()) {
                result.InvalidLine = n;
                return result;
            }
            if (message[0] == '(' || message.rfind("\x81\x69", 0) == 0)
                continue;
        }
        result.Output += name + ":" + message + "\r\n";
        ++n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size < HeaderSize)
        return 0;
    const ConversionOptions options = OptionsFromRows([Data](std::size_t Row) { return RowBit(Data, Row); });
    const std::string_view log(reinterpret_cast<const char*>(Data) + HeaderSize, Size - HeaderSize);

    const TModelResult expected = Model(log, options);
    const std::size_t tinyBlock = TinyBlocks[Data[0] >> 4];
    // A line that is no header, of a length that the last byte chooses.
    std::string behindALine(Data[Size - 1], 'x');
    behindALine += '\n';
    behindALine += log;
    const struct {
        std::string_view Log;
        std::size_t BlockSize;
    } conversions[] = {{log, 0}, {log, tinyBlock}, {behindALine, MediumBlock}};
    for (const auto& [convertedLog, blockSize] : conversions) {
        std::string converted;
        TTextInput input = TTextInput::FromMemory(convertedLog, blockSize);
        TTextOutput output = TTextOutput::ToMemory(converted);
        std::int64_t invalidLine = 0;
        try {
            ConvertEntries(input, output, options);
        } catch (const TInvalidEntry& invalid) {
            invalidLine = invalid.Line;
        }
        if (!output.Close())
            std::abort();
        if (converted != expected.Output || invalidLine != expected.InvalidLine)
            std::abort();
    }
    return 0;
}
