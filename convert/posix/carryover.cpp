// Carrying a replaced file's owner, group, access ACL and extended
// attributes over to the file that takes its place. ACLs and attributes go
// through libacl and libattr, as cp -p and rsync do: their formats are the
// kernel's and the file system's business, not this program's.
#include "carryover.h"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned Read = 4, Write = 2, Execute = 1;

// The old file, opened only to be looked at. A user may write a file that
// they may not read; its ACL and attributes are then read through a
// path-only descriptor named in /proc.
class TSource {
public:
    TSource(int Folder, const std::string& Name, const struct stat& Old) {
        Fd = ::openat(Folder, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd < 0) {
            Fd = ::openat(Folder, Name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            PathOnly = Fd >= 0;
            if (PathOnly)
                Path = "/proc/self/fd/" + std::to_string(Fd);
        }
        // The name may have been given to another file since it was looked
        // at: that one's ACL is not what the user set for this one.
        struct stat now {};
        Usable = Fd >= 0 && ::fstat(Fd, &now) == 0 && now.st_dev == Old.st_dev && now.st_ino == Old.st_ino &&
                 (!PathOnly || ::access(Path.c_str(), F_OK) == 0);
    }
    ~TSource() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TSource(const TSource&) = delete;
    TSource& operator=(const TSource&) = delete;

    bool IsUsable() const { return Usable; }

    acl_t AccessAcl() const { return PathOnly ? ::acl_get_file(Path.c_str(), ACL_TYPE_ACCESS) : ::acl_get_fd(Fd); }

    // The names of its extended attributes, each ending in a zero byte.
    std::vector<char> AttributeNames() const {
        for (;;) {
            const ssize_t size = PathOnly ? ::listxattr(Path.c_str(), nullptr, 0) : ::flistxattr(Fd, nullptr, 0);
            if (size <= 0)
                return {};
            std::vector<char> names(static_cast<std::size_t>(size));
            const ssize_t got = PathOnly ? ::listxattr(Path.c_str(), names.data(), names.size())
                                         : ::flistxattr(Fd, names.data(), names.size());
            if (got >= 0) {
                names.resize(static_cast<std::size_t>(got));
                return names;
            }
            if (errno != ERANGE)  // ERANGE: one was added meanwhile
                return {};
        }
    }

    bool Attribute(const char* Name, std::vector<char>& Value) const {
        for (;;) {
            const ssize_t size = PathOnly ? ::getxattr(Path.c_str(), Name, nullptr, 0) : ::fgetxattr(Fd, Name, nullptr, 0);
            if (size < 0)
                return false;
            Value.resize(static_cast<std::size_t>(size));
            const ssize_t got = PathOnly ? ::getxattr(Path.c_str(), Name, Value.data(), Value.size())
                                         : ::fgetxattr(Fd, Name, Value.data(), Value.size());
            if (got >= 0) {
                Value.resize(static_cast<std::size_t>(got));
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
    }

private:
    int Fd = -1;
    bool PathOnly = false;
    bool Usable = false;
    std::string Path;
};

// What the new file holds of the old one's owner and group, once Fd has been
// given them where the system allows. Only root may give a file away; a
// member of the old group may still give it that group.
struct TKept {
    bool Owner = true;
    bool Group = true;
};

TKept KeepOwnerAndGroup(int Fd, const struct stat& Old) {
    struct stat now {};
    if (::fstat(Fd, &now) != 0)
        return {false, false};
    if (now.st_uid != Old.st_uid || now.st_gid != Old.st_gid) {
        if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0)
            (void)::fchown(Fd, static_cast<uid_t>(-1), Old.st_gid);
        if (::fstat(Fd, &now) != 0)
            return {false, false};
    }
    return {now.st_uid == Old.st_uid, now.st_gid == Old.st_gid};
}

// The extended attributes that libattr deems the file's own (neither the
// ACLs, carried over apart, nor a security label that the system gives).
// One that cannot be set (a trusted.* attribute for an ordinary user) is
// left out.
void CarryAttributes(const TSource& Source, int Fd) {
    const std::vector<char> names = Source.AttributeNames();
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        if (attr_copy_check_permissions(name, nullptr) && Source.Attribute(name, value))
            (void)::fsetxattr(Fd, name, value.data(), value.size(), 0);
    }
}

unsigned PermsOf(acl_entry_t Entry) {
    acl_permset_t set = nullptr;
    if (::acl_get_permset(Entry, &set) != 0)
        return 0;
    return (::acl_get_perm(set, ACL_READ) == 1 ? Read : 0) | (::acl_get_perm(set, ACL_WRITE) == 1 ? Write : 0) |
           (::acl_get_perm(set, ACL_EXECUTE) == 1 ? Execute : 0);
}

void SetPerms(acl_entry_t Entry, unsigned Perms) {
    acl_permset_t set = nullptr;
    if (::acl_get_permset(Entry, &set) != 0)
        return;
    ::acl_clear_perms(set);
    if (Perms & Read)
        ::acl_add_perm(set, ACL_READ);
    if (Perms & Write)
        ::acl_add_perm(set, ACL_WRITE);
    if (Perms & Execute)
        ::acl_add_perm(set, ACL_EXECUTE);
    ::acl_set_permset(Entry, set);
}

// The three classes of a file's permissions (as the ACL's owner, owning
// group and other entries hold them, or the permission bits), the mask
// that limits the owning group, and whether named users or groups follow.
struct TClasses {
    unsigned Owner = 0, Group = 0, Other = 0;
    unsigned Mask = Read | Write | Execute;
    bool Named = false;

