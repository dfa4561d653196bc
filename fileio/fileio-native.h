#pragma once

// The calls that each platform's file layer supplies to fileio.cpp, which
// holds the life of the file classes once for all. Handles are the
// platform's own (a descriptor, a HANDLE) as a number, -1 when there is
// none. Only the file layer includes this.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fileio.h"

// What using a file that is not there gives.
std::error_code NoFileError();
// What a write that takes nothing and names no error gives: left alone, it
// would keep the write loop going for ever.
std::error_code StalledWriteError();

// The name under which new content may wait beside its target, made from
// Random: ".tavimor-", twelve hex digits, ".tmp". It never ends in ".txt",
// so a drop of the folder never takes it for a log, and it is short, so it
// fits wherever the log's own name fits.
std::string HiddenNameFrom(std::uint64_t Random);
// Whether Name has that form.
bool IsHiddenName(std::string_view Name);

// How many names a replacement tries for its hidden file before it gives
// up with the last error: a folder that refuses every new name, or that
// another user has filled with them, ends the attempt rather than filling
// the folder in turn.
constexpr unsigned HiddenTries = 16;
// The name of try number Try (from 0) for the content of the file Target.
// The first tries are Target's own names (a hash of Target and the try's
// number), the same in every run and on every platform: a run finds a
// killed run's file for the same log where it would put its own, without
// listing the folder. The later tries are made from what Random gives, in
// case another user holds all of those; it is called for those alone, as
// a replacement seldom needs them.
std::string HiddenNameFor(std::string_view Target, unsigned Try, std::uint64_t (*Random)());

// What a run knows of an entry with a hidden name before it opens it.
struct TLeftoverFacts {
    bool Regular = false;        // a plain file: no folder, link or device
    bool Own = false;            // owned by the user this process runs as
    std::uint64_t Links = 0;     // its names in the file system
    std::int64_t Unchanged = 0;  // nanoseconds since its last write
};
// How long a hidden file must have gone unwritten before a run takes it for
// a killed run's. A live run writes its hidden file from start to end and
// renames it before it reports, so a day without a write is no live run's,
// even one that a suspended laptop or a stalled network share held up for
// hours; a day is also short enough that a killed run's copy of a log does
// not sit for long. Where locks work, a live run's lock protects it too;
// where they do not (NFS without a lock manager, a FUSE view, a Windows run
// under Wine beside a Linux one), the age alone does.
constexpr std::int64_t LeftoverAge = 24ll * 60 * 60 * 1000000000;
// Whether the entry Name may be a killed run's hidden file and be removed,
// once the platform has also taken its lock where locks work: a hidden
// name, a regular file with no other name, the user's own, unwritten for
// LeftoverAge. Another user's file, a second name of a file, a device and
// a file in use are never touched.
bool LooksLeftOver(std::string_view Name, const TLeftoverFacts& Facts);
// How many entries of a folder one sweep looks at, at most: a folder of
// logs is swept whole, and a single conversion in a folder of a hundred
// thousand files does not list them all. A leftover beyond that is still
// found by the next conversion of its own log (see HiddenNameFor).
constexpr std::size_t SweepBudget = 4096;
// A folder is swept only when it has changed since this process last
// swept it, other than by its own hand: a drop of thousands of logs into
// one folder lists it once. One folder is remembered, which is enough: a
// drop converts folder after folder. Now is the folder's id and the time
// of its last change (its Size unused); nothing when that is not known.
bool FolderUnchangedSinceSeen(const std::optional<TFileVersion>& Now);
// Remembers the folder as it is Now: just swept, or changed by this
// process (a replacement committed or thrown away in it).
void NoteFolderSeen(const std::optional<TFileVersion>& Now);

// Closes Handle, which is open. Only for throwing a file away: a close
// whose result counts is part of CommitReplacement.
void CloseNative(std::intptr_t Handle);

// Closes the folder Handle, which is open, once its replacements are over.
void CloseFolder(std::intptr_t Handle);

// Opens the folder of the last name in Path.
std::intptr_t OpenFolder(const std::string& Path, TFolderState& State, std::error_code& Error);

// Opens the existing regular file Name in Folder for reading, or gives -1
// (see TInputFile); Id, Links and Size receive what it is.
std::intptr_t OpenInputIn(const TFolder& Folder, const std::string& Name, TFileId& Id, std::uint64_t& Links,
                          std::uint64_t& Size);
// The process's standard input or output as a handle, -1 when it has none.
std::intptr_t StandardHandle(bool Output);
// One read: how many bytes came, 0 at the end, -1 with Error set.
std::ptrdiff_t ReadSome(std::intptr_t Handle, char* Buffer, std::size_t Size, std::error_code& Error);

// Checks that Name in Folder may be replaced and opens the file that
// waits for its new content; -1 with Error set when either fails. Replaced
// receives what the name holds now.
std::intptr_t BeginReplacement(const TFolder& Folder, const std::string& Name, TReplacementState& State,
                               std::optional<TFileVersion>& Replaced, std::error_code& Error);
// One write of at most Count bytes: how many went, with Error set when the
// write failed.
std::size_t WriteSome(std::intptr_t Handle, const char* Bytes, std::size_t Count, std::error_code& Error);
// Cuts the file Handle to its first Size bytes and puts the place of the
// next write there.
std::error_code CutFileAt(std::intptr_t Handle, std::uint64_t Size);
// Puts the place of the next read or write of the file Handle at Offset.
std::error_code MoveFileOffset(std::intptr_t Handle, std::uint64_t Offset);
// Makes a scratch file (see TScratchFile), open for reading and writing;
// -1 with Error set when it cannot be made.
std::intptr_t OpenScratch(std::error_code& Error);
// Puts the whole content of Handle in place of the target, which held a
// file when the replacement began if Replaces. It may close Handle, which
// it then sets to -1; what it leaves open or named the caller throws away
// afterwards. Committed receives the file put in place.
std::error_code CommitReplacement(std::intptr_t& Handle, std::intptr_t Folder, bool Replaces, TReplacementState& State,
                                  TFileVersion& Committed);
// Removes what is left of the content once its handle is closed.
void DiscardReplacement(std::intptr_t Folder, TReplacementState& State);
