#include "textfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "pathfiles.h"
#include "redirection.h"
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

// ---- taking back what was written -------------------------------------------

// One step of a writer that learns late whether what it wrote belongs.
struct TStep {
    enum TKind { Write, Pieces, Hold, Cut, Release } Kind;
    // Write: bytes in one call; Pieces: bytes copied into the buffer's free
    // room a few hundred at a time; Cut: bytes taken back from the end.
    std::size_t Count = 0;
};

struct THoldCase {
    const char* Name;
    std::vector<TStep> Steps;
};

constexpr std::size_t Block = 64 * 1024;
constexpr std::size_t MiB = 1024 * 1024;

// Every cut stays within the hold, which is all that standard output can
// take back. The sizes put cuts and holds within the buffer, on its
// boundaries and far beyond it, where the held bytes wait in a file.
const std::vector<THoldCase> HoldCases = {
    {"CutWithinTheBuffer",
     {{TStep::Write, 100}, {TStep::Hold}, {TStep::Write, 50}, {TStep::Cut, 30}, {TStep::Release}, {TStep::Write, 10}}},
    {"CutEverythingHeld",
     {{TStep::Write, 100},
      {TStep::Hold},
      {TStep::Pieces, 200000},
      {TStep::Cut, 200000},
      {TStep::Release},
      {TStep::Write, 5}}},
    {"KeepEverythingHeld",
     {{TStep::Write, 100}, {TStep::Hold}, {TStep::Pieces, 3 * MiB}, {TStep::Release}, {TStep::Write, 10}}},
    {"CutIntoWhatLeftTheBuffer",
     {{TStep::Write, 70000},
      {TStep::Hold},
      {TStep::Pieces, 3 * MiB / 2},
      {TStep::Cut, MiB},
      {TStep::Write, 100000},
      {TStep::Cut, 10},
      {TStep::Release},
      {TStep::Write, 3}}},
    {"HoldFromTheStart", {{TStep::Hold}, {TStep::Write, 300000}, {TStep::Cut, 299999}, {TStep::Release}}},
    {"HoldOnBlockBoundaries",
     {{TStep::Write, Block},
      {TStep::Hold},
      {TStep::Write, Block},
      {TStep::Cut, Block},
      {TStep::Write, 1},
      {TStep::Release},
      {TStep::Write, Block - 1}}},
    {"SecondHoldKeepsTheFirst",
     {{TStep::Write, 10},
      {TStep::Hold},
      {TStep::Write, 100000},
      {TStep::Hold},
      {TStep::Write, 100000},
      {TStep::Cut, 200000},
      {TStep::Release},
      {TStep::Write, 7}}},
    {"HoldsOneAfterAnother",
     {{TStep::Hold},
      {TStep::Pieces, 200000},
      {TStep::Cut, 150000},
      {TStep::Release},
      {TStep::Write, 1000},
      {TStep::Hold},
      {TStep::Pieces, 200000},
      {TStep::Cut, 150000},
      {TStep::Release},
      {TStep::Write, 1000},
      {TStep::Hold},
      {TStep::Pieces, 200000},
      {TStep::Cut, 0},
      {TStep::Release},
      {TStep::Write, 1000}}},
    {"ClosedWhileHolding", {{TStep::Write, 10}, {TStep::Hold}, {TStep::Pieces, 300000}}},
    {"ReleaseWithoutHold", {{TStep::Write, 5}, {TStep::Release}, {TStep::Write, 5}}},
};

