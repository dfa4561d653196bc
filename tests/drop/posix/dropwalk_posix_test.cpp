// The walk where POSIX alone can set the scene: names differing in case
// only, permission bits, symbolic links and an ordinary user.
#include "dropwalk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "lookup.h"
#include "scratchfolder.h"
#include "walkrecorder.h"

namespace {

namespace fs = std::filesystem;

class DropWalkPosix : public testing::Test {
protected:
    TScratchFolder Dir;
};

TEST_F(DropWalkPosix, LinksAreFollowedAndDanglingOnesPassedOver) {
    const std::string logs = Dir.Folder("logs");
    Dir.File("logs/b.txt");
    Dir.File("logs/c.txt");
    fs::create_symlink("b.txt", logs + "/link.txt");
    fs::create_symlink(Dir / "gone.txt", Dir / "dangling.txt");
    EXPECT_EQ(ConvertedBy({logs}), (TPaths{logs + "/b.txt", logs + "/c.txt", logs + "/link.txt"}));
    EXPECT_EQ(ConvertedBy({Dir / "dangling.txt"}), TPaths{});
}

TEST_F(DropWalkPosix, NamesDifferingOnlyInCaseKeepAFixedOrder) {
    const std::string logs = Dir.Folder("logs");
    for (const char* name : {"a.txt", "A.txt", "a.TXT"})
        Dir.File(std::string("logs/") + name);
    EXPECT_EQ(ConvertedBy({logs}), (TPaths{logs + "/A.txt", logs + "/a.TXT", logs + "/a.txt"}));
}

// No property of a folder but being one decides: read-only, hidden, named
// like a log or reached through a link, it is searched, never converted.
TEST_F(DropWalkPosix, EveryKindOfFolderIsSearched) {
    const std::string readOnly = Dir.Folder("read-only");
    Dir.File("read-only/a.txt");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    Dir.File(".hidden/b.txt");
    Dir.File("named.txt/c.txt");
    fs::create_directory_symlink(Dir / "named.txt", Dir / "link");

    const TPaths drop{readOnly, Dir / ".hidden", Dir / "named.txt", Dir / "link"};
    const TPaths expected{readOnly + "/a.txt", Dir / ".hidden/b.txt", Dir / "named.txt/c.txt", Dir / "link/c.txt"};
    EXPECT_EQ(ConvertedBy(drop), expected);

    // Root may write anywhere; the folder must be taken also by a user who
    // cannot write into it.
    OpenToEveryone(Dir.Path);
    if (std::optional<int> result = RunAsOrdinaryUser(Dir.Path,
                                                      [&] { return ConvertedBy(drop) == expected ? 0 : 1; })) {
        EXPECT_EQ(*result, 0) << "as an ordinary user";
    }
}

// Root reads every folder, so the unreadable one is tried as nobody. The
// walk goes on after it, and tells whoever asks why it was passed over.
TEST_F(DropWalkPosix, FolderThatCannotBeReadIsPassedOver) {
    OpenToEveryone(Dir.Path);
    const std::string locked = Dir.Folder("locked");
    Dir.File("locked/a.txt");
    const std::string after = Dir.File("after.txt");
    fs::permissions(locked, fs::perms::owner_write | fs::perms::owner_exec | fs::perms::others_exec);

    std::optional<int> result = RunAsOrdinaryUser(Dir.Path, [&] {
        TPaths converted, unreadable, noText;
        std::error_code why;
        TWalkNotices notices;
        notices.Unreadable = [&](const std::string& Path, const std::error_code& Error) {
            unreadable.push_back(Path);
            why = Error;
        };
        // Not read is not empty: the folder gets one notice, not two.
        notices.NoTextFile = [&](const std::string& Path) { noText.push_back(Path); };
        WalkDrop(
            {locked, after}, [] { return ConversionOptions{}; },
            [&](const TInputPath& Input, const ConversionOptions&) {
                converted.push_back(Input.Path);
                return 1;
            },
            notices);
        const bool silentToo = ConvertedBy({locked, after}) == TPaths{after};
        return converted == TPaths{after} && unreadable == TPaths{locked} && why == std::errc::permission_denied &&
                       noText.empty() && silentToo
                   ? 0
                   : 1;
    });
    if (!result)
        GTEST_SKIP() << "cannot run as an ordinary user here";
    EXPECT_EQ(*result, 0);
}

// A path that the system refuses as too long, a whole path or one name in
// it, is handed on as unreachable, so that the person hears that it could
// not be opened; a path that merely names nothing is still passed over. A
// caller who asks for notices hears of both instead, and nothing is handed
// on.
TEST_F(DropWalkPosix, PathTooLongForTheSystemIsReportedNotPassedOver) {
    std::string deep = Dir.Path;
    while (deep.size() < 5046 - 6)
        deep += "/d";
    deep = deep.substr(0, 5046 - 6) + "/x.txt";
    ASSERT_EQ(deep.size(), 5046u);
    const std::string longName = Dir / (std::string(300, 'n') + ".txt");
    const std::string longFolder = Dir / std::string(300, 'f');
    std::vector<std::pair<std::string, bool>> handed;
    WalkDrop(
        {deep, Dir / "missing.txt", longName, longFolder}, [] { return ConversionOptions{}; },
        [&](const TInputPath& Input, const ConversionOptions&) {
            handed.emplace_back(Input.Path, Input.Reachable);
            return 0;
        });
    EXPECT_EQ(handed,
              (std::vector<std::pair<std::string, bool>>{{deep, false}, {longName, false}, {longFolder, false}}));
    EXPECT_EQ(EventsOf({deep, Dir / "missing.txt", longName, longFolder}),
              (TPaths{"cannot look up " + deep, "missing " + Dir / "missing.txt", "cannot look up " + longName,
                      "cannot look up " + longFolder}));
}

}  // namespace

TEST(FolderOnPosix, PathsAreJoinedWithOneSeparator) {
    struct TCase {
        const char* Folder;
        const char* Path;
    };
    const TCase cases[] = {
        {"logs", "logs/a.txt"}, {"logs/", "logs/a.txt"}, {"/", "/a.txt"}, {".", "./a.txt"}, {"logs//", "logs//a.txt"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PathInFolder(c.Folder, "a.txt"), c.Path) << c.Folder;
}
