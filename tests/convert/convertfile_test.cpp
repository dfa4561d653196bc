// ConvertFile and ConvertEntries on every platform: what a conversion
// writes, what it reports, and how it treats the .log it replaces.
#include "convertfile.h"

#include <gtest/gtest.h>

#include <utility>

#include "conversioncases.h"
#include "convertpath.h"
#include "recordingbox.h"
#include "scratchfolder.h"
#include "testoptions.h"

namespace {

class TConvertFileTest : public testing::TestWithParam<TConversionCase> {};

TEST_P(TConvertFileTest, ConvertsAndReportsOnce) {
    const TConversionCase& c = GetParam();
    TScratchFolder dir;
    dir.File("chat.txt", c.Input);
    TRecordingBox box;
    int result = ConvertPath(dir / "chat.txt", c.Options, box);
    EXPECT_EQ(ReadBytes(dir / "chat.log"), c.Output);
    EXPECT_EQ(box.Reports, std::vector<TReport>{c.Report});
    EXPECT_EQ(result, c.Report == Completed ? 1 : 0);
    EXPECT_EQ(ReadBytes(dir / "chat.txt"), c.Input);
}

// The converter reads the log a block at a time. Every case again, in
// blocks so small that their ends fall on every position of every line:
// within a tag, between a CR and its LF, within a name, between the bytes
// of a "（", and in blocks of usual lines.
TEST_P(TConvertFileTest, SameInBlocksOfEverySize) {
    const TConversionCase& c = GetParam();
    for (std::size_t blockSize = 0; blockSize <= 40; ++blockSize) {
        SCOPED_TRACE("block size " + std::to_string(blockSize));
        TTextInput input = TTextInput::FromMemory(c.Input, blockSize);
        std::string converted;
        TTextOutput output = TTextOutput::ToMemory(converted);
        TReport report = Completed;
        try {
            ConvertEntries(input, output, c.Options);
        } catch (const TInvalidEntry& invalid) {
            report = InvalidEntry(static_cast<int>(invalid.Line));
        }
        EXPECT_TRUE(output.Close());
        EXPECT_EQ(converted, c.Output);
        EXPECT_EQ(report, c.Report);
    }
}

INSTANTIATE_TEST_SUITE_P(Logs, TConvertFileTest, testing::ValuesIn(ConversionCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ConvertFileOutput, LiesBesideTheInputWithOnlyTheLastExtensionReplaced) {
    TScratchFolder dir;
    dir.Folder("logs.old");
    dir.File("logs.old/2007.01.17.txt", OneEntry);
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(dir / "logs.old/2007.01.17.txt", Both, box), 1);
    EXPECT_EQ(ReadBytes(dir / "logs.old/2007.01.17.log"), "A:a\r\n");
}

TEST(ConvertFileOutput, ExistingOutputIsEmptiedAndRewritten) {
    TScratchFolder dir;
    dir.File("chat.txt", OneEntry);
    dir.File("chat.log", std::string(10000, 'o'));
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(dir / "chat.txt", Both, box), 1);
    EXPECT_EQ(ReadBytes(dir / "chat.log"), "A:a\r\n");
}

// When the report appears the output is already complete and closed: what
// the person sees on disk while the box is open is the final file.
TEST(ConvertFileOutput, IsCompleteWhileTheReportIsOpen) {
    TScratchFolder dir;
    std::string input, expected;
    for (int i = 0; i < 50000; ++i) {
        input += "<Party>  N" + std::to_string(i) + "(1)\r\nmessage\r\n";
        expected += "N" + std::to_string(i) + ":message\r\n";
    }
    dir.File("chat.txt", input);
    TRecordingBox box;
    std::string seen;
    box.OnShow = [&] { seen = ReadBytes(dir / "chat.log"); };
    EXPECT_EQ(ConvertPath(dir / "chat.txt", Both, box), 1);
    EXPECT_EQ(seen, expected);
}

