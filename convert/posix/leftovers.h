#pragma once

// Hidden files that a killed run left behind. Every hidden file is locked
// (flock) by the process that made it for as long as it has that name, so
// a hidden file whose lock can be taken belongs to no live conversion and
// is removed. A folder is swept when a replacement begins in it and it has
// changed since this process last looked, other than by its own hand: a
// drop of thousands of logs into one folder lists it once.

// Locks the hidden file Fd for this process, waiting for nothing; false
// when another holds it.
bool LockHidden(int Fd);

// Removes from Folder (an open folder) the hidden files that no live
// process holds, when the folder has changed since this process last
// swept or noted it.
void RemoveLeftovers(int Folder);

// Notes that Folder's last change is this process's own (a replacement
// just committed or discarded in it), so that it is not swept for that.
void NoteOwnChange(int Folder);