    // Narrows the classes to the people they stand for now. When the
    // group is lost, its members fall under "other" and the new group is
    // someone else: neither may get more than the old group had. When the
    // owner is lost, the old owner falls under the group or "other": they
    // may get no more than the owner had.
    void Narrow(TKept Kept) {
        if (!Kept.Group) {
            Other &= Group & Mask;
            Group = 0;
        }
        if (!Kept.Owner) {
            Group &= Owner;
            Other &= Owner;
        }
    }

    mode_t Mode() const {
        // Without the ACL, the named entries are gone and the group bits
        // would be the mask: the group keeps nothing rather than more.
        const unsigned group = Named ? 0 : Group & Mask;
        return static_cast<mode_t>(Owner << 6 | group << 3 | Other);
    }
};

TClasses ClassesOf(mode_t Mode) {
    TClasses classes;
    classes.Owner = (Mode >> 6) & 7;
    classes.Group = (Mode >> 3) & 7;
    classes.Other = Mode & 7;
    return classes;
}

// Reads the classes out of Acl, or writes them into it.
template <class TVisit>
void EachClassEntry(acl_t Acl, TVisit Visit) {
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(Acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (::acl_get_tag_type(entry, &tag) == 0)
            Visit(tag, entry);
    }
}

TClasses ClassesOf(acl_t Acl) {
    TClasses classes;
    EachClassEntry(Acl, [&](acl_tag_t Tag, acl_entry_t Entry) {
        switch (Tag) {
        case ACL_USER_OBJ: classes.Owner = PermsOf(Entry); break;
        case ACL_GROUP_OBJ: classes.Group = PermsOf(Entry); break;
        case ACL_OTHER: classes.Other = PermsOf(Entry); break;
        case ACL_MASK: classes.Mask = PermsOf(Entry); break;
        case ACL_USER:
        case ACL_GROUP: classes.Named = true; break;
        default: break;
        }
    });
    return classes;
}

void StoreClasses(acl_t Acl, const TClasses& Classes) {
    EachClassEntry(Acl, [&](acl_tag_t Tag, acl_entry_t Entry) {
        switch (Tag) {
        case ACL_USER_OBJ: SetPerms(Entry, Classes.Owner); break;
        case ACL_GROUP_OBJ: SetPerms(Entry, Classes.Group); break;
        case ACL_OTHER: SetPerms(Entry, Classes.Other); break;
        default: break;
        }
    });
}

}  // namespace

mode_t NarrowMode(const struct stat& Old) { return Old.st_mode & S_IRWXU; }

void CarryOver(int Folder, const std::string& Name, const struct stat& Old, int Fd) {
    const TKept kept = KeepOwnerAndGroup(Fd, Old);
    const TSource source(Folder, Name, Old);
    if (!source.IsUsable()) {
        // Nothing of the old file can be read: its group bits may be an
        // ACL's mask, wider than its group, so the owner's alone stay.
        (void)::fchmod(Fd, NarrowMode(Old));
        return;
    }
    CarryAttributes(source, Fd);
    if (acl_t acl = source.AccessAcl()) {
        TClasses classes = ClassesOf(acl);
        classes.Narrow(kept);
        StoreClasses(acl, classes);
        const bool set = ::acl_set_fd(Fd, acl) == 0;
        ::acl_free(acl);
        if (set)
            return;
        (void)::fchmod(Fd, classes.Mode());
        return;
    }
    // A file system without ACLs: the permission bits are the whole story.
    TClasses classes = ClassesOf(Old.st_mode);
    classes.Narrow(kept);
    (void)::fchmod(Fd, classes.Mode());
}