// A drop made while a report is open converts the same file again; the
// waiting call must not write anything into it afterwards.
TEST(ConvertFileOutput, NestedCallWhileTheReportIsOpenHasTheLastWord) {
    TScratchFolder dir;
    std::string input;
    for (int i = 0; i < 20000; ++i)
        input += "<Party>  A(1)\r\nparty\r\n<Public> B(2)\r\npublic\r\n";
    dir.File("chat.txt", input);
    TRecordingBox box;
    bool nested = false;
    box.OnShow = [&] {
        if (!std::exchange(nested, true))
            ConvertPath(dir / "chat.txt", PublicOnly, box);
    };
    EXPECT_EQ(ConvertPath(dir / "chat.txt", Both, box), 1);
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += "B:public\r\n";
    EXPECT_EQ(ReadBytes(dir / "chat.log"), expected);
    EXPECT_EQ(box.Reports, (std::vector<TReport>{Completed, Completed}));
}

// A report box may stay open for hours: whatever the conversion opened,
// its folder included, is closed before the box appears, whatever it tells.
TEST(ConvertFileOutput, NothingIsHeldWhileTheReportIsOpen) {
    TScratchFolder dir;
    dir.File("done.txt", OneEntry);
    dir.Folder("folder.txt");
    dir.File("refused.txt", OneEntry);
    dir.Folder("refused.log");
    dir.File("invalid.txt", "<Party>  A(1)\r\n\r\n");
    struct TCase {
        const char* Name;
        TReport Report;
    };
    for (const TCase& c :
         {TCase{"done.txt", Completed}, TCase{"missing.txt", OpenFailed}, TCase{"folder.txt", OpenFailed},
          TCase{"refused.txt", CreateFailed}, TCase{"invalid.txt", InvalidEntry(1)}}) {
        SCOPED_TRACE(c.Name);
        const int before = OpenHandleCount();
        int whileOpen = -1;
        TRecordingBox box;
        box.OnShow = [&] { whileOpen = OpenHandleCount(); };
        ConvertPath(dir / c.Name, ExceptPlSay(Both), box);
        EXPECT_EQ(box.Reports, std::vector<TReport>{c.Report});
        EXPECT_EQ(whileOpen, before);
    }
}

// ---- one drop ---------------------------------------------------------------

// Two different files of one drop that would give the same .log, on any
// file system: a.txt, and a file named just "a". The second must not
// replace what the first wrote; the output is known by the version that
// the first one left, which must still be what the file system tells.
TEST(ConvertFileDrop, SecondInputForOneOutputIsRefusedOnEveryFileSystem) {
    TScratchFolder dir;
    dir.File("a.txt", "<Party>  Txt(1)\r\ntxt\r\n");
    dir.File("a", "<Party>  Bare(1)\r\nbare\r\n");
    TDropOutputs drop;
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(dir / "a.txt", Both, box, drop), 1);
    EXPECT_EQ(ConvertPath(dir / "a", Both, box, drop), 0);
    EXPECT_EQ(box.Reports, (std::vector<TReport>{Completed, OutputTaken}));
    EXPECT_EQ(ReadBytes(dir / "a.log"), "Txt:txt\r\n");
}

// A file system hands the id of a removed file to the next new one: a .log
// that another program made meanwhile is no output of this drop.
TEST(ConvertFileDrop, RecordHoldsTheOutputAsWritten) {
    const TFileId first{1, 10}, second{1, 11};
    const TFileVersion written{{1, 20}, 1000, 5};
    TDropOutputs drop;
    drop.Written(written, first);
    EXPECT_TRUE(drop.WrittenFromAnother(written, second));
    EXPECT_FALSE(drop.WrittenFromAnother(written, first));
    EXPECT_FALSE(drop.WrittenFromAnother(TFileVersion{{1, 20}, 2000, 0}, second));
    EXPECT_FALSE(drop.WrittenFromAnother(std::nullopt, second));
}

// ---- failures --------------------------------------------------------------

