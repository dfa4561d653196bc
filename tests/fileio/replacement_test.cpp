// The replacement of a file as every platform does it: the old file stays
// until Commit, a link's name is replaced and what it leads to is never
// written, and a folder is never replaced. What only one platform can set
// up lies in its own folder.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fileio-native.h"
#include "fileio.h"
#include "pathfiles.h"
#include "redirection.h"
#include "replacementsupport.h"
#include "scratchfolder.h"

namespace {

using TNames = std::set<std::string>;

void WriteText(TReplacement& File, const std::string& Bytes) { File.Write(Bytes.data(), Bytes.size()); }

// The hidden names a replacement makes are the ones a later run knows as
// its own, and no name a person gives is taken for one.
TEST(HiddenName, MadeAndKnownByOneRule) {
    EXPECT_EQ(HiddenNameFrom(0), ".tavimor-000000000000.tmp");
    EXPECT_EQ(HiddenNameFrom(0xFEDCBA9876543210u), ".tavimor-ba9876543210.tmp");
    for (const std::uint64_t random : {0ull, 1ull, 0x123456789abcull, ~0ull})
        EXPECT_TRUE(IsHiddenName(HiddenNameFrom(random))) << random;
    for (const char* name : {".tavimor-00000000000.tmp", ".tavimor-0000000000000.tmp", ".tavimor-00000000000g.tmp",
                             ".tavimor-ABCDEF012345.tmp", ".tavimor-000000000000.txt", "tavimor-000000000000.tmp",
                             ".tavimor-000000000000.tmp2", ""})
        EXPECT_FALSE(IsHiddenName(name)) << name;
}

// The old file is all there is until Commit, and after the new content is
// thrown away; only the file itself is left in the folder either way.
// Where the content is written to an unnamed file, nothing else is ever
// seen in the folder meanwhile either.
TEST(Replacement, OldFileStaysUntilCommitAndNothingElseRemains) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    {
        TReplacementAt file(dir / "out.log");
        ASSERT_FALSE(file.Failed());
        WriteText(file, std::string(300000, 'n'));
        EXPECT_EQ(ReadBytes(dir / "out.log"), "old");
        if (NewContentIsUnnamed) {
            EXPECT_EQ(NamesIn(dir.Path), TNames{"out.log"});
        }
    }
    EXPECT_EQ(ReadBytes(dir / "out.log"), "old");
    EXPECT_EQ(NamesIn(dir.Path), TNames{"out.log"});

    TReplacementAt file(dir / "out.log");
    WriteText(file, "new");
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
    EXPECT_EQ(NamesIn(dir.Path), TNames{"out.log"});
}

// A link is a name: the name gets the new file, and what the link led to
// keeps its bytes, also outside the folder.
TEST(Replacement, LinksAreReplacedNotWrittenThrough) {
    TScratchFolder dir;
    const std::string other = dir.File("other-name.log", "other");
    MakeHardLink(other, dir / "hard.log");
    std::vector<std::string> names{"hard.log"};
    const std::string target = dir.File("elsewhere/target.log", "target");
    if (MakeSymbolicLink(target, dir / "symbolic.log"))
        names.push_back("symbolic.log");
    else
        std::printf("[ skipped  ] symbolic.log: no symbolic links here\n");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        TReplacementAt file(dir / name);
        WriteText(file, "new");
        EXPECT_TRUE(file.Commit());
        EXPECT_EQ(ReadBytes(dir / name), "new");
        EXPECT_TRUE(IsPlainFileAt(dir / name));
    }
    EXPECT_EQ(ReadBytes(other), "other");
    EXPECT_EQ(ReadBytes(target), "target");
}

TEST(Replacement, FolderIsNeverReplaced) {
    TScratchFolder dir;
    dir.Folder("out.log");
    TReplacementAt file(dir / "out.log");
    EXPECT_TRUE(file.Failed());
    EXPECT_EQ(file.LastError(), FolderInTheWayError());
    WriteText(file, "new");
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(IsFolderAt(dir / "out.log"));
    EXPECT_EQ(NamesIn(dir.Path), TNames{"out.log"});
}

// A replacement moves with everything it holds: its folder, its file and
// what was written so far; the one moved from is left with nothing.
TEST(Replacement, MovesWithWhatWasWritten) {
    TScratchFolder dir;
    dir.File("out.log", "old");
    TReplacementAt first(dir / "out.log");
    WriteText(first, "ne");
    TReplacement second(std::move(first));
    WriteText(second, "w");
    TReplacement third;
    third = std::move(second);
    EXPECT_FALSE(third.Failed());
    EXPECT_TRUE(third.Commit());
    EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
    EXPECT_EQ(NamesIn(dir.Path), TNames{"out.log"});
    for (TReplacement* left : {static_cast<TReplacement*>(&first), &second}) {
        EXPECT_TRUE(left->Failed());
        EXPECT_FALSE(left->Commit());
    }
    EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
}

