// Carrying a replaced file's owner, group, access ACL and extended
// attributes over to the file that takes its place. ACLs and attributes go
// through libacl and libattr, as cp -p and rsync do: their formats are the
// kernel's and the file system's business, not this program's.
#include "carryover.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "fileinfo.h"

namespace {

constexpr unsigned Read = 4, Write = 2, Execute = 1, All = Read | Write | Execute;

bool IsGroupClass(acl_tag_t Tag) { return Tag == ACL_USER || Tag == ACL_GROUP_OBJ || Tag == ACL_GROUP; }
bool IsNamed(acl_tag_t Tag) { return Tag == ACL_USER || Tag == ACL_GROUP; }

// The perms of the entry with Tag (the first, for the named kinds); All
// where there is none, which only the mask may lack.
unsigned PermsOf(const TAccess& Access, acl_tag_t Tag) {
    for (const TAccessEntry& entry : Access)
        if (entry.Tag == Tag)
            return entry.Perms;
    return All;
}

bool HasNamed(const TAccess& Access) {
    for (const TAccessEntry& entry : Access)
        if (IsNamed(entry.Tag))
            return true;
    return false;
}

// ---- the old file ----------------------------------------------------------

// The old file, opened only to be looked at. A user may write a file that
// they may not read; its ACL and attribute names are then read through a
// path-only descriptor named in /proc.
// Where the kernel keeps a file's access ACL.
constexpr const char* AccessAclName = "system.posix_acl_access";

class TSource {
public:
    TSource(int Folder, const std::string& Name, const struct stat& Old) {
        Fd = ::openat(Folder, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd < 0 && errno == EACCES) {
            Fd = ::openat(Folder, Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            PathOnly = Fd >= 0;
            if (PathOnly)
                Path = "/proc/self/fd/" + std::to_string(Fd);
        }
        struct stat now {};
        if (Fd < 0 || ::fstat(Fd, &now) != 0) {
            // A name that is gone, or that leads to a link or a folder now,
            // was taken by a run beside this one; anything else (too many
            // open files, no memory) is a failure to read the old file.
            if (errno != ENOENT && errno != ELOOP && errno != EISDIR)
                OpenError = errno;
            return;
        }
        // The name may have been given to another file since it was looked
        // at: that one's ACL is not what the user set for this one.
        Same = IdOf(now) == IdOf(Old);
        Readable = Same && (!PathOnly || ::access(Path.c_str(), F_OK) == 0);
    }
    ~TSource() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TSource(const TSource&) = delete;
    TSource& operator=(const TSource&) = delete;

    // Why the old file could not be opened, other than that the name now
    // leads to no file, or another; 0 when it could.
    int Failure() const { return OpenError; }
    // Whether the name still leads to the file that was looked at.
    bool IsSame() const { return Same; }
    // Whether its metadata can be read at all.
    bool IsReadable() const { return Readable; }

    // Nothing where the file has no access ACL of its own: its permission
    // bits are then the whole story. Asked first with a look at the
    // attribute's size, which is all the common case costs; libacl, which
    // reads the ACL when there is one, would look the file up again to
    // build one from the bits.
    acl_t AccessAcl() const {
        if (PathOnly)
            return ::acl_get_file(Path.c_str(), ACL_TYPE_ACCESS);
        if (::fgetxattr(Fd, AccessAclName, nullptr, 0) < 0 && (errno == ENODATA || errno == ENOTSUP))
            return nullptr;
        return ::acl_get_fd(Fd);
    }

    // The names of its extended attributes, each ending in a zero byte;
    // false when they cannot be listed.
    bool AttributeNames(std::vector<char>& Names) const {
        for (;;) {
            const ssize_t size = PathOnly ? ::listxattr(Path.c_str(), nullptr, 0) : ::flistxattr(Fd, nullptr, 0);
            if (size < 0)
                return errno == ENOTSUP;  // a file system without them has none to lose
            Names.resize(static_cast<std::size_t>(size));
            if (size == 0)
                return true;
            const ssize_t got = PathOnly ? ::listxattr(Path.c_str(), Names.data(), Names.size())
                                         : ::flistxattr(Fd, Names.data(), Names.size());
            if (got >= 0) {
                Names.resize(static_cast<std::size_t>(got));
                return true;
            }
            if (errno != ERANGE)  // ERANGE: one was added meanwhile
                return false;
        }
    }

    // The value of one attribute; 0 when it came, else the errno.
    int Attribute(const char* Name, std::vector<char>& Value) const {
        for (;;) {
            const ssize_t size = PathOnly ? ::getxattr(Path.c_str(), Name, nullptr, 0)
                                          : ::fgetxattr(Fd, Name, nullptr, 0);
            if (size < 0)
                return errno;
            Value.resize(static_cast<std::size_t>(size));
            const ssize_t got = PathOnly ? ::getxattr(Path.c_str(), Name, Value.data(), Value.size())
                                         : ::fgetxattr(Fd, Name, Value.data(), Value.size());
            if (got >= 0) {
                Value.resize(static_cast<std::size_t>(got));
                return 0;
            }
            if (errno != ERANGE)
                return errno;
        }
    }

private:
    int Fd = -1;
    int OpenError = 0;
    bool PathOnly = false;
    bool Same = false;
    bool Readable = false;
    std::string Path;
};

TAccess AccessOf(acl_t Acl) {
    TAccess access;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(Acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        TAccessEntry read;
        acl_permset_t set = nullptr;
        if (::acl_get_tag_type(entry, &read.Tag) != 0 || ::acl_get_permset(entry, &set) != 0)
            continue;
        read.Perms = (::acl_get_perm(set, ACL_READ) == 1 ? Read : 0) |
                     (::acl_get_perm(set, ACL_WRITE) == 1 ? Write : 0) |
                     (::acl_get_perm(set, ACL_EXECUTE) == 1 ? Execute : 0);
        if (IsNamed(read.Tag)) {
            void* qualifier = ::acl_get_qualifier(entry);
            if (qualifier == nullptr)
                continue;
            read.Id = read.Tag == ACL_USER ? *static_cast<uid_t*>(qualifier) : *static_cast<gid_t*>(qualifier);
            ::acl_free(qualifier);
        }
        access.push_back(read);
    }
    return access;
}

// The attributes that are carried as they are: not the ACLs, which the
// rule of this file carries, nor what libattr's list says no copy should
// take (a label that only the kernel writes).
bool CarriedAsIs(const char* Name) {
    return !std::string_view(Name).starts_with("system.") && attr_copy_check_permissions(Name, nullptr) != 0;
}

// ---- the new file ----------------------------------------------------------

TKept KeepOwnerAndGroup(int Fd, const struct stat& Old, const struct stat& Now) {
    struct stat now = Now;
    if (now.st_uid != Old.st_uid || now.st_gid != Old.st_gid) {
        if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0 && ::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid) != 0) {
            // Neither: the new file keeps the converting user's group, and
            // the access below is narrowed for that.
        }
        if (::fstat(Fd, &now) != 0)
            return {false, false};
    }
    return {now.st_uid == Old.st_uid, now.st_gid == Old.st_gid};
}