TEST(ConvertFileFailure, OutputPathThatIsAFolder) {
    TScratchFolder dir;
    dir.File("chat.txt", OneEntry);
    dir.Folder("chat.log");
    TRecordingBox box;
    EXPECT_EQ(ConvertPath(dir / "chat.txt", Both, box), 0);
    EXPECT_EQ(box.Reports, std::vector<TReport>{CreateFailed});
    EXPECT_TRUE(IsFolderAt(dir / "chat.log"));
}

// Every front end takes a report's box from its kind alone: a completion
// titled "完了" and brought to the front, every failure titled "Error" with
// its OK button alone. The styles are the values Windows gives MB_OK and
// MB_SETFOREGROUND.
TEST(ReportLook, EachKindHasTheCaptionAndStyleOfItsBox) {
    EXPECT_EQ(std::string(LookOf(TReportKind::Completed).Caption), "完了");
    EXPECT_EQ(LookOf(TReportKind::Completed).Style, 0x10000u);
    EXPECT_EQ(std::string(LookOf(TReportKind::Failed).Caption), "Error");
    EXPECT_EQ(LookOf(TReportKind::Failed).Style, 0x0u);
}

TEST(ConvertEntries, ConvertsFromMemory) {
    std::string log = "<Party>  A(1)\r\na\r\n<Public> B(2)\r\n\r\n";
    TTextInput input = TTextInput::FromMemory(log);
    std::string converted;
    TTextOutput output = TTextOutput::ToMemory(converted);
    try {
        ConvertEntries(input, output, ExceptPlSay(Both));
        ADD_FAILURE() << "no invalid entry found";
    } catch (const TInvalidEntry& invalid) {
        EXPECT_EQ(invalid.Line, 2);
    }
    EXPECT_TRUE(output.Close());
    EXPECT_EQ(converted, "A:a\r\n");
}

// A block many times larger than the part the converter marks at once (a
// log held in memory, or read in large blocks): its lines run on past each
// marked part, which is marked anew from there. Lines of every length, short and long headers and
// messages, CRs within, remarks and noise, all shifted by every distance
// up to more than the longest line, so that the end of a marked part falls
// on every byte of every kind of line, a tag and a line break too.
TEST(ConvertEntries, BlockLargerThanItsMarks) {
    std::string body;
    std::string expected;
    for (int i = 0; body.size() < 140 * 1024; ++i) {
        const std::string name = "N" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 70), 'n');
        std::string message = "m" + std::string(static_cast<std::size_t>(i * 7 % 150), static_cast<char>('a' + i % 26));
        if (i % 5 == 0)
            message += "x\ry";
        const std::string padding(static_cast<std::size_t>(i % 3), ' ');
        body += padding + "12:00 <" + (i % 2 == 0 ? "Party>  " : "Public> ") + name + "(" + std::to_string(i) + ")\r\n";
        if (i % 11 == 0) {
            body += "(remark " + message + ")\r\n";
        } else {
            body += message + "\r\n";
            std::erase(message, '\r');
            expected += name + ":" + message + "\r\n";
        }
        if (i % 7 == 0)
            body += std::string(static_cast<std::size_t>(i % 90), '-') + " <Guild>  G(1)\r\n";
        if (i % 13 == 0)
            body += "<Public>  <Par\rty>  " + name + "(1)\n(remark)\n";
    }
    constexpr std::size_t LongerThanAnyLine = 256;
    for (std::size_t shift = 0; shift < LongerThanAnyLine; ++shift) {
        const std::string log = std::string(shift, '-') + "\n" + body;
        for (std::size_t blockSize : {std::size_t{0}, std::size_t{100'000}}) {
            SCOPED_TRACE("shift " + std::to_string(shift) + ", block size " + std::to_string(blockSize));
            TTextInput input = TTextInput::FromMemory(log, blockSize);
            std::string converted;
            TTextOutput output = TTextOutput::ToMemory(converted);
            ConvertEntries(input, output, ExceptPlSay(Both));
            EXPECT_TRUE(output.Close());
            ASSERT_EQ(converted, expected);
        }
    }
}

}  // namespace
