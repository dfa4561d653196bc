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

// Closes Handle, which is open. Only for throwing a file away: a close
// whose result counts is part of CommitReplacement.
void CloseNative(std::intptr_t Handle);

// Opens the folder of the last name in Path.
std::intptr_t OpenFolder(const std::string& Path, TFolderState& State, std::error_code& Error);

// Opens an existing regular file for reading, or gives -1 (see TInputFile);
// Id and Links receive what it is.
std::intptr_t OpenInput(const std::string& Path, TFileId& Id, std::uint64_t& Links);
std::intptr_t OpenInputIn(const TFolder& Folder, const std::string& Name, TFileId& Id, std::uint64_t& Links);
// What the open Handle is, as far as the platform can tell.
void DescribeInput(std::intptr_t Handle, TFileId& Id, std::uint64_t& Links);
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
// Puts the whole content of Handle in place of the target, which held a
// file when the replacement began if Replaces. It may close Handle, which
// it then sets to -1; what it leaves open or named the caller throws away
// afterwards. Committed receives the file put in place.
std::error_code CommitReplacement(std::intptr_t& Handle, std::intptr_t Folder, bool Replaces, TReplacementState& State,
                                  TFileVersion& Committed);
// Removes what is left of the content once its handle is closed.
void DiscardReplacement(std::intptr_t Folder, TReplacementState& State);
