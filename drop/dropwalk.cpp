#include "dropwalk.h"

#include <new>

#include "lookup.h"
#include "outofmemory.h"

namespace {

void ConvertOne(const std::string& Path, const TOptionsSource& ReadOptions, const TConverter& Convert) {
    // Asked right before each file: the user may change an option while the
    // report of the previous file is still open.
    const ConversionOptions options = ReadOptions();
    try {
        Convert(Path, options);
    } catch (const std::bad_alloc&) {
        // Ends the walk like any exception, but in words, for this file:
        // every front end shows it as it stands.
        throw TOutOfMemory(Path);
    }
}

}  // namespace

void WalkDrop(const std::vector<std::string>& Paths, const TOptionsSource& ReadOptions, const TConverter& Convert,
              const TUnreadableFolder& Unreadable) {
    for (const std::string& path : Paths) {
        if (IsFolder(path)) {
            // Every entry goes to the converter as it is, a sub-folder named
            // like a log included: the converter's own report then tells the
            // user why it was not converted. Sub-folders are never entered.
            std::error_code error;
            for (const std::string& name : TextFilesIn(path, error))
                ConvertOne(PathInFolder(path, name), ReadOptions, Convert);
            if (error && Unreadable)
                Unreadable(path, error);
        } else if (IsExistingNonFolder(path) && HasTxtExtension(path)) {
            ConvertOne(path, ReadOptions, Convert);
        }
        // Anything else (a path that names nothing, a file of another kind)
        // is passed over without a word, as a drop on the window does.
    }
}
