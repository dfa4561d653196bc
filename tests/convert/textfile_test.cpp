#include "textfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <span>

#include "pathfiles.h"
#include "scratchfolder.h"

namespace {

struct TLineRead {
    std::string Line;
    bool Eof;
    bool operator==(const TLineRead&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TLineRead& Read) {
    return Out << testing::PrintToString(Read.Line) << (Read.Eof ? " eof" : "");
}

// Calls ReadLine until the flag is set, then once more.
std::vector<TLineRead> ReadAll(TTextInput& Input) {
    std::vector<TLineRead> reads;
    std::string line = "stale";
    do {
        ReadLine(line, Input);
        reads.push_back({line, Input.Eof()});
    } while (!Input.Eof());
    ReadLine(line, Input);
    reads.push_back({line, Input.Eof()});
    return reads;
}

struct TReadCase {
    const char* Name;
    std::string Bytes;
    std::vector<TLineRead> Reads;
};

const std::vector<TReadCase> ReadCases = {
    {"Empty", "", {{"", true}, {"", true}}},
    {"NoLineBreak", "abc", {{"abc", true}, {"", true}}},
    {"OneLine", "abc\n", {{"abc", false}, {"", true}, {"", true}}},
    {"CrLf", "a\r\nb\r\n", {{"a", false}, {"b", false}, {"", true}, {"", true}}},
    {"LoneCrJoins", "a\rb\n", {{"ab", false}, {"", true}, {"", true}}},
    {"CrCrLf", "a\r\r\nb", {{"a", false}, {"b", true}, {"", true}}},
    {"CrOnlyLine", "\r\n\r", {{"", false}, {"", true}, {"", true}}},
    {"EmptyLines", "\n\n", {{"", false}, {"", false}, {"", true}, {"", true}}},
    {"BytesPassUnchanged",
     std::string("\0\x1a\x81\x69\xff\x5c\n", 7),
     {{std::string("\0\x1a\x81\x69\xff\x5c", 6), false}, {"", true}, {"", true}}},
};

void PrintTo(const TReadCase& Case, std::ostream* Out) { *Out << Case.Name; }

class TReadLineTest : public testing::TestWithParam<TReadCase> {};

TEST_P(TReadLineTest, FromMemory) {
    TTextInput input = TTextInput::FromMemory(GetParam().Bytes);
    ASSERT_TRUE(input.IsOpen());
    EXPECT_EQ(ReadAll(input), GetParam().Reads);
    EXPECT_FALSE(input.Failed());
}

TEST_P(TReadLineTest, FromFile) {
    TScratchFolder dir;
    dir.File("in.txt", GetParam().Bytes);
    TTextInput input = TTextInput::FromFile(InputAt(dir / "in.txt"));
    ASSERT_TRUE(input.IsOpen());
    EXPECT_EQ(ReadAll(input), GetParam().Reads);
    EXPECT_FALSE(input.Failed());
}

// The same lines, whatever the size of the blocks that the input is read
// in: a CR and its LF, or a line and its LF, in different blocks.
TEST_P(TReadLineTest, InBlocksOfEverySize) {
    TScratchFolder dir;
    dir.File("in.txt", GetParam().Bytes);
    for (std::size_t blockSize = 1; blockSize <= 9; ++blockSize) {
        SCOPED_TRACE("block size " + std::to_string(blockSize));
        TTextInput memory = TTextInput::FromMemory(GetParam().Bytes, blockSize);
        EXPECT_EQ(ReadAll(memory), GetParam().Reads);
        TTextInput file = TTextInput::FromFile(InputAt(dir / "in.txt"), blockSize);
        EXPECT_EQ(ReadAll(file), GetParam().Reads);
        EXPECT_FALSE(file.Failed());
    }
}

INSTANTIATE_TEST_SUITE_P(Bytes, TReadLineTest, testing::ValuesIn(ReadCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Lines that straddle the file's read blocks, and one longer than a block:
// the CR of a CR LF may be the last byte of one block and the LF the first
// of the next.
TEST(ReadLineBlocks, LinesAcrossBlockBoundaries) {
    TScratchFolder dir;
    std::string bytes;
    std::vector<std::string> expected;
    for (std::size_t length : {0u, 1u, 77u, 4095u, 65535u, 131071u, 131072u, 131073u, 300000u}) {
        for (std::size_t shift = 0; shift < 3; ++shift) {
            std::string line(length + shift, 'x');
            for (std::size_t i = 0; i < line.size(); i += 97)
                line[i] = static_cast<char>('a' + i % 26);
            expected.push_back(line);
            bytes += line + "\r\n";
        }
    }
    dir.File("big.txt", bytes);
    TTextInput input = TTextInput::FromFile(InputAt(dir / "big.txt"));
    std::string line;
    for (const std::string& want : expected) {
        ReadLine(line, input);
        ASSERT_FALSE(input.Eof());
        ASSERT_EQ(line, want);
    }
    ReadLine(line, input);
    EXPECT_TRUE(input.Eof());
    EXPECT_EQ(line, "");
}

TEST(TextInputOpen, LeavesTheFileUnchanged) {
    TScratchFolder dir;
    dir.File("in.txt", "a\r\nb");
    {
        const TTextInput input = TTextInput::FromFile(InputAt(dir / "in.txt"));
        ASSERT_TRUE(input.IsOpen());
    }
    EXPECT_EQ(ReadBytes(dir / "in.txt"), "a\r\nb");
}

// ---- output ----------------------------------------------------------------

// The file gets the bytes exactly as written, line breaks, NUL and bytes
// 0x80-0xFF included; nothing is added at its start or end, and the new
// content replaces an old one that was longer.
TEST(TextOutput, FileGetsTheBytesAsWritten) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"nm", ":", "ms", "\r\n"},
        {"a\n", "\r", "b\r\r\n"},
        {std::string("\0\x1a\x81\x69\xff", 5), "\r\n", "no line break at the end"},
    };
    for (const std::vector<std::string>& pieces : cases) {
        SCOPED_TRACE(testing::PrintToString(pieces));
        TScratchFolder dir;
        dir.File("out.log", std::string(1000, 'o'));
        const TFolder folder(dir / "out.log");
        TTextOutput output(folder, "out.log");
        std::string expected;
        for (const std::string& piece : pieces) {
            output.WriteVerbatim(piece);
            expected += piece;
        }
        EXPECT_TRUE(output.Close());
        EXPECT_EQ(ReadBytes(dir / "out.log"), expected);
    }
}

TEST(TextOutput, LargeOutputArrivesWhole) {
    TScratchFolder dir;
    std::string expected;
    const TFolder folder(dir / "out.log");
    TTextOutput output(folder, "out.log");
    for (int i = 0; i < 100000; ++i) {
        const std::string line = "line " + std::to_string(i) + "\r\n";
        output.WriteVerbatim(line);
        expected += line;
    }
    output.WriteVerbatim(std::string(500000, 'z'));
    expected += std::string(500000, 'z');
    EXPECT_TRUE(output.Close());
    EXPECT_EQ(ReadBytes(dir / "out.log"), expected);
}

TEST(TextOutput, CollectsInMemory) {
    std::string bytes = "kept:";
    TTextOutput output = TTextOutput::ToMemory(bytes);
    output.WriteVerbatim(std::string(100000, 'm'));
    output.WriteVerbatim("\r\n");
    EXPECT_TRUE(output.Close());
    EXPECT_EQ(bytes, "kept:" + std::string(100000, 'm') + "\r\n");
}

// A writer that copies into the buffer itself: whatever room it asks for
// is there, what it wrote before arrives in order, and bytes it copied past
// what it says it filled are not written.
TEST(TextOutput, FreeRoomIsFilledInOrder) {
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file" : "memory");
        TScratchFolder dir;
        std::string bytes;
        const TFolder folder(dir / "out.log");
        TTextOutput output = toFile ? TTextOutput(folder, "out.log") : TTextOutput::ToMemory(bytes);
        std::string expected;
        for (int i = 0; i < 5000; ++i) {
            const std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'p') + "|";
            const std::span<char> room = output.Free(piece.size() + 8);
            ASSERT_GE(room.size(), piece.size() + 8);
            std::memcpy(room.data(), (piece + "garbage!").data(), piece.size() + 8);
            output.Filled(room.data() + piece.size());
            expected += piece;
            if (i % 7 == 0) {
                output.WriteVerbatim("\r\n", 2);
                expected += "\r\n";
            }
        }
        EXPECT_TRUE(output.Close());
        EXPECT_EQ(toFile ? ReadBytes(dir / "out.log") : bytes, expected);
    }
}

// The stream leaves the old file alone until it is closed; a stream that is
// never closed (a conversion left by an exception) changes nothing.
TEST(TextOutput, OldFileStaysUntilClosed) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    const TFolder folder(dir / "out.log");
    {
        TTextOutput output(folder, "out.log");
        output.WriteVerbatim(std::string(200000, 'n'));
        EXPECT_EQ(ReadBytes(dir / "out.log"), "old");
    }
    EXPECT_EQ(ReadBytes(dir / "out.log"), "old");
    TTextOutput output(folder, "out.log");
    output.WriteVerbatim("new\r\n");
    output.Discard();
    EXPECT_EQ(ReadBytes(dir / "out.log"), "old");
}

}  // namespace
