#include "urilist.h"

#include <optional>

namespace {

char AsciiLower(char Char) {
    return Char >= 'A' && Char <= 'Z' ? static_cast<char>(Char - 'A' + 'a') : Char;
}

// Scheme and host names ignore ASCII case; any other byte must match as it is.
bool SameIgnoringAsciiCase(std::string_view Left, std::string_view Right) {
    if (Left.size() != Right.size())
        return false;
    for (std::size_t I = 0; I < Left.size(); ++I)
        if (AsciiLower(Left[I]) != AsciiLower(Right[I]))
            return false;
    return true;
}

int HexValue(char Char) {
    if (Char >= '0' && Char <= '9')
        return Char - '0';
    if (Char >= 'a' && Char <= 'f')
        return Char - 'a' + 10;
    if (Char >= 'A' && Char <= 'F')
        return Char - 'A' + 10;
    return -1;
}

// Undoes every %XX into its byte. A stray '%' means the sender did not
// escape what it should have, and any reading of it could name the wrong
// file: nothing is returned then, nor for an escaped "/".
std::optional<std::string> PercentDecoded(std::string_view Text) {
    std::string Bytes;
    Bytes.reserve(Text.size());
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '%') {
            Bytes += Text[I];
            continue;
        }
        const int High = I + 1 < Text.size() ? HexValue(Text[I + 1]) : -1;
        const int Low = I + 2 < Text.size() ? HexValue(Text[I + 2]) : -1;
        if (High < 0 || Low < 0)
            return std::nullopt;
        // An escaped "/" cannot be part of a name, and taking it for a
        // separator would name another file than the sender meant.
        if (High * 16 + Low == '/')
            return std::nullopt;
        Bytes += static_cast<char>(High * 16 + Low);
        I += 2;
    }
    return Bytes;
}

std::string_view TrimmedOfBlanks(std::string_view Line) {
    while (!Line.empty() && (Line.front() == ' ' || Line.front() == '\t'))
        Line.remove_prefix(1);
    while (!Line.empty() && (Line.back() == ' ' || Line.back() == '\t'))
        Line.remove_suffix(1);
    return Line;
}

// The local path one list entry names, if it names one.
std::optional<std::string> LocalPath(std::string_view Uri, std::string_view HostName) {
    constexpr std::string_view Scheme = "file:";
    if (Uri.size() < Scheme.size() || !SameIgnoringAsciiCase(Uri.substr(0, Scheme.size()), Scheme))
        return std::nullopt;
    std::string_view Rest = Uri.substr(Scheme.size());
    // A file URL has neither a query nor a fragment; a raw "?" or "#" is a
    // name that its sender did not escape, and where it ends is a guess.
    if (Rest.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;

    // "file:/p" carries no authority at all; "file://host/p" does.
    if (Rest.starts_with("//")) {
        Rest.remove_prefix(2);
        const std::size_t PathStart = Rest.find('/');
        if (PathStart == std::string_view::npos)
            return std::nullopt;
        const std::string_view Host = Rest.substr(0, PathStart);
        if (!Host.empty() && !SameIgnoringAsciiCase(Host, "localhost") &&
            (HostName.empty() || !SameIgnoringAsciiCase(Host, HostName)))
            return std::nullopt;
        Rest.remove_prefix(PathStart);
    }
    // "file:////server/share" names a share on another machine.
    if (!Rest.starts_with('/') || Rest.starts_with("//"))
        return std::nullopt;

    std::optional<std::string> Path = PercentDecoded(Rest);
    // A NUL would cut the name short at every system call.
    if (Path && Path->find('\0') != std::string::npos)
        return std::nullopt;
    return Path;
}

}  // namespace

std::vector<std::string> LocalPathsFromUriList(std::string_view UriList, std::string_view HostName) {
    std::vector<std::string> Paths;
    while (!UriList.empty()) {
        // Lines end in CR LF; a bare LF or a bare CR ends one as well. The
        // empty line between CR and LF is passed over with the blank ones.
        const std::size_t End = UriList.find_first_of("\r\n");
        const std::string_view Line = TrimmedOfBlanks(UriList.substr(0, End));
        UriList.remove_prefix(End == std::string_view::npos ? UriList.size() : End + 1);
        if (Line.empty() || Line.front() == '#')
            continue;
        if (std::optional<std::string> Path = LocalPath(Line, HostName))
            Paths.push_back(std::move(*Path));
    }
    return Paths;
}
