#pragma once

// What the file classes keep on POSIX besides their descriptor; see
// fileio.h.

#include <sys/stat.h>

#include <memory>
#include <string>

class TOldFile;

// A folder keeps what the first replacement in it found it to be, for the
// replacements after it for as long as it stays open: a walk holds a folder
// open for all of its logs, and only the first of them looks at the folder
// and sweeps it (see leftovers.h).
struct TFolderState {
    mutable bool Looked = false;
    mutable struct stat Info {};
    // Whether it keeps its entries whatever the permissions say (chattr +a
    // or +i).
    mutable bool KeepsEntries = false;
};

struct TReplacementState {
    // The file's name within its folder.
    std::string Name;
    // Where the content waits for Commit: empty while it has no name yet.
    std::string Hidden;
    // The note that Hidden must go should the program be ended by a signal.
    int HiddenNote = -1;
    // A second descriptor of the hidden file, which keeps it locked from
    // the close of the first until the rename (-1: none).
    int Lock = -1;
    // What the replaced file holds beyond its content (carryover.h), read
    // as the replacement begins and given to the new file at the commit,
    // where the new file is looked at anyway; nothing for a new name.
    std::shared_ptr<const TOldFile> Carried;
};
