// The walk on Windows: what FindFirstFileExW matches beyond the long names,
// folders with every attribute, names outside the code page, and how paths
// are joined.
#include "dropwalk.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "codepage.h"
#include "lookup.h"
#include "scratchfolder.h"
#include "walkrecorder.h"

namespace {

class DropWalkOnWindows : public testing::Test {
protected:
    TScratchFolder Dir;
};

// Windows matches "*.txt" against the short 8.3 names as well: a.txta has
// the short name A~1.TXT (Wine makes such names too). Taken, it would
// overwrite a.log; only the long name may decide.
TEST_F(DropWalkOnWindows, ShortNamesNeverMatch) {
    const std::string logs = Dir.Folder("logs");
    for (const char* name : {"a.txt", "a.txta", "b.txt1", "long name.txtx", "c.txt.bak", "d.TXT"})
        Dir.File(std::string("logs/") + name);
    EXPECT_EQ(ConvertedBy({logs}), (TPaths{logs + "\\a.txt", logs + "\\d.TXT"}));
}

// Only being a folder decides: every other attribute bit a folder may carry
// leaves it a folder that is searched.
TEST_F(DropWalkOnWindows, EveryFolderIsAFolderWhateverItsAttributes) {
    struct TCase {
        const char* Name;
        DWORD Attributes;
    };
    for (const TCase& c : {TCase{"read-only", FILE_ATTRIBUTE_READONLY}, TCase{"hidden", FILE_ATTRIBUTE_HIDDEN},
                           TCase{"system", FILE_ATTRIBUTE_SYSTEM}, TCase{"archive", FILE_ATTRIBUTE_ARCHIVE},
                           TCase{"not-indexed", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
                           TCase{"all", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                            FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
                           TCase{"named.txt", FILE_ATTRIBUTE_HIDDEN}}) {
        SCOPED_TRACE(c.Name);
        const std::string folder = Dir.Folder(c.Name);
        Dir.File(std::string(c.Name) + "/a.txt");
        ASSERT_TRUE(::SetFileAttributesW(Long(folder).c_str(), c.Attributes));
        std::error_code error;
        EXPECT_EQ(LookUp(folder, error), TLookup::Folder);
        EXPECT_EQ(ConvertedBy({folder}), TPaths{folder + "\\a.txt"});
    }
}

// The walk hands on names exactly as they are, in UTF-8, whatever the
// system's code page: Korean, which code page 932 cannot hold, and folders
// whose code page 932 form holds a 0x5C byte.
TEST_F(DropWalkOnWindows, CodePageNamesOutsideTheCodePage) {
    ASSERT_EQ(CodePageMismatch(), "");
    const std::string so = Dir.Folder(So);
    Dir.File(So + "/" + Hyo + ".txt");
    Dir.File(So + "/" + Korean + ".txt");
    Dir.File(So + "/" + Hyo + ".log");
    const std::string korean = Dir.File(Hyo + "/" + Korean + ".txt");
    EXPECT_EQ(ConvertedBy({so, korean}), (TPaths{so + "\\" + Hyo + ".txt", so + "\\" + Korean + ".txt", korean}));
}

// A folder given as "C:" is the current folder of drive C, not its root.
TEST(FolderOnWindows, PathsAreJoinedAsWindowsReadsThem) {
    EXPECT_EQ(PathInFolder("C:\\logs", "a.txt"), "C:\\logs\\a.txt");
    EXPECT_EQ(PathInFolder("C:\\logs\\", "a.txt"), "C:\\logs\\a.txt");
    EXPECT_EQ(PathInFolder("C:/logs/", "a.txt"), "C:/logs/a.txt");
    EXPECT_EQ(PathInFolder("C:\\", "a.txt"), "C:\\a.txt");
    EXPECT_EQ(PathInFolder("C:", "a.txt"), "C:a.txt");
    EXPECT_EQ(PathInFolder("logs", "a.txt"), "logs\\a.txt");
}

// A listed name is joined to its folder's path only when a Windows name can
// hold it. Wine lists a Linux disk with every name as it is, and U+FFFD
// for what it cannot decode: joined, "..\..\victim.txt" would climb out
// of the folder.
TEST(FolderOnWindows, OnlyWhatAWindowsNameHoldsIsJoined) {
    for (const char* name : {"a.txt", "a b.txt", "...txt", "CON.txt", "\xe3\x82\xbd.txt", "\xed\x95\x9c.txt"})
        EXPECT_TRUE(IsOneName(name)) << name;
    for (const char* name : {"..\\..\\victim.txt", "a\\b.txt", "a/b.txt", "c:d.txt", "a*.txt", "a?.txt", "a\"b.txt",
                             "a<b.txt", "a>b.txt", "a|b.txt", "\x01.txt", "\t.txt", "\xef\xbf\xbd.txt", "\xfe.txt", ""})
        EXPECT_FALSE(IsOneName(name)) << name;
}

// A drive-relative or relative folder is walked where Windows says it is.
TEST_F(DropWalkOnWindows, RelativeFoldersAreWalkedInPlace) {
    Dir.File("logs/a.txt");
    wchar_t before[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryW(Wide(Dir / "logs").c_str()));
    const std::string drive = Dir.Path.substr(0, 2);
    EXPECT_EQ(ConvertedBy({drive}), TPaths{drive + "a.txt"});
    EXPECT_EQ(ConvertedBy({"."}), TPaths{".\\a.txt"});
    EXPECT_EQ(ConvertedBy({"..\\logs\\"}), TPaths{"..\\logs\\a.txt"});
    ::SetCurrentDirectoryW(before);
}

}  // namespace
