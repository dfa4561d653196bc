#include "urilist.h"

#include <optional>

namespace {

char AsciiLower(char Char) { return Char >= 'A' && Char <= 'Z' ? static_cast<char>(Char - 'A' + 'a') : Char; }

// Scheme and host names ignore ASCII case; any other byte must match as it is.
bool SameIgnoringAsciiCase(std::string_view Left, std::string_view Right) {
    if (Left.size() != Right.size())
        return false;
    for (std::size_t i = 0; i < Left.size(); ++i)
        if (AsciiLower(Left[i]) != AsciiLower(Right[i]))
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
    std::string bytes;
    bytes.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '%') {
            bytes += Text[i];
            continue;
        }
        const int high = i + 1 < Text.size() ? HexValue(Text[i + 1]) : -1;
        const int low = i + 2 < Text.size() ? HexValue(Text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        // An escaped "/" cannot be part of a name, and taking it for a
        // separator would name another file than the sender meant.
        if (high * 16 + low == '/')
            return std::nullopt;
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return bytes;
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
    constexpr std::string_view scheme = "file:";
    if (Uri.size() < scheme.size() || !SameIgnoringAsciiCase(Uri.substr(0, scheme.size()), scheme))
        return std::nullopt;
    std::string_view rest = Uri.substr(scheme.size());
    // A file URL has neither a query nor a fragment; a raw "?" or "#" is a
    // name that its sender did not escape, and where it ends is a guess.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;

    // "file:/p" carries no authority at all; "file://host/p" does.
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t pathStart = rest.find('/');
        if (pathStart == std::string_view::npos)
            return std::nullopt;
        const std::string_view host = rest.substr(0, pathStart);
        if (!host.empty() && !SameIgnoringAsciiCase(host, "localhost") &&
            (HostName.empty() || !SameIgnoringAsciiCase(host, HostName)))
            return std::nullopt;
        rest.remove_prefix(pathStart);
    }
    // "file:////server/share" names a share on another machine.
    if (!rest.starts_with('/') || rest.starts_with("//"))
        return std::nullopt;

    std::optional<std::string> path = PercentDecoded(rest);
    // A NUL would cut the name short at every system call.
    if (path && path->find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

}  // namespace

std::vector<std::string> LocalPathsFromUriList(std::string_view UriList, std::string_view HostName) {
    std::vector<std::string> paths;
    while (!UriList.empty()) {
        // Lines end in CR LF; a bare LF or a bare CR ends one as well. The
        // empty line between CR and LF is passed over with the blank ones.
        const std::size_t end = UriList.find_first_of("\r\n");
        const std::string_view line = TrimmedOfBlanks(UriList.substr(0, end));
        UriList.remove_prefix(end == std::string_view::npos ? UriList.size() : end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        if (std::optional<std::string> path = LocalPath(line, HostName))
            paths.push_back(std::move(*path));
    }
    return paths;
}