// Without a file there is nothing to write, cut or commit, and the error
// says so; after a commit there is no file to cut any more.
TEST(Replacement, NoFileFailsEveryStep) {
    TReplacement file;
    EXPECT_TRUE(file.Failed());
    WriteText(file, "new");
    file.CutBack(0);
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(file.LastError());

    TScratchFolder dir;
    TReplacementAt committed(dir / "out.log");
    WriteText(committed, "new");
    EXPECT_TRUE(committed.Commit());
    committed.CutBack(1);
    EXPECT_TRUE(committed.Failed());
    EXPECT_EQ(ReadBytes(dir / "out.log"), "new");
}

// Bytes never repeat at a distance of a cut: a cut that leaves a byte or
// writing that goes on in the wrong place shows.
std::string Numbered(std::size_t From, std::size_t Count) {
    std::string bytes(Count, '\0');
    for (std::size_t i = 0; i < Count; ++i)
        bytes[i] = static_cast<char>('a' + (From + i) % 23);
    return bytes;
}

// What is cut back is gone from the committed file, and what is written
// next follows what was kept, for cuts near the start, in the middle and
// at the very end of a few megabytes.
TEST(Replacement, CutBackTakesBackWhatFollows) {
    struct TCut {
        std::size_t Written, KeptOf, ThenWritten;
    };
    const TCut cuts[] = {{10, 0, 5}, {3 << 20, 1 << 20, 70000}, {1 << 20, (1 << 20) - 1, 1}, {200000, 200000, 0}};
    for (const TCut& cut : cuts) {
        SCOPED_TRACE(std::to_string(cut.Written) + " cut to " + std::to_string(cut.KeptOf));
        TScratchFolder dir;
        dir.File("out.log", "old");
        TReplacementAt file(dir / "out.log");
        WriteText(file, Numbered(0, cut.Written));
        file.CutBack(cut.KeptOf);
        WriteText(file, Numbered(7, cut.ThenWritten));
        EXPECT_FALSE(file.Failed());
        EXPECT_EQ(ReadBytes(dir / "out.log"), "old");
        EXPECT_TRUE(file.Commit());
        EXPECT_TRUE(ReadBytes(dir / "out.log") == Numbered(0, cut.KeptOf) + Numbered(7, cut.ThenWritten));
    }
}

// The scratch file gives back exactly what it holds, a block at a time,
// after cuts and after being emptied for another use; it is in the folder
// for temporary files only while it is open, and where the platform has
// unnamed files not even then.
TEST(ScratchFile, GivesBackWhatItHolds) {
    TScratchFolder dir;
    const TTemporaryFolderAt scratchHere(dir.Path);
    TScratchFile scratch;
    std::string expected;
    auto readBack = [&] {
        std::string bytes;
        std::string block(64 * 1024, '\0');
        scratch.Rewind();
        while (bytes.size() < scratch.Size() && !scratch.Failed())
            bytes.append(block.data(),
                         scratch.Read(block.data(), std::min(block.size(), scratch.Size() - bytes.size())));
        return bytes;
    };
    for (std::size_t from = 0; from < (3 << 19); from += 10007) {
        const std::string piece = Numbered(from, 10007);
        scratch.Write(piece.data(), piece.size());
        expected += piece;
    }
    EXPECT_EQ(scratch.Size(), expected.size());
    scratch.CutBack((1 << 20) + 3);
    scratch.Write(Numbered(5, 70000).data(), 70000);
    expected = expected.substr(0, (1 << 20) + 3) + Numbered(5, 70000);
    if (NewContentIsUnnamed) {
        EXPECT_EQ(NamesIn(dir.Path), TNames{});
    }
    EXPECT_TRUE(readBack() == expected);

    scratch.CutBack(0);
    scratch.Write("again", 5);
    EXPECT_EQ(readBack(), "again");
    EXPECT_FALSE(scratch.Failed());
    scratch.Close();
    EXPECT_EQ(NamesIn(dir.Path), TNames{});
}

// A folder for temporary files that is missing fails the first write, with
// the system's reason, and everything after it.
TEST(ScratchFile, MissingFolderFailsIt) {
    TScratchFolder dir;
    const TTemporaryFolderAt missing(dir / "missing");
    TScratchFile scratch;
    scratch.Write("held", 4);
    EXPECT_TRUE(scratch.Failed());
    EXPECT_EQ(scratch.LastError(), MissingFolderError());
    EXPECT_EQ(scratch.Size(), 0u);
    char byte = 0;
    scratch.Rewind();
    EXPECT_EQ(scratch.Read(&byte, 1), 0u);
    EXPECT_EQ(scratch.LastError(), MissingFolderError());
}

}  // namespace