void PrintTo(const THoldCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Runs Steps against Output and against a plain string; gives the string.
// Bytes never repeat at a distance of a block or of a cut, so bytes put
// back in the wrong place, or not taken back, differ. Sizes that differ
// are collected, not reported, since standard output may be elsewhere.
std::string RunSteps(TTextOutput& Output, const std::vector<TStep>& Steps, std::vector<std::string>& Wrong) {
    std::string model;
    std::uint64_t made = 0;
    auto bytes = [&](std::size_t Count) {
        std::string piece(Count, '\0');
        for (char& c : piece)
            c = static_cast<char>('a' + made++ % 23);
        return piece;
    };
    for (const TStep& step : Steps) {
        if (step.Kind == TStep::Write) {
            const std::string piece = bytes(step.Count);
            Output.WriteVerbatim(piece);
            model += piece;
        } else if (step.Kind == TStep::Pieces) {
            for (std::size_t left = step.Count; left > 0;) {
                const std::string piece = bytes(std::min<std::size_t>(left, 333 + left % 500));
                const std::span<char> room = Output.Free(piece.size());
                std::memcpy(room.data(), piece.data(), piece.size());
                Output.Filled(room.data() + piece.size());
                model += piece;
                left -= piece.size();
            }
        } else if (step.Kind == TStep::Hold) {
            Output.Hold();
        } else if (step.Kind == TStep::Cut) {
            model.resize(model.size() - step.Count);
            Output.CutBack(model.size());
        } else {
            Output.Release();
        }
        if (Output.Size() != model.size())
            Wrong.push_back("size " + std::to_string(Output.Size()) + " for " + std::to_string(model.size()));
    }
    return model;
}

class TTextOutputHoldTest : public testing::TestWithParam<THoldCase> {};

// Each kind of output ends with the bytes of the plain string, and
// standard output leaves nothing in the folder for temporary files.
TEST_P(TTextOutputHoldTest, EveryOutputEndsAsThePlainString) {
    TScratchFolder dir;
    const std::string temporary = dir.Folder("temporary");
    const TTemporaryFolderAt scratchHere(temporary);
    std::vector<std::string> wrong;

    std::string memory = "before:";
    TTextOutput toMemory = TTextOutput::ToMemory(memory);
    const std::string expected = RunSteps(toMemory, GetParam().Steps, wrong);
    EXPECT_TRUE(toMemory.Close());
    EXPECT_TRUE(memory == "before:" + expected) << "memory";

    const TFolder folder(dir / "out.log");
    TTextOutput toFile(folder, "out.log");
    RunSteps(toFile, GetParam().Steps, wrong);
    EXPECT_TRUE(toFile.Close());
    EXPECT_TRUE(ReadBytes(dir / "out.log") == expected) << "file";

    {
        const TStandardOutputTo redirected(dir / "standard.log");
        TTextOutput toStandard = TTextOutput::ToStandardOutput();
        RunSteps(toStandard, GetParam().Steps, wrong);
        EXPECT_TRUE(toStandard.Close());
    }
    EXPECT_TRUE(ReadBytes(dir / "standard.log") == expected) << "standard output";
    EXPECT_EQ(NamesIn(temporary), std::set<std::string>{});
    EXPECT_EQ(wrong, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Steps, TTextOutputHoldTest, testing::ValuesIn(HoldCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Standard output holds in its buffer what fits there, and needs no file
// for it; what does not fit needs one, and where none can be made the
// output fails as a failed write does, after what came before the hold.
TEST(TextOutputHold, StandardOutputFailsWithoutScratchFile) {
    TScratchFolder dir;
    const TTemporaryFolderAt missing(dir / "missing");
    const std::string before(100, 'b');
    bool smallHoldClosed = false;
    bool bigHoldClosed = true;
    std::error_code error;
    {
        const TStandardOutputTo redirected(dir / "small.log");
        TTextOutput output = TTextOutput::ToStandardOutput();
        output.WriteVerbatim(before);
        output.Hold();
        output.WriteVerbatim(std::string(Block - 200, 'h'));
        output.CutBack(150);
        output.Release();
        smallHoldClosed = output.Close();
    }
    {
        const TStandardOutputTo redirected(dir / "big.log");
        TTextOutput output = TTextOutput::ToStandardOutput();
        output.WriteVerbatim(before);
        output.Hold();
        output.WriteVerbatim(std::string(3 * Block, 'h'));
        error = output.LastError();
        output.Release();
        output.WriteVerbatim("after");
        bigHoldClosed = output.Close();
    }
    EXPECT_TRUE(smallHoldClosed);
    EXPECT_EQ(ReadBytes(dir / "small.log"), before + std::string(50, 'h'));
    EXPECT_FALSE(bigHoldClosed);
    EXPECT_EQ(error, MissingFolderError());
    EXPECT_EQ(ReadBytes(dir / "big.log"), before);
}

}  // namespace
