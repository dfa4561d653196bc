#pragma once

#include <sys/stat.h>

#include <string>

// What a replacement takes over from the file it replaces, beyond its
// content: owner and group where the system allows, the access ACL (which
// holds the permission bits) and the extended attributes.

// The permission bits that a new file for Old is created with before
// anything is carried over: the owner's alone, so that its content is
// never open to anyone the old file was closed to, whatever follows.
mode_t NarrowMode(const struct stat& Old);

// Carries over to the new file Fd what the file Name in the open folder
// Folder holds (Old is what it was found to be). Whatever cannot be carried
// over leaves Fd narrower than Old, never wider: its group and others keep
// no access that Old did not give to the same people. Fails silently: what
// is kept is a courtesy, the conversion does not depend on it.
void CarryOver(int Folder, const std::string& Name, const struct stat& Old, int Fd);
