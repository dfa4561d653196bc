// The walk's look-ups answered from a script (see scriptedlookup.h).
#include "scriptedlookup.h"

#include <algorithm>

// Function-local static, so every look-up and every test share one instance built on first use; a
// test resets it by assigning {}.
TScriptedFileSystem& Scripted() {
    static TScriptedFileSystem fileSystem;
    return fileSystem;
}

TLookup LookUp(const std::string& Path, std::error_code& Error) {
    // The count is read before it is raised, so with answers {Missing, NonFolder} the first look
    // takes index 0, the second index 1, and a third takes min(2, 1) = 1 again; operator[] counts
    // unscripted paths too.
    const auto asked = static_cast<std::size_t>(Scripted().LookUps[Path]++);
    const auto script = Scripted().Answers.find(Path);
    TAnswer answer{TLookup::Missing};
    if (script != Scripted().Answers.end() && !script->second.empty())
        answer = script->second[std::min(asked, script->second.size() - 1)];
    Error = answer.Error;
    return answer.Found;
}

bool SaysTooLong(const std::error_code& Error) { return Error == std::errc::filename_too_long; }

// Listings[Folder] makes an empty listing for an unscripted folder, so it lists nothing and
// reports no error.
std::vector<std::string> TextFilesIn(const std::string& Folder, std::error_code& Error) {
    Error.clear();
    return Scripted().Listings[Folder];
}

std::string PathInFolder(const std::string& Folder, const std::string& Name) { return Folder + "/" + Name; }

bool IsOneName(const std::string& /*Name*/) { return true; }
