// The file-system look-ups of a drop on POSIX.
#include "lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace {

struct TCloseDir {
    void operator()(DIR* Dir) const { ::closedir(Dir); }
};

}  // namespace

TLookup LookUp(const std::string& Path, std::error_code& Error) {
    Error.clear();
    struct stat info {};
    if (::stat(Path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? TLookup::Folder : TLookup::NonFolder;
    if (errno == ENOENT || errno == ENOTDIR)
        return TLookup::Missing;
    Error.assign(errno, std::system_category());
    return TLookup::Failed;
}

bool SaysTooLong(const std::error_code& Error) {
    return Error.category() == std::system_category() && Error.value() == ENAMETOOLONG;
}

std::vector<std::string> TextFilesIn(const std::string& Folder, std::error_code& Error) {
    Error.clear();
    std::vector<std::string> names;
    // The listing is taken whole and the folder closed before anything is
    // converted: the conversions add ".log" files to this very folder, and
    // no descriptor stays open while a conversion (or an exception) runs.
    std::unique_ptr<DIR, TCloseDir> dir(::opendir(Folder.c_str()));
    if (!dir) {
        Error.assign(errno, std::system_category());
        return names;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        // A failed step ends the listing like its end does; what was read
        // before it is still converted.
        if (entry == nullptr) {
            if (errno != 0)
                Error.assign(errno, std::system_category());
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (HasTxtExtension(name))
            names.emplace_back(name);
    }
    dir.reset();
    SortAsListed(names);
    return names;
}

// A folder given with its closing "/" ("logs/", "/") gets no second one:
// the report names logs/a.txt as a person would type it.
std::string PathInFolder(const std::string& Folder, const std::string& Name) {
    return !Folder.empty() && Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

// A listing never gives a name with "/" in it.
bool IsOneName(const std::string& /*Name*/) { return true; }