bool SetAccess(int Fd, const TAccess& Access) {
    acl_t acl = ::acl_init(static_cast<int>(Access.size()));
    if (acl == nullptr)
        return false;
    bool built = true;
    for (const TAccessEntry& wanted : Access) {
        acl_entry_t entry = nullptr;
        acl_permset_t set = nullptr;
        built = ::acl_create_entry(&acl, &entry) == 0 && ::acl_set_tag_type(entry, wanted.Tag) == 0 &&
                ::acl_get_permset(entry, &set) == 0 && ::acl_clear_perms(set) == 0;
        if (built && IsNamed(wanted.Tag)) {
            const uid_t id = wanted.Id;  // uid_t and gid_t are alike here
            built = ::acl_set_qualifier(entry, &id) == 0;
        }
        if (built && (wanted.Perms & Read))
            built = ::acl_add_perm(set, ACL_READ) == 0;
        if (built && (wanted.Perms & Write))
            built = ::acl_add_perm(set, ACL_WRITE) == 0;
        if (built && (wanted.Perms & Execute))
            built = ::acl_add_perm(set, ACL_EXECUTE) == 0;
        if (built)
            built = ::acl_set_permset(entry, set) == 0;
        if (!built)
            break;
    }
    const bool set = built && ::acl_valid(acl) == 0 && ::acl_set_fd(Fd, acl) == 0;
    ::acl_free(acl);
    return set;
}

}  // namespace

TAccess AccessOfMode(mode_t Mode) {
    return {{ACL_USER_OBJ, 0, (Mode >> 6) & All}, {ACL_GROUP_OBJ, 0, (Mode >> 3) & All}, {ACL_OTHER, 0, Mode & All}};
}

