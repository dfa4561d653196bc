#include "convertfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "recordingbox.h"
#include "scratchfolder.h"

namespace {

const ConversionOptions Both{};
const ConversionOptions PartyOnly{.PartyAndPublic = false, .PartyOnly = true};
const ConversionOptions PublicOnly{.PartyAndPublic = false, .PublicOnly = true};
const ConversionOptions NoChannel{.PartyAndPublic = false};

ConversionOptions ExceptPlSay(ConversionOptions Options) {
    Options.ExceptPlSay = true;
    return Options;
}

struct TConversionCase {
    const char* Name;
    ConversionOptions Options;
    std::string Input;
    std::string Output;
    TReport Report = Completed;
};

void PrintTo(const TConversionCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Header lines as the game writes them: a timestamp, the tag, the padding
// that the name field skips, then "name(id)".
const std::vector<TConversionCase> ConversionCases = {
    {"EmptyInput", Both, "", ""},
    {"NoSelectedTag", PartyOnly, "12:00 <Public> Bob(7)\r\nhi\r\n12:01 <Guild>  Eve(3)\r\nyo\r\n", ""},
    {"NoChannelSelected", NoChannel, "<Party>  Al(1)\r\nhi\r\n<Public> Bo(2)\r\nho\r\n", ""},
    {"PartyAndPublicInOrder", Both,
     "12:00 <Party>  Alice(12)\r\nhello\r\n12:01 <Guild>  Eve(3)\r\nnot this\r\n12:02 <Public> Bob(7)\r\nhi all\r\n",
     "Alice:hello\r\nBob:hi all\r\n"},
    {"NameFieldNineBytesAfterEitherTag", Both, "<Party>XYName1(1)\n1\n<Public>XName2(2)\n2\n", "Name1:1\r\nName2:2\r\n"},
    {"HeaderEndingInsideTheNineBytes", Both, "<Party> \nmsg\n<Public>\nmsg2\n", ":msg\r\n:msg2\r\n"},
    {"NameUpToLastParen", Both, "<Party>  A(B)C(D)\nm1\n<Party>  Plain\nm2\n<Party>  (x)\nm3\n",
     "A(B)C:m1\r\nPlain:m2\r\n:m3\r\n"},
    {"BothTagsPublicOnlyCutsAtPublic", PublicOnly, "<Public> <Party>  N(1)\nm\n", "<Party>  N:m\r\n"},
    {"BothTagsPartyFirstEvenWhenSecond", Both, "<Public> <Party>  N(1)\nm\n", "N:m\r\n"},
    {"BothTagsPartyOnly", PartyOnly, "<Public> x <Party>  N(1)\nm\n", "N:m\r\n"},
    {"SkippedHeaderMessageExaminedAsHeader", PartyOnly, "<Public> P(1)\n<Party>  Q(2)\nmsg\n<Party>  R(3)\nr\n",
     "Q:msg\r\nR:r\r\n"},
    {"MessageLineNeverSearchedForTags", Both, "<Party>  A(1)\n<Public> B(2)\nm\n", "A:<Public> B(2)\r\n"},
    {"PlayerRemarksDropped", ExceptPlSay(Both),
     "<Party>  A(1)\n(afk)\n<Party>  B(2)\n\x81\x69\x82\xa0\x81\x6a\n<Party>  C(3)\n (spaced)\n<Party>  D(4)\nx\x81\x69y\n",
     "C: (spaced)\r\nD:x\x81\x69y\r\n"},
    {"PlayerRemarksKeptWithoutTheOption", Both, "<Party>  A(1)\n(afk)\n", "A:(afk)\r\n"},
    {"EmptyMessageKeptWithoutTheOption", Both, "<Party>  A(1)\n\n<Party>  B(2)\nb\n", "A:\r\nB:b\r\n"},
    {"EmptyMessageIsInvalidWithTheOption", ExceptPlSay(Both),
     "<Party>  A(1)\na\n<Public> B(2)\nb\n<Party>  C(3)\nc\n<Party>  D(4)\n\n<Party>  E(5)\ne\n",
     "A:a\r\nB:b\r\nC:c\r\n", InvalidEntry(4)},
    {"OnlyWrittenEntriesCount", ExceptPlSay(Both),
     "noise\n<Party>  A(1)\n(drop)\n<Guild>  G(9)\ng\n<Party>  B(2)\nb\nmore noise\n<Public> C(3)\n\n",
     "B:b\r\n", InvalidEntry(2)},
    {"HeaderAsLastLineGetsEmptyMessage", Both, "<Party>  A(1)\r\n", "A:\r\n"},
    {"HeaderAsLastLineIsInvalidWithTheOption", ExceptPlSay(Both), "<Party>  A(1)\r\n", "", InvalidEntry(1)},
    {"UnterminatedLastHeaderDropped", Both, "<Party>  A(1)\na\n<Party>  B(2)", "A:a\r\n"},
    {"UnterminatedLastMessageConverted", Both, "<Party>  A(1)\r\nlast", "A:last\r\n"},
    {"CarriageReturnsDropped", Both, "<Party>\r  A(1)\r\r\nm\rs\r\n", "A:ms\r\n"},
    {"Cp932BytesPassUnchanged", Both,
     "<Party>  \x83\x5c\x83\x74\x83\x42\x81\x5b(\x82\x50)\r\n\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n",
     "\x83\x5c\x83\x74\x83\x42\x81\x5b:\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n"},
    {"NulAndEofBytePassThrough", Both, std::string("<Party>  A\0(1)\nx\x1ay\nz\n", 21), std::string("A\0:x\x1ay\r\n", 8)},
};

class TConvertFileTest : public testing::TestWithParam<TConversionCase> {};

TEST_P(TConvertFileTest, ConvertsAndReportsOnce) {
    const TConversionCase& c = GetParam();
    TScratchFolder dir;
    dir.File("chat.txt", c.Input);
    TRecordingBox box;
    int result = ConvertFile(dir / "chat.txt", c.Options, box);
    EXPECT_EQ(ReadBytes(dir / "chat.log"), c.Output);
    EXPECT_EQ(box.Reports, std::vector<TReport>{c.Report});
    EXPECT_EQ(result, c.Report == Completed ? 1 : 0);
    EXPECT_EQ(ReadBytes(dir / "chat.txt"), c.Input);
}

INSTANTIATE_TEST_SUITE_P(Logs, TConvertFileTest, testing::ValuesIn(ConversionCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

const std::string OneEntry = "<Party>  A(1)\r\na\r\n";

TEST(ConvertFileOutput, LiesBesideTheInputWithOnlyTheLastExtensionReplaced) {
    TScratchFolder dir;
    ASSERT_EQ(::mkdir((dir / "logs.old").c_str(), 0700), 0);
    dir.File("logs.old/2007.01.17.txt", OneEntry);
    TRecordingBox box;
    EXPECT_EQ(ConvertFile(dir / "logs.old/2007.01.17.txt", Both, box), 1);
    EXPECT_EQ(ReadBytes(dir / "logs.old/2007.01.17.log"), "A:a\r\n");
}

TEST(ConvertFileOutput, ExistingOutputIsEmptiedAndRewritten) {
    TScratchFolder dir;
    dir.File("chat.txt", OneEntry);
    dir.File("chat.log", std::string(10000, 'o'));
    TRecordingBox box;
    EXPECT_EQ(ConvertFile(dir / "chat.txt", Both, box), 1);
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
    EXPECT_EQ(ConvertFile(dir / "chat.txt", Both, box), 1);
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
            ConvertFile(dir / "chat.txt", PublicOnly, box);
    };
    EXPECT_EQ(ConvertFile(dir / "chat.txt", Both, box), 1);
    std::string expected;
    for (int i = 0; i < 20000; ++i)
        expected += "B:public\r\n";
    EXPECT_EQ(ReadBytes(dir / "chat.log"), expected);
    EXPECT_EQ(box.Reports, (std::vector<TReport>{Completed, Completed}));
}

// ---- failures --------------------------------------------------------------

TEST(ConvertFileFailure, InputThatCannotBeOpenedLeavesTheOutputAlone) {
    TScratchFolder dir;
    ASSERT_EQ(::mkdir((dir / "folder.txt").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    dir.File("missing.log", "keep me");
    for (const char* name : {"missing.txt", "folder.txt", "fifo.txt"}) {
        SCOPED_TRACE(name);
        TRecordingBox box;
        EXPECT_EQ(ConvertFile(dir / name, Both, box), 0);  // the FIFO must not block
        EXPECT_EQ(box.Reports, std::vector<TReport>{OpenFailed});
    }
    EXPECT_EQ(ReadBytes(dir / "missing.log"), "keep me");
    EXPECT_FALSE(std::filesystem::exists(dir / "folder.log"));
    EXPECT_FALSE(std::filesystem::exists(dir / "fifo.log"));
}

TEST(ConvertFileFailure, OutputPathThatIsAFolder) {
    TScratchFolder dir;
    dir.File("chat.txt", OneEntry);
    ASSERT_EQ(::mkdir((dir / "chat.log").c_str(), 0700), 0);
    TRecordingBox box;
    EXPECT_EQ(ConvertFile(dir / "chat.txt", Both, box), 0);
    EXPECT_EQ(box.Reports, std::vector<TReport>{CreateFailed});
    EXPECT_TRUE(std::filesystem::is_directory(dir / "chat.log"));
}

// The output must never be the input: opening it would empty the log.
TEST(ConvertFileFailure, OutputThatIsTheInputItself) {
    TScratchFolder dir;
    dir.File("chat.txt", OneEntry);
    ASSERT_EQ(::symlink("chat.txt", (dir / "chat.log").c_str()), 0);
    dir.File("plain.log", OneEntry);
    for (const char* name : {"chat.txt", "plain.log"}) {
        SCOPED_TRACE(name);
        TRecordingBox box;
        EXPECT_EQ(ConvertFile(dir / name, Both, box), 0);
        EXPECT_EQ(box.Reports, std::vector<TReport>{CreateFailed});
    }
    EXPECT_EQ(ReadBytes(dir / "chat.txt"), OneEntry);
    EXPECT_EQ(ReadBytes(dir / "plain.log"), OneEntry);
}

// Root may write anywhere, so the check runs as an ordinary user.
TEST(ConvertFileFailure, OutputInAFolderWithoutWritePermission) {
    TScratchFolder dir;
    dir.File("ro/chat.txt", OneEntry);
    dir.File("ro/old.txt", OneEntry);
    dir.File("ro/old.log", "keep me");
    OpenToEveryone(dir.Path);
    for (const char* name : {"ro/chat.txt", "ro/old.txt", "ro/old.log"})
        ASSERT_EQ(::chmod((dir / name).c_str(), 0444), 0);
    ASSERT_EQ(::chmod((dir / "ro").c_str(), 0555), 0);

    std::optional<int> failed = RunAsOrdinaryUser(dir.Path, [&] {
        int wrong = 0;
        for (const char* name : {"ro/chat.txt", "ro/old.txt"}) {
            TRecordingBox box;
            wrong += ConvertFile(dir / name, Both, box) != 0 || box.Reports != std::vector<TReport>{CreateFailed};
        }
        return wrong;
    });
    if (!failed)
        GTEST_SKIP() << "no ordinary user can reach the temporary folder here";
    EXPECT_EQ(*failed, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "ro/chat.log"));
    EXPECT_EQ(ReadBytes(dir / "ro/old.log"), "keep me");
}

TEST(ConvertFileFailure, FullDiskIsReportedAfterClosing) {
    TScratchFolder dir;
    dir.File("chat.txt", OneEntry + OneEntry);
    ASSERT_EQ(::symlink("/dev/full", (dir / "chat.log").c_str()), 0);
    TRecordingBox box;
    EXPECT_EQ(ConvertFile(dir / "chat.txt", Both, box), 0);
    EXPECT_EQ(box.Reports, std::vector<TReport>{WriteFailed});
}

// Write failures outweigh an invalid entry: the output is short either way,
// and the person must learn that it is not what it should be.
TEST(ConvertFileFailure, FullDiskOutweighsAnInvalidEntry) {
    TScratchFolder dir;
    dir.File("chat.txt", OneEntry + "<Party>  B(1)\r\n\r\n");
    ASSERT_EQ(::symlink("/dev/full", (dir / "chat.log").c_str()), 0);
    TRecordingBox box;
    EXPECT_EQ(ConvertFile(dir / "chat.txt", ExceptPlSay(Both), box), 0);
    EXPECT_EQ(box.Reports, std::vector<TReport>{WriteFailed});
}

// Reading the process's own memory at address 0 fails with EIO, which
// stands in for a disk that fails halfway through a log.
TEST(ConvertFileFailure, FailedReadIsNotTakenForTheEnd) {
    TScratchFolder dir;
    ASSERT_EQ(::symlink("/proc/self/mem", (dir / "chat.txt").c_str()), 0);
    TRecordingBox box;
    EXPECT_EQ(ConvertFile(dir / "chat.txt", Both, box), 0);
    EXPECT_EQ(box.Reports, std::vector<TReport>{ReadFailed});
    EXPECT_EQ(ReadBytes(dir / "chat.log"), "");
}

// The same, inside the conversion loop: entries before the failure stay.
TEST(ConvertEntries, FailedReadStopsWithTheOutputSoFar) {
    TScratchFolder dir;
    int folder = ::open(dir.Path.c_str(), O_RDONLY | O_DIRECTORY);
    TTextInput input = TTextInput::FromDescriptor(folder);
    TTextOutput output(dir / "out.log");
    EXPECT_THROW(ConvertEntries(input, output, Both), TReadFailure);
}

TEST(ConvertEntries, ConvertsFromMemory) {
    std::string log = "<Party>  A(1)\r\na\r\n<Public> B(2)\r\n\r\n";
    TScratchFolder dir;
    TTextInput input = TTextInput::FromMemory(log);
    {
        TTextOutput output(dir / "out.log");
        try {
            ConvertEntries(input, output, ExceptPlSay(Both));
            ADD_FAILURE() << "no invalid entry found";
        } catch (const TInvalidEntry& invalid) {
            EXPECT_EQ(invalid.Line, 2);
        }
    }
    EXPECT_EQ(ReadBytes(dir / "out.log"), "A:a\r\n");
}

}  // namespace
