#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The little of the file system that a drop needs, on POSIX. Symbolic links
// are followed throughout: a link to a folder is a folder.

// Whether Path names a directory, whatever its permissions or name.
bool IsFolder(const std::string& Path);

// Whether Path names an existing entry that is not a directory: a regular
// file, but also a FIFO or a device, which the converter then turns down.
bool IsExistingNonFolder(const std::string& Path);

// Whether the file name in Path has the extension ".txt", with ASCII letter
// case ignored and nothing else folded: names are Shift-JIS bytes.
bool HasTxtExtension(std::string_view Path);

// The names of the entries directly inside Folder that match "*.txt" (ASCII
// case ignored): hidden entries and sub-folders too, never "." or "..".
// They come sorted by name with a-z folded to A-Z, the order in which a
// Windows file system lists a folder. A folder that cannot be read gives
// what could be read of it, usually nothing, and Error says why.
std::vector<std::string> TextFilesIn(const std::string& Folder, std::error_code& Error);