TAccess NewAccess(const TAccess& Old, TKept Kept, unsigned OldUser, unsigned OldGroup, unsigned NewUser) {
    const unsigned mask = PermsOf(Old, ACL_MASK);
    const unsigned owner = PermsOf(Old, ACL_USER_OBJ);
    const unsigned group = PermsOf(Old, ACL_GROUP_OBJ) & mask;
    TAccess access;
    access.push_back({ACL_USER_OBJ, 0, Kept.Owner ? owner : Read | Write});
    access.push_back({ACL_GROUP_OBJ, 0, Kept.Group ? group : 0});
    access.push_back({ACL_OTHER, 0, PermsOf(Old, ACL_OTHER)});
    if (!Kept.Owner)
        access.push_back({ACL_USER, OldUser, owner});
    // Where the old group is lost, its members keep it as a named group;
    // the new group, whose members had only what "other" or their own
    // entries gave, gets nothing of its own.
    unsigned oldGroup = group;
    for (const TAccessEntry& entry : Old) {
        if (entry.Tag == ACL_USER && !Kept.Owner && (entry.Id == OldUser || entry.Id == NewUser))
            continue;
        if (entry.Tag == ACL_GROUP && !Kept.Group && entry.Id == OldGroup)
            oldGroup |= entry.Perms & mask;
        else if (IsNamed(entry.Tag))
            access.push_back({entry.Tag, entry.Id, entry.Perms & mask});
    }
    if (!Kept.Group)
        access.push_back({ACL_GROUP, OldGroup, oldGroup});
    if (HasNamed(access)) {
        unsigned newMask = 0;
        for (const TAccessEntry& entry : access)
            if (IsGroupClass(entry.Tag))
                newMask |= entry.Perms;
        // Linux reads no ACL at all while the mask is empty (the group bits
        // are the mask): named users would then get what "other" gets. A
        // mask that grants nothing to entries that grant nothing keeps the
        // ACL read.
        access.push_back({ACL_MASK, 0, newMask != 0 ? newMask : Read});
    }
    return access;
}

mode_t NewMode(const TAccess& Old, TKept Kept) {
    const unsigned mask = PermsOf(Old, ACL_MASK);
    const unsigned owner = PermsOf(Old, ACL_USER_OBJ);
    const unsigned group = PermsOf(Old, ACL_GROUP_OBJ) & mask;
    // Everyone an entry named falls under the group or "other" now: neither
    // may give them more than that entry did. So does the old group's
    // members where the group is lost, and the old owner where the owner is.
    unsigned newGroup = Kept.Group && !HasNamed(Old) ? group : 0;
    unsigned other = PermsOf(Old, ACL_OTHER);
    for (const TAccessEntry& entry : Old)
        if (IsNamed(entry.Tag))
            other &= entry.Perms & mask;
    if (!Kept.Group)
        other &= group;
    if (!Kept.Owner) {
        newGroup &= owner;
        other &= owner;
    }
    const unsigned newOwner = Kept.Owner ? owner : Read | Write;
    return static_cast<mode_t>(newOwner << 6 | newGroup << 3 | other);
}

TOldFile::TOldFile(int Folder, const std::string& Name, const struct stat& AOld, std::error_code& Error) : Old(AOld) {
    const TSource source(Folder, Name, Old);
    if (source.Failure() != 0) {
        Error = {source.Failure(), std::system_category()};
        return;
    }
    if (!source.IsSame()) {
        Moved = true;
        return;
    }
    if (!source.IsReadable()) {
        // Without /proc, nothing of a file that may not be read can be seen,
        // its attributes included.
        Error = {EACCES, std::system_category()};
        return;
    }
    Known = true;
    if (acl_t acl = source.AccessAcl()) {
        Access = AccessOf(acl);
        ::acl_free(acl);
    }
    if (Access.empty())
        Access = AccessOfMode(Old.st_mode);

    std::vector<char> names;
    if (!source.AttributeNames(names)) {
        Error = {errno, std::system_category()};
        return;
    }
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::strlen(name) + 1;
        if (!CarriedAsIs(name))
            continue;
        const int failure = source.Attribute(name, value);
        if (failure == 0)
            Attributes.emplace_back(name, value);
        else if (failure != ENODATA) {  // ENODATA: removed meanwhile
            Error = {failure, std::system_category()};
            return;
        }
    }
}

std::error_code TOldFile::CarryTo(int Fd, const struct stat& Now) const {
    if (!Known)
        return {};
    const TKept kept = KeepOwnerAndGroup(Fd, Old, Now);
    // Setting an attribute takes the right to write the file, which the
    // umask may have taken from the user's own; the access set below
    // replaces these bits anyway.
    if (!Attributes.empty())
        (void)::fchmod(Fd, S_IRUSR | S_IWUSR);
    // The attributes before the access: the new file is still the
    // converting user's to write, whatever the old owner's rights were.
    // Only one that the user may not set at all (a security.* label for an
    // ordinary user) is left out; a user.* attribute that cannot be set
    // (no room for it) fails the replacement rather than be lost.
    for (const auto& [name, value] : Attributes) {
        if (::fsetxattr(Fd, name.c_str(), value.data(), value.size(), 0) == 0)
            continue;
        const bool privileged = !name.starts_with("user.") && (errno == EPERM || errno == EACCES || errno == ENOTSUP);
        if (!privileged)
            return {errno, std::system_category()};
    }
    // Who converts matters only where the old owner is not kept.
    const uid_t user = kept.Owner ? Old.st_uid : ::geteuid();
    if (SetAccess(Fd, NewAccess(Access, kept, Old.st_uid, Old.st_gid, user)))
        return {};
    // A file system without ACLs: the permission bits are the whole story.
    // Where even they cannot be set, the new file stays the converting
    // user's alone, which is narrower still.
    (void)::fchmod(Fd, NewMode(Access, kept));
    return {};
}
