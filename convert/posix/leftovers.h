#pragma once

// Hidden files that a killed run left behind. A run removes only what it
// can prove is such a file (see LooksLeftOver): its own, unwritten for a
// day, and, where locks work, not locked. Every hidden file is locked
// (flock) by the process that made it for as long as it has that name.
// A folder is swept when a replacement begins in it and it has changed
// since this process last looked, other than by its own hand: a drop of
// thousands of logs into one folder lists it once. A sweep looks at no
// more than SweepBudget entries.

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
// removed: the entry is looked at before it is opened.
bool RemoveIfLeftOver(int Folder, const char* Name);

// Removes from Folder (an open folder) the hidden files that killed runs
// left, when the folder has changed since this process last swept or
// noted it.
void RemoveLeftovers(int Folder);

// Notes that Folder's last change is this process's own (a replacement
// just committed or discarded in it), so that it is not swept for that.
void NoteOwnChange(int Folder);
