#pragma once

#include <sys/acl.h>
#include <sys/stat.h>

#include <string>
#include <system_error>
#include <utility>
#include <vector>

// What a replacement takes over from the file it replaces, beyond its
// content: owner and group where the system allows, the access ACL (which
// holds the permission bits) and the extended attributes.
//
// The rule for access: nobody but the converting user may do more with the
// new file than with the old one. The converting user becomes the owner
// where only root could keep the old one, and keeps read and write on what
// it made; the old owner then gets a named entry with the old owner's
// rights, so that a group that it belongs to cannot lift it. Each entry
// that the old mask limited is written with what it really allowed, and
// the mask becomes their union: nobody's rights change through it.

// One entry of an access ACL: ACL_USER_OBJ, ACL_USER, ACL_GROUP_OBJ,
// ACL_GROUP, ACL_MASK or ACL_OTHER, with the user or group it names.
struct TAccessEntry {
    acl_tag_t Tag = ACL_UNDEFINED_TAG;
    unsigned Id = 0;
    unsigned Perms = 0;  // 4 read, 2 write, 1 execute
    friend bool operator==(const TAccessEntry&, const TAccessEntry&) = default;
};
using TAccess = std::vector<TAccessEntry>;

// What the new file holds of the old one's owner and group once it has
// been given them where the system allows. Only root may give a file away;
// a member of the old group may still give it that group.
struct TKept {
    bool Owner = true;
    bool Group = true;
};

// The access of the new file, given the old file's (Old, owned by OldUser
// and OldGroup), what was kept, and the converting user NewUser.
TAccess NewAccess(const TAccess& Old, TKept Kept, unsigned OldUser, unsigned OldGroup, unsigned NewUser);
// The permission bits that stand for Access where the file system holds no
// ACL: narrower than Access for everyone but the owner where it has to be.
mode_t NewMode(const TAccess& Old, TKept Kept);
// The access that permission bits alone give.
TAccess AccessOfMode(mode_t Mode);

// The old file's metadata, read before the new file is made, so that a
// file whose metadata cannot be read costs nothing and leaves nothing.
class TOldFile {
public:
    // Reads what the file Name in the open folder Folder (found to be Old)
    // holds. Error is set when something that would be carried over cannot
    // be read (the user.* attributes of a file the user may write but not
    // read): replacing it would lose them, so it is refused.
    TOldFile(int Folder, const std::string& Name, const struct stat& Old, std::error_code& Error);
    TOldFile(const TOldFile&) = delete;
    TOldFile& operator=(const TOldFile&) = delete;

    // Whether the name led to another file, or none, by the time it was
    // opened (a run beside this one put its own in place): nothing of it
    // is known, and it is to be looked at anew.
    bool HasMoved() const { return Moved; }

    // Gives Fd, a new file of the converting user's open to it alone and
    // found to be Now, what the system lets it take. What the system does
    // not let it take (an owner, a group, an ACL) leaves the new file
    // narrower, never wider; an attribute that it may set and that cannot
    // be set is an error.
    std::error_code CarryTo(int Fd, const struct stat& Now) const;

private:
    struct stat Old {};
    // Whether it was read.
    bool Known = false;
    bool Moved = false;
    TAccess Access;
    std::vector<std::pair<std::string, std::vector<char>>> Attributes;
};
