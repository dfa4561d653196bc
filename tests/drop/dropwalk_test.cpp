#include "dropwalk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>

#include "outofmemory.h"
#include "scratchfolder.h"
#include "walkrecorder.h"

namespace {

namespace fs = std::filesystem;

class DropWalk : public testing::Test {
protected:
    TScratchFolder Dir;
};

TEST_F(DropWalk, DroppedFileIsTakenByItsTxtExtensionInAnyAsciiCase) {
    struct TCase {
        std::string Name;
        bool Converted;
    };
    const TCase cases[] = {
        {"a.txt", true},
        {"b.TXT", true},
        {"c.Txt", true},
        {".txt", true},
        {"logs.old/d.txt", true},
        {"e.log.txt", true},
        {"notes.txt.bak", false},
        {"notes", false},
        {"notes.", false},
        {"x.txt/b", false},
        {"f.tx", false},
        {"gtxt", false},
        // Only ASCII letters fold: a full-width "ｔｘｔ" is no ".txt".
        {NativeName("h.\x82\x94\x82\x98\x82\x94", "h.ｔｘｔ"), false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path = Dir.File(c.Name);
        EXPECT_EQ(ConvertedBy({path}), c.Converted ? TPaths{path} : TPaths{});
    }
}

// Asked to hold folders, the walk gives every file of a dropped folder that
// one folder, open; a file dropped alone, and every file of a walk that
// holds nothing, opens its own.
TEST_F(DropWalk, HoldsAFolderForItsFilesOnlyWhenAsked) {
    Dir.File("logs/a.txt");
    Dir.File("logs/b.txt");
    const std::string alone = Dir.File("c.txt");
    for (const TFolderHold hold : {TFolderHold::PerFile, TFolderHold::PerFolder}) {
        SCOPED_TRACE(hold == TFolderHold::PerFile ? "per file" : "per folder");
        std::vector<const TFolder*> given;
        WalkDrop(
            {Dir / "logs", alone}, [] { return ConversionOptions{}; },
            [&](const TInputPath& Input, const ConversionOptions&) {
                given.push_back(Input.Folder);
                EXPECT_TRUE(Input.Folder == nullptr || Input.Folder->IsOpen());
                return 1;
            },
            {}, hold);
        ASSERT_EQ(given.size(), 3u);
        EXPECT_EQ(given[0] != nullptr, hold == TFolderHold::PerFolder);
        EXPECT_EQ(given[1], given[0]);
        EXPECT_EQ(given[2], nullptr);
    }
}

TEST_F(DropWalk, PassesOverWhatIsNeitherAFolderNorAnExistingFile) {
    Dir.Folder("empty");
    Dir.File("only-logs/a.log");
    EXPECT_EQ(ConvertedBy({}), TPaths{});
    EXPECT_EQ(ConvertedBy({Dir / "missing.txt"}), TPaths{});
    EXPECT_EQ(ConvertedBy({Dir / "empty", Dir / "only-logs"}), TPaths{});
}

// Asked, the walk tells what it passes over, by the same rule by which it
// takes files: a named file that is no .txt, a folder in which it took
// nothing, a path that names nothing.
TEST_F(DropWalk, TellsWhatItPassesOverWhenAsked) {
    struct TCase {
        std::string Name;                 // a file, or a folder when it ends in "/"
        std::vector<std::string> Inside;  // a folder's entries, "/" ending a sub-folder
        std::string Event;                // what the walk does with the named path
    };
    const TCase cases[] = {
        {"notes.md", {}, "not a .txt file "},
        {"chat.log", {}, "not a .txt file "},
        {"notes.txt.bak", {}, "not a .txt file "},
        {"README", {}, "not a .txt file "},
        {"a.TXT", {}, "convert "},
        {"empty/", {}, "no .txt file in "},
        {"only-others/", {"a.log", "b.md", "sub/", "sub/c.txt"}, "no .txt file in "},
        // A sub-folder named like a log is taken: the converter reports it.
        {"named-like-a-log/", {"y.txt/"}, "convert "},
        {"missing.txt", {}, "missing "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool folder = c.Name.ends_with('/');
        const std::string name = folder ? c.Name.substr(0, c.Name.size() - 1) : c.Name;
        std::string path = Dir / name;
        if (folder)
            Dir.Folder(name);
        else if (c.Name != "missing.txt")
            Dir.File(name);
        for (const std::string& entry : c.Inside) {
            if (entry.ends_with('/'))
                Dir.Folder(name + "/" + entry.substr(0, entry.size() - 1));
            else
                Dir.File(name + "/" + entry);
        }
        const TPaths expected = c.Event != "convert " || !folder ? TPaths{c.Event + path}
                                                                 : TPaths{c.Event + path + Sep + "y.txt"};
        EXPECT_EQ(EventsOf({path}), expected);
    }
}

// The notices come in their places among the conversions, and a walk asked
// for none stays silent over the same drop.
TEST_F(DropWalk, NoticesKeepTheOrderOfTheWalk) {
    const std::string notes = Dir.File("notes.md");
    const std::string empty = Dir.Folder("empty");
    const std::string a = Dir.File("logs/a.txt");
    const std::string b = Dir.File("b.txt");
    const std::string gone = Dir / "gone.txt";
    const TPaths drop{notes, Dir / "logs", gone, empty, b, notes};
    EXPECT_EQ(EventsOf(drop), (TPaths{"not a .txt file " + notes, "convert " + a, "missing " + gone,
                                      "no .txt file in " + empty, "convert " + b, "not a .txt file " + notes}));
    EXPECT_EQ(ConvertedBy(drop), (TPaths{a, b}));
}

// Entries come in the order a Windows file system lists them: by name with
// a-z folded to A-Z, so "_" (between "Z" and "a") sorts after every letter.
TEST_F(DropWalk, FolderGivesItsMatchingEntriesSortedWithCaseFolded) {
    const std::string logs = Dir.Folder("logs");
    for (const std::string& name :
         std::vector<std::string>{"b.txt", "_c.txt", "A.txt", "a2.TXT", "Z.txt", ".hidden.txt", ".txt",
                                  NativeName("\x82\xa0", "あ") + ".txt", "c.log", "d.txt.bak", "txt", "e.tx", "notes."})
        Dir.File("logs/" + name);
    Dir.Folder("logs/y.txt");           // a sub-folder that matches
    Dir.File("logs/y.txt/inside.txt");  // never entered
    Dir.File("logs/deeper/inner.txt");  // nor is this one

    EXPECT_EQ(ConvertedBy({logs}), (TPaths{
                                       logs + Sep + ".hidden.txt",
                                       logs + Sep + ".txt",
                                       logs + Sep + "A.txt",
                                       logs + Sep + "a2.TXT",
                                       logs + Sep + "b.txt",
                                       logs + Sep + "y.txt",
                                       logs + Sep + "Z.txt",
                                       logs + Sep + "_c.txt",
                                       logs + Sep + NativeName("\x82\xa0", "あ") + ".txt",
                                   }));
}

TEST_F(DropWalk, DroppedPathsAreWalkedInOrderAndRepeatsAreConvertedAgain) {
    const std::string first = Dir.File("first.txt");
    const std::string a = Dir.File("logs/a.txt");
    const std::string b = Dir.File("logs/b.txt");
    const std::string logs = Dir / "logs";
    EXPECT_EQ(ConvertedBy({b, logs, first, logs}), (TPaths{b, a, b, first, a, b}));
}

// Paths longer than any fixed buffer arrive whole, folders and files alike.
TEST_F(DropWalk, LongPathsAreNeverCut) {
    const std::string part(200, 'd');
    const std::string name = std::string(240, 'f') + ".txt";
    const std::string deep = Dir.Folder(part + "/" + part + "/" + part);
    const std::string file = Dir.File(part + "/" + part + "/" + part + "/" + name);
    ASSERT_GT(deep.size(), 600u);
    EXPECT_EQ(ConvertedBy({deep, file}), (TPaths{file, file}));
}

TEST_F(DropWalk, AsksForOptionsRightBeforeEveryConversion) {
    Dir.File("logs/a.txt");
    Dir.File("logs/b.txt");
    const std::string c = Dir.File("c.txt");

    // The source changes between calls, as a user may click an option while
    // a report is open: each file must get the reading taken just before it.
    int reads = 0;
    std::vector<std::string> events;
    WalkDrop(
        {Dir / "logs", c, Dir / "nothing.txt"},
        [&] {
            ++reads;
            events.push_back("read " + std::to_string(reads));
            ConversionOptions options;
            options.ExceptPlSay = reads % 2 == 0;
            options.PartyAndPublic = reads != 3;
            options.PublicOnly = reads == 3;
            return options;
        },
        [&](const TInputPath& Input, const ConversionOptions& Options) {
            events.push_back(fs::path(Input.Path).filename().string() + " " + std::to_string(Options.ExceptPlSay) +
                             std::to_string(Options.PublicOnly));
            return 0;
        });
    EXPECT_EQ(events, (std::vector<std::string>{"read 1", "a.txt 00", "read 2", "b.txt 10", "read 3", "c.txt 01"}));
}

TEST_F(DropWalk, ExceptionFromTheConverterEndsTheWalkAndReleasesTheFolder) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        Dir.File(std::string("logs/") + name);
    const std::string later = Dir.File("later.txt");
    const int before = OpenHandleCount();

    TPaths converted;
    const auto walk = [&] {
        WalkDrop(
            {Dir / "logs", later}, [] { return ConversionOptions{}; },
            [&](const TInputPath& Input, const ConversionOptions&) -> int {
                converted.push_back(Input.Path);
                if (converted.size() == 2)
                    throw std::runtime_error("out of memory");
                return 1;
            });
    };
    EXPECT_THROW(walk(), std::runtime_error);
    EXPECT_EQ(converted, (TPaths{Dir / "logs/a.txt", Dir / "logs/b.txt"}));
    EXPECT_EQ(OpenHandleCount(), before);
}

// Memory that runs out in one file's conversion ends the walk like any
// exception, but as words naming that file, whichever front end shows them.
TEST_F(DropWalk, MemoryRunningOutNamesTheFileAndEndsTheWalk) {
    const std::string a = Dir.File("logs/a.txt");
    const std::string b = Dir.File("logs/b.txt");
    Dir.File("logs/c.txt");
    const int before = OpenHandleCount();

    TPaths converted;
    std::string told;
    try {
        WalkDrop(
            {Dir / "logs"}, [] { return ConversionOptions{}; },
            [&](const TInputPath& Input, const ConversionOptions&) -> int {
                converted.push_back(Input.Path);
                if (converted.size() == 2)
                    throw std::bad_alloc();
                return 1;
            });
    } catch (const TOutOfMemory& error) {
        told = error.what();
    }
    EXPECT_EQ(told, "メモリが足りないため、ファイル " + b + " をコンバートできませんでした");
    EXPECT_EQ(converted, (TPaths{a, b}));
    EXPECT_EQ(OpenHandleCount(), before);
}

}  // namespace
