#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The look-ups in the file system that a drop needs: what a path names,
// which entries of a folder are logs. The declarations are shared;
// posix/lookup.cpp and windows/lookup.cpp implement what differs. Links are
// followed throughout: a link to a folder is a folder.

// What one look-up of a path found: a folder, whatever its permissions,
// name or other attributes (read-only, hidden, system, ...); an existing
// entry that is not a folder (a regular file, but also a FIFO or a device,
// which the converter then turns down); nothing of that name; or no answer
// (Failed), the system refusing to look.
enum class TLookup { Folder, NonFolder, Missing, Failed };

// Looks Path up once. The walk acts on this one answer alone: a path that
// appears or vanishes meanwhile cannot make a second look contradict the
// first. When Failed, Error says why; otherwise it is cleared.
TLookup LookUp(const std::string& Path, std::error_code& Error);

// Whether Error, from a look-up, says that the system refuses the path as
// too long to look up at all, rather than that nothing has it.
bool SaysTooLong(const std::error_code& Error);

// Whether the file name in Path has the extension ".txt", with ASCII letter
// case ignored and nothing else folded: names are Shift-JIS bytes in the
// logs' world.
bool HasTxtExtension(std::string_view Path);

// The names of the entries directly inside Folder whose own (long) names
// match "*.txt" (ASCII case ignored): hidden entries and sub-folders too,
// never "." or "..". They come sorted by name with a-z folded to A-Z, the
// order in which a Windows file system lists a folder. A folder that cannot
// be read gives what could be read of it, usually nothing, and Error says
// why.
std::vector<std::string> TextFilesIn(const std::string& Folder, std::error_code& Error);

// The path of the entry Name inside Folder, as the platform joins them.
std::string PathInFolder(const std::string& Folder, const std::string& Name);

// Whether Name, as a listing gives it, joined to its folder's path, still
// names that one entry. A POSIX name always does. A Windows path cannot
// carry every name that a listing may give, above all under Wine, which
// lists a Linux disk: "..\..\x.txt" would climb out of the folder, "a:b.txt"
// would name a stream, and U+FFFD stands for any name Wine cannot decode.
bool IsOneName(const std::string& Name);

// Sorts Names by name with a-z folded to A-Z. Names that differ only in case
// (which a Windows folder cannot hold, but others can) fall back to plain
// byte order, so that the order stays the same from run to run.
void SortAsListed(std::vector<std::string>& Names);
