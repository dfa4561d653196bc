#pragma once

// The hidden files of replacements on Windows: where the random part of
// their names comes from, how one is deleted, and how the ones that a run
// left behind are found and removed. What a leftover is, and how its names
// are made, is stated once for all platforms in fileio-native.h.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// The random part of the hidden names that are not a target's own.
std::uint64_t HiddenRandom();
// Where HiddenRandom takes its value from; nullptr is the system's mix of
// time, process and counter. Tests fix it to fill every name that one
// replacement may try. Gives the source it replaces.
using THiddenRandom = std::uint64_t (*)();
THiddenRandom SwapHiddenRandom(THiddenRandom Source);

// Marks the open File for deletion as its last handle closes, or takes the
// mark back.
bool MarkForDeletion(HANDLE File, bool Delete);
// Marks File, open with DELETE and FILE_WRITE_ATTRIBUTES, for deletion,
// clearing its read-only attribute first where that alone stands in the
// way (Windows refuses to delete a read-only file, and Wine one without
// any write permission bit).
bool MarkForDeletionEvenReadOnly(HANDLE File);

// Removes the entry Path, named Name, if it is a killed run's hidden file
// (LooksLeftOver) that no handle holds open; true when it is gone.
bool RemoveIfLeftOver(const std::wstring& Path, std::string_view Name);

// Removes the leftovers among the first SweepBudget entries of the folder
// Path, open as Folder, unless the folder is unchanged since this process
// last swept it or noted a change of its own there.
void RemoveLeftovers(HANDLE Folder, const std::wstring& Path);
// Notes that Folder's last change is this process's own (a replacement
// made, committed or thrown away in it), so that it is not swept for that.
void NoteOwnChange(HANDLE Folder);
