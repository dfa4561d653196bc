#include "dropwalk.h"

#include <algorithm>
#include <new>
#include <optional>

#include "lookup.h"
#include "outofmemory.h"

namespace {

void ConvertOne(const TInputPath& Input, const TOptionsSource& ReadOptions, const TConverter& Convert) {
    // Asked right before each file: the user may change an option while the
    // report of the previous file is still open.
    const ConversionOptions options = ReadOptions();
    try {
        Convert(Input, options);
    } catch (const std::bad_alloc&) {
        // Ends the walk like any exception, but in words, for this file:
        // every front end shows it as it stands.
        throw TOutOfMemory(Input.Path);
    }
}

// Whether the entry at Index of a sorted listing shares its name with
// another: the file system could not tell them apart by it (Wine lists
// every name that it cannot decode with the same U+FFFD), so the name
// leads to one of them at best.
bool SharesItsName(const std::vector<std::string>& Names, std::size_t Index) {
    return (Index > 0 && Names[Index - 1] == Names[Index]) ||
           (Index + 1 < Names.size() && Names[Index + 1] == Names[Index]);
}

// Every entry goes to the converter as it is, a sub-folder named like a
// log included: the converter's own report then tells the user why it was
// not converted. Sub-folders are never entered.
void WalkFolder(const std::string& Folder, const TOptionsSource& ReadOptions, const TConverter& Convert,
                const TWalkNotices& Notices, TFolderHold Hold) {
    std::error_code error;
    const std::vector<std::string> names = TextFilesIn(Folder, error);
    std::vector<bool> reachable(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        reachable[i] = IsOneName(names[i]) && !SharesItsName(names, i);
    // Opened as the folder of its first entry that a path can name, the way
    // a conversion opens it (any other could name another folder); where it
    // cannot be opened, each conversion tries on its own and reports why it
    // failed.
    std::optional<TFolder> held;
    const auto first = std::find(reachable.begin(), reachable.end(), true);
    if (Hold == TFolderHold::PerFolder && first != reachable.end())
        held.emplace(PathInFolder(Folder, names[static_cast<std::size_t>(first - reachable.begin())]));
    const TFolder* open = held && held->IsOpen() ? &*held : nullptr;
    for (std::size_t i = 0; i < names.size(); ++i)
        ConvertOne({PathInFolder(Folder, names[i]), reachable[i], open}, ReadOptions, Convert);
    if (error && Notices.Unreadable)
        Notices.Unreadable(Folder, error);
    else if (!error && names.empty() && Notices.NoTextFile)
        Notices.NoTextFile(Folder);
}

}  // namespace

void WalkDrop(const std::vector<std::string>& Paths, const TOptionsSource& ReadOptions, const TConverter& Convert,
              const TWalkNotices& Notices, TFolderHold Hold) {
    for (const std::string& path : Paths) {
        std::error_code error;
        const TLookup found = LookUp(path, error);
        if (found == TLookup::Folder) {
            WalkFolder(path, ReadOptions, Convert, Notices, Hold);
        } else if (found == TLookup::NonFolder) {
            if (HasTxtExtension(path))
                ConvertOne({path}, ReadOptions, Convert);
            else if (Notices.NotTextFile)
                Notices.NotTextFile(path);
        } else if (Notices.Unreachable) {
            // Nothing the walk can take. A caller who asks hears why; a
            // drop from a file manager names what exists, so the window
            // passes over what vanished since in silence.
            Notices.Unreachable(path, found, error);
        } else if (found == TLookup::Failed && SaysTooLong(error)) {
            // The person dropped it, yet the system will not even look it
            // up: it gets the report of a file that cannot be opened, never
            // silence, and is never opened.
            ConvertOne({path, false}, ReadOptions, Convert);
        }
    }
}
