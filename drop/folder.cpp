#include "folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "filename.h"

namespace {

bool StatPath(const std::string& Path, struct stat& Info) {
    return ::stat(Path.c_str(), &Info) == 0;
}

unsigned char FoldAscii(char Byte) {
    auto byte = static_cast<unsigned char>(Byte);
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B) {
    return std::ranges::equal(A, B, [](char X, char Y) { return FoldAscii(X) == FoldAscii(Y); });
}

// Byte order with a-z folded to A-Z. Names that differ only in case (which
// a Windows folder cannot hold, but ours can) fall back to plain byte order
// so that the order stays the same from run to run.
bool FoldedLess(const std::string& A, const std::string& B) {
    const std::size_t common = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < common; ++i)
        if (FoldAscii(A[i]) != FoldAscii(B[i]))
            return FoldAscii(A[i]) < FoldAscii(B[i]);
    if (A.size() != B.size())
        return A.size() < B.size();
    return A < B;
}

struct TCloseDir {
    void operator()(DIR* Dir) const { ::closedir(Dir); }
};

}  // namespace

bool IsFolder(const std::string& Path) {
    struct stat info {};
    return StatPath(Path, info) && S_ISDIR(info.st_mode);
}

bool IsExistingNonFolder(const std::string& Path) {
    struct stat info {};
    return StatPath(Path, info) && !S_ISDIR(info.st_mode);
}

bool HasTxtExtension(std::string_view Path) {
    return EqualsIgnoringAsciiCase(FileExtension(Path), ".txt");
}

std::vector<std::string> TextFilesIn(const std::string& Folder, std::error_code& Error) {
    Error.clear();
    std::vector<std::string> names;
    // The listing is taken whole and the folder closed before anything is
    // converted: the conversions add ".log" files to this very folder, and
    // no descriptor stays open while a conversion (or an exception) runs.
    std::unique_ptr<DIR, TCloseDir> dir(::opendir(Folder.c_str()));
    if (!dir) {
        Error.assign(errno, std::generic_category());
        return names;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        // A failed step ends the listing like its end does; what was read
        // before it is still converted.
        if (entry == nullptr) {
            if (errno != 0)
                Error.assign(errno, std::generic_category());
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (HasTxtExtension(name))
            names.emplace_back(name);
    }
    dir.reset();
    std::ranges::sort(names, FoldedLess);
    return names;
}
