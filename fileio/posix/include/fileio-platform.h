#pragma once

// What the file classes keep on POSIX besides their descriptor; see
// fileio.h. A folder is its descriptor alone.

#include <string>

struct TFolderState {};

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
};
