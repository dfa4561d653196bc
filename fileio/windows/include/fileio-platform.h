#pragma once

// What the file classes keep on Windows besides their HANDLE; see
// fileio.h. Paths are kept in UTF-16, as the wide calls take them, made so
// once when a folder is opened.

#include <string>

struct TFolderState {
    // The folder's full path in the "\\?\" form, every link on the way
    // resolved: the wide calls take paths rather than an open folder, and
    // the open handle keeps the folder from being renamed or removed.
    std::wstring Path;
};

struct TReplacementState {
    // The full path of the file to replace.
    std::wstring Target;
    // The attributes (FILE_ATTRIBUTE_*) that the new file takes at Commit.
    unsigned long Attributes = 0;
    // Whether the replacement has begun to change its folder, a change of
    // this process's own to note once it is over.
    bool ChangesFolder = false;
};
