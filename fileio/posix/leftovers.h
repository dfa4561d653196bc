#pragma once

// Hidden files that a killed run left behind. A run removes only what it
// can prove is such a file (see LooksLeftOver): its own, unwritten for a
// day, and, where locks work, not locked. Every hidden file is locked
// (flock) by the process that made it for as long as it has that name.
// A folder is swept when a replacement begins in it and it has changed
// since this process last looked, other than by its own hand: a drop of
// thousands of logs into one folder lists it once. A sweep looks at no
// more than SweepBudget entries.

#include <cstdint>
#include <optional>

#include "fileio.h"

// Random bits for a hidden name that nothing else is likely to use.
std::uint64_t RandomBits();

// What taking a hidden file's lock gave.
enum class TLock {
    Taken,        // it is this process's now
    Held,         // another process holds it: a live run's file
    Unsupported,  // the file system has no locks (NFS without a lock
                  // manager): the age alone tells
};

// Locks the hidden file Fd for this process, waiting for nothing.
TLock LockHidden(int Fd);

// Removes the entry Name of the open folder Folder when it is a killed
// run's hidden file; true when it did. Nothing else is opened, let alone
// removed: the entry is looked at before it is opened, and it is first
// moved aside under a name of this run's own, where it is removed only if
// it is still the file that was looked at. Without locks, another run may
// have removed it in the meantime and a live run made a new file of that
// name; a removal by name would take that one. Such a file is put back.
bool RemoveIfLeftOver(int Folder, const char* Name);

// Removes from Folder (an open folder) the hidden files that killed runs
// left, when the folder, which is Now (its id and last change; nothing when
// not known), has changed since this process last swept or noted it. The
// caller has just looked at the folder anyway.
void RemoveLeftovers(int Folder, const std::optional<TFileVersion>& Now);

// Notes that Folder's last change is this process's own (a replacement
// just committed or discarded in it), so that it is not swept for that.
// The note is taken as the folder closes (NoteOwnChangesOnClose): a walk
// that holds a folder for all its logs looks at it once, not once per log.
// A change that another process makes meanwhile is then taken for this
// one's, and its leftovers wait for the next sweep or the next conversion
// of their own log.
void NoteOwnChange(int Folder);
// Takes the note for Folder, which is about to be closed, when its last
// change was this process's own; nothing otherwise.
void NoteOwnChangesOnClose(int Folder);
