/*
 * Checks LocalPathsFromUriList, which turns the bytes of a text/uri-list and this machine's host
 * name into the local paths the list names, as raw byte strings. Each table row goes through
 * ExpectPaths and is compared as a whole vector, so order, count and duplicates all matter. The
 * tables cover how escapes are decoded, which hosts count as local, which entries are dropped
 * whole, and how the list is split into lines.
 */
#include "urilist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TPaths = std::vector<std::string>;

// Passed as this machine's name; the "Kiri-012" and "kiri-01" rows show that it must match the
// URL's host in full, but in any letter case.
const std::string HostName = "Kiri-01";

// What names the row in a failure, List holds the raw list bytes, and Paths the expected result,
// which is empty where every entry is dropped.
struct TCase {
    const char* What;
    std::string List;
    TPaths Paths;
};

void ExpectPaths(const TCase& Case) {
    SCOPED_TRACE(Case.What);
    EXPECT_EQ(LocalPathsFromUriList(Case.List, HostName), Case.Paths);
}

// Each %XX becomes the one byte it gives, with hex digits in either case, and no character set is
// applied: %20 gives a space and %25 a single '%'. A trailing slash, even the lone root one, stays
// in the path.
TEST(UriList, PathsArriveAsTheEscapedBytes) {
    const TCase Cases[] = {
        {"plain", "file:///logs/a.txt\r\n", {"/logs/a.txt"}},
        // A Shift-JIS name, not UTF-8: 95 5C is one character whose second
        // byte is the backslash.
        {"Shift-JIS bytes", "file:///logs/%95%5C.txt\r\n", {"/logs/\x95\x5c.txt"}},
        {"lower-case hex", "file:///logs/%95%5c%82%a0.txt", {"/logs/\x95\x5c\x82\xa0.txt"}},
        {"UTF-8 stays bytes", "file:///%E5%A4%AA.txt", {"/\xe5\xa4\xaa.txt"}},
        {"escaped percent", "file:///100%25.txt", {"/100%.txt"}},
        {"unescaped bytes taken as they are", "file:///logs/\x95\x5c.txt", {"/logs/\x95\x5c.txt"}},
        {"space", "file:///my%20logs/a.txt", {"/my logs/a.txt"}},
        {"folder with trailing slash", "file:///logs/", {"/logs/"}},
        {"root", "file:///", {"/"}},
    };
    for (const TCase& Case : Cases)
        ExpectPaths(Case);
}

// Only the scheme "file", in any case, with no authority, an empty one, localhost or this host,
// yields a path. The path must start with "/", so "file:logs/a.txt" and a bare "file:" give
// nothing, and a port fails even on localhost.
TEST(UriList, OnlyFileUrlsOfThisMachineAreLocal) {
    const TCase Cases[] = {
        {"no authority", "file:/logs/a.txt", {"/logs/a.txt"}},
        {"localhost", "file://localhost/logs/a.txt", {"/logs/a.txt"}},
        {"localhost in capitals", "file://LocalHost/logs/a.txt", {"/logs/a.txt"}},
        {"this host", "file://Kiri-01/logs/a.txt", {"/logs/a.txt"}},
        {"this host in another case", "file://kiri-01/logs/a.txt", {"/logs/a.txt"}},
        {"scheme in capitals", "FILE:///logs/a.txt", {"/logs/a.txt"}},
        {"another host", "file://server/logs/a.txt", {}},
        {"a longer name", "file://Kiri-012/logs/a.txt", {}},
        {"host with a port", "file://localhost:80/logs/a.txt", {}},
        {"host and nothing else", "file://localhost", {}},
        {"relative", "file:logs/a.txt", {}},
        {"web", "https://example.org/a.txt", {}},
        {"smb", "smb://server/share/a.txt", {}},
        {"scheme that begins like file", "files:///logs/a.txt", {}},
        {"no scheme", "/logs/a.txt", {}},
        {"scheme only", "file:", {}},
    };
    for (const TCase& Case : Cases)
        ExpectPaths(Case);
}

TEST(UriList, UnusableEntriesAreLeftOutNotGuessed) {
    // The raw NUL row gives std::string its length, 14, so the NUL and ".txt" stay in the list;
    // built from the literal alone, the string would stop at the NUL.
    const TCase Cases[] = {
        {"lone percent", "file:///100%.txt", {}},
        {"one hex digit", "file:///a%9.txt", {}},
        {"not hex", "file:///a%G1.txt", {}},
        {"percent at the end", "file:///a.txt%", {}},
        {"one digit at the end", "file:///a.txt%4", {}},
        {"escaped NUL", "file:///a%00.txt", {}},
        {"raw NUL", std::string("file:///a\0.txt", 14), {}},
        // A name holds no "/": an escaped one would name another file.
        {"escaped slash", "file:///logs%2Fa.txt", {}},
        {"escaped way up", "file:///logs/%2e%2e%2fsecret.txt", {}},
        // Unescaped, these are names whose sender did not escape them; where
        // the name ends would be a guess.
        {"raw question mark", "file:///logs/a.txt?x=1", {}},
        {"raw hash", "file:///logs#2.txt", {}},
        {"share on another machine", "file:////server/share/a.txt", {}},
    };
    for (const TCase& Case : Cases)
        ExpectPaths(Case);
}

// Lines end at CR, LF or CR LF. Lines starting with "#" and blank lines are skipped, spaces and
// tabs around an entry are trimmed, and a dropped entry does not stop the ones after it.
TEST(UriList, LinesCommentsAndOrder) {
    const TCase Cases[] = {
        {"CR LF", "file:///a.txt\r\nfile:///b.txt\r\n", {"/a.txt", "/b.txt"}},
        {"bare LF", "file:///a.txt\nfile:///b.txt", {"/a.txt", "/b.txt"}},
        {"bare CR", "file:///a.txt\rfile:///b.txt\r", {"/a.txt", "/b.txt"}},
        {"no line end", "file:///a.txt", {"/a.txt"}},
        {"comments", "# from the file manager\r\nfile:///a.txt\r\n#file:///b.txt\r\n", {"/a.txt"}},
        {"blank lines", "\r\n\r\nfile:///a.txt\r\n\r\n  \r\nfile:///b.txt\r\n", {"/a.txt", "/b.txt"}},
        {"blanks around an entry", "  file:///a.txt \t\r\n", {"/a.txt"}},
        {"kept in order, bad ones dropped",
         "file:///c.txt\r\nhttp://x/y\r\nfile:///a%.txt\r\nfile://localhost/b.txt\r\nfile:///c.txt\r\n",
         {"/c.txt", "/b.txt", "/c.txt"}},
        {"empty", "", {}},
    };
    for (const TCase& Case : Cases)
        ExpectPaths(Case);
}

// Without a known name, only URLs without a host or with localhost count.
TEST(UriList, UnknownHostName) {
    EXPECT_EQ(LocalPathsFromUriList("file:///a.txt\r\nfile://localhost/b.txt\r\nfile://Kiri-01/c.txt\r\n", ""),
              (TPaths{"/a.txt", "/b.txt"}));
}

}  // namespace
