#pragma once

// The file classes reached by a path, the one way a conversion reaches a
// file: the folder of the path's last name, opened, and the name in it.

#include <string>

#include "fileio.h"

// The last name in Path.
inline std::string LastName(const std::string& Path) { return Path.substr(FileNameStart(Path)); }

// Opens the file at Path for reading. Its folder is needed only to open it.
inline TInputFile InputAt(const std::string& Path) {
    const TFolder folder(Path);
    return TInputFile(folder, LastName(Path));
}

// A folder held for as long as a file in it needs it open; a base of its
// own, so that it is opened before the file and closed after it.
struct THeldFolder {
    TFolder Held;
};

// The replacement of the file at Path, which holds its folder itself. It
// serves wherever a TReplacement does; one moved out of it keeps needing
// this object's folder.
class TReplacementAt : private THeldFolder, public TReplacement {
public:
    explicit TReplacementAt(const std::string& Path) : THeldFolder{TFolder(Path)}, TReplacement(Held, LastName(Path)) {}
};
