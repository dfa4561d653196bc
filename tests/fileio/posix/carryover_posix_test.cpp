// What a replaced log keeps of the file it replaces when users share it:
// its ACL, its extended attributes, its owner and group, and never more
// access for anyone than the old file gave. Root sets each scene and then
// acts as the users in it.
#include "fileio.h"

#include <acl/libacl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <thread>
#include <map>
#include <vector>

#include "pathfiles.h"
#include "scratchfolder.h"

namespace {

using TNames = std::set<std::string>;

constexpr uid_t OtherUser = 1234;
constexpr gid_t SharedGroup = 1235;
constexpr gid_t UsersGroup = 100;

struct TUser {
    uid_t Uid;
    gid_t Gid;
    std::vector<gid_t> Groups;
};
const TUser Root{0, 0, {}};
const TUser Nobody{NobodyId, NobodyId, {}};

// The people of the scenes below: Alice owns the old log, in the groups
// 1235 (its group) and 1236 (a team); the others write it or look on.
const TUser Alice{OtherUser, SharedGroup, {SharedGroup, 1236}};
const TUser Bob{1237, UsersGroup, {1236}};
const TUser Carol{1238, UsersGroup, {SharedGroup}};
const TUser Dave{1239, UsersGroup, {1236, 1237}};
const TUser Erin{1240, UsersGroup, {}};
const std::vector<const TUser*> People{&Alice, &Bob, &Carol, &Dave, &Erin};

// Runs Body as User in a thread of its own, which takes on the user's
// credentials through the raw calls: they change that thread alone (the C
// library's change every thread), and a thread costs far less than a
// process, which counts under a sanitizer. False when the user cannot be
// taken on here.
bool RunAs(const TUser& User, const std::function<void()>& Body) {
    bool ran = false;
    std::thread([&] {
        if (::syscall(SYS_setgroups, User.Groups.size(), User.Groups.data()) != 0 ||
            ::syscall(SYS_setresgid, User.Gid, User.Gid, User.Gid) != 0 ||
            ::syscall(SYS_setresuid, User.Uid, User.Uid, User.Uid) != 0)
            return;
        Body();
        ran = true;
    }).join();
    return ran;
}

// Replaces Path with "new" as User; true when the commit succeeded,
// nothing when that user cannot be taken on here.
std::optional<bool> ReplaceAs(const TUser& User, const std::string& Path) {
    if (::geteuid() != 0)
        return std::nullopt;
    bool committed = false;
    if (!RunAs(User, [&] {
            TReplacementAt file(Path);
            file.Write("new", 3);
            committed = file.Commit();
        }))
        return std::nullopt;
    return committed;
}

// A folder that every user of a scene may write.
std::string SharedFolder(const TScratchFolder& Dir) {
    OpenToEveryone(Dir.Path);
    const std::string shared = Dir.Folder("shared");
    ::chmod(shared.c_str(), 0777);
    return shared;
}

struct TOwner {
    uid_t Uid;
    gid_t Gid;
    mode_t Mode;
};

TOwner OwnerOf(const std::string& Path) {
    struct stat info {};
    ::lstat(Path.c_str(), &info);
    return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

std::string AclText(const std::string& Path) {
    acl_t acl = ::acl_get_file(Path.c_str(), ACL_TYPE_ACCESS);
    if (acl == nullptr)
        return "none";
    char* text = ::acl_to_any_text(acl, nullptr, ',', 0);
    std::string result = text != nullptr ? text : "unreadable";
    ::acl_free(text);
    ::acl_free(acl);
    return result;
}

std::map<std::string, std::string> UserAttributes(const std::string& Path) {
    std::map<std::string, std::string> attributes;
    char names[4096];
    const ssize_t size = ::listxattr(Path.c_str(), names, sizeof names);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const std::string name = names + at;
        if (!name.starts_with("user."))
            continue;
        char value[256];
        const ssize_t got = ::getxattr(Path.c_str(), name.c_str(), value, sizeof value);
        attributes[name] = got >= 0 ? std::string(value, static_cast<std::size_t>(got)) : "unreadable";
    }
    return attributes;
}

// An owner who may read and write, one named user who may read, and the
// owning group nothing: the group bits of such a file are the mask (r),
// which is not what its group may do. Written by its owner, and by root;
// the second file its owner may write but not read.
TEST(ReplacementSharedByUsers, KeepsTheAccessAcl) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "cannot act as other users here (needs root)";
    TScratchFolder dir;
    const std::string shared = SharedFolder(dir);
    for (const char* acl : {"u::rw-,u:1234:r--,g::---,m::r--,o::---", "u::-w-,u:1234:r--,g::---,m::r--,o::---",
                            "u::rw-,g::r--,g:1235:rw-,m::rw-,o::---"}) {
        for (const TUser* user : {&Nobody, &Root}) {
            SCOPED_TRACE(std::string(acl) + " written by " + std::to_string(user->Uid));
            const std::string path = dir.File("shared/x.log", "old");
            ASSERT_EQ(::chown(path.c_str(), NobodyId, NobodyId), 0);
            acl_t set = ::acl_from_text(acl);
            ASSERT_NE(set, nullptr);
            const int applied = ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, set);
            ::acl_free(set);
            if (applied != 0 && errno == ENOTSUP)
                GTEST_SKIP() << "the temporary folder has no ACLs";
            ASSERT_EQ(applied, 0);
            const std::string before = AclText(path);
            const std::optional<bool> committed = ReplaceAs(*user, path);
            if (!committed)
                GTEST_SKIP() << "cannot act as other users here (needs root)";
            EXPECT_TRUE(*committed);
            EXPECT_EQ(ReadBytes(path), "new");
            EXPECT_EQ(AclText(path), before);
            const TOwner after = OwnerOf(path);
            EXPECT_EQ(after.Uid, NobodyId);
            EXPECT_EQ(after.Gid, NobodyId);
            EXPECT_EQ(NamesIn(shared), TNames{"x.log"});
            std::filesystem::remove(path);
        }
    }
}

// A folder's default ACL is for new files: a log that replaces one without
// an ACL keeps the old one's access, not what the folder would give a new
// file (here a named user and the others, who could not write it before).
TEST(ReplacementSharedByUsers, FolderDefaultAclGivesAReplacedLogNothing) {
    TScratchFolder dir;
    const std::string folder = dir.Folder("default-acl");
    acl_t defaults = ::acl_from_text("u::rwx,u:1234:rw-,g::r-x,m::rwx,o::rw-");
    ASSERT_NE(defaults, nullptr);
    const int applied = ::acl_set_file(folder.c_str(), ACL_TYPE_DEFAULT, defaults);
    ::acl_free(defaults);
    if (applied != 0 && errno == ENOTSUP)
        GTEST_SKIP() << "the temporary folder has no ACLs";
    ASSERT_EQ(applied, 0);
    for (const mode_t mode : {mode_t{0660}, mode_t{0640}, mode_t{0600}}) {
        SCOPED_TRACE(mode);
        const std::string path = dir.File("default-acl/x.log", "old");
        acl_t bits = ::acl_from_mode(mode);
        ASSERT_NE(bits, nullptr);
        const int set = ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, bits);
        ::acl_free(bits);
        ASSERT_EQ(set, 0);
        const std::string before = AclText(path);
        TReplacementAt file(path);
        file.Write("new", 3);
        EXPECT_TRUE(file.Commit());
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(AclText(path), before);
        EXPECT_EQ(OwnerOf(path).Mode, mode);
    }
}

// The user.* attributes that users give a file stay with it, empty ones
// too, whoever writes it: its owner, root, or a member of its group where
// the owner's own bits lack write. A log whose attributes its writer may
// not read (it may write the log but not read it) is not replaced: the
// attributes would be lost. It stays as it was, and nothing is left.
TEST(ReplacementSharedByUsers, KeepsTheExtendedAttributes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "cannot act as other users here (needs root)";
    TScratchFolder dir;
    const std::string shared = SharedFolder(dir);
    const std::map<std::string, std::string> attributes{{"user.origin", "chat of 2026"}, {"user.empty", ""}};
    struct TCase {
        const char* Name;
        mode_t Mode;
        const TUser* Writer;
        bool Replaced;
    };
    for (const TCase& c : {TCase{"by its owner", 0644, &Alice, true}, TCase{"by root", 0644, &Root, true},
                           TCase{"by its group, the owner read-only", 0460, &Carol, true},
                           TCase{"write-only, by its owner", 0200, &Alice, false}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.File("shared/x.log", "old");
        ASSERT_EQ(::chown(path.c_str(), Alice.Uid, Alice.Gid), 0);
        for (const auto& [name, value] : attributes) {
            if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0 && errno == ENOTSUP)
                GTEST_SKIP() << "the temporary folder has no user attributes";
        }
        ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
        ASSERT_EQ(UserAttributes(path), attributes);
        const std::optional<bool> committed = ReplaceAs(*c.Writer, path);
        if (!committed)
            GTEST_SKIP() << "cannot act as other users here (needs root)";
        EXPECT_EQ(*committed, c.Replaced);
        EXPECT_EQ(ReadBytes(path), c.Replaced ? "new" : "old");
        EXPECT_EQ(UserAttributes(path), attributes);
        EXPECT_EQ(NamesIn(shared), TNames{"x.log"});
        std::filesystem::remove(path);
    }
}

// What User may do with Path, as the kernel judges it: 4 read, 2 write;
// 8 when that user cannot be taken on.
unsigned AccessAs(const TUser& User, const std::string& Path) {
    unsigned access = 8;
    RunAs(User,
          [&] { access = (::access(Path.c_str(), R_OK) == 0 ? 4 : 0) | (::access(Path.c_str(), W_OK) == 0 ? 2 : 0); });
    return access;
}

// Alice's log, with Acl, replaced by Writer: afterwards nobody but the
// writer may read or write what they could not before, Alice included,
// and the writer may read and write the log they made. The group bits of a
// file with an ACL are its mask, so access is what is compared, as the
// kernel grants it, not the bits.
void ExpectNobodyGains(const std::string& Shared, const std::string& Acl, const TUser& Writer) {
    SCOPED_TRACE(Acl + " written by " + std::to_string(Writer.Uid));
    const std::string path = Shared + "/x.log";
    std::filesystem::remove(path);
    { std::ofstream(path) << "old"; }
    ASSERT_EQ(::chown(path.c_str(), Alice.Uid, Alice.Gid), 0);
    acl_t set = ::acl_from_text(Acl.c_str());
    ASSERT_NE(set, nullptr) << Acl;
    ASSERT_EQ(::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, set), 0);
    ::acl_free(set);
    std::map<uid_t, unsigned> before;
    for (const TUser* person : People)
        before[person->Uid] = AccessAs(*person, path);
    if (Writer.Uid != 0 && (before[Writer.Uid] & 2) == 0)
        return;  // not theirs to replace
    const std::optional<bool> committed = ReplaceAs(Writer, path);
    ASSERT_TRUE(committed && *committed);
    EXPECT_EQ(ReadBytes(path), "new");
    for (const TUser* person : People) {
        const unsigned after = AccessAs(*person, path);
        if (person->Uid == Writer.Uid)
            EXPECT_EQ(after & 6, 6u) << "the writer";
        else
            EXPECT_EQ(after & ~before[person->Uid], 0u)
                << person->Uid << " gained: " << before[person->Uid] << " -> " << after << ", now " << AclText(path);
    }
}

bool CanActAsOthers(const std::string& Shared) {
    if (::geteuid() != 0)
        return false;
    const std::string probe = Shared + "/probe";
    std::ofstream(probe) << "";
    const bool can = AccessAs(Erin, probe) != 8;
    std::filesystem::remove(probe);
    return can;
}

bool HasAcls(const std::string& Shared) {
    acl_t acl = ::acl_from_text("u::rw-,u:1240:r--,g::---,m::r--,o::---");
    const bool has = ::acl_set_file(Shared.c_str(), ACL_TYPE_ACCESS, acl) == 0;
    ::acl_free(acl);
    ::chmod(Shared.c_str(), 0777);
    return has;
}

// Why the scenes of users sharing a log cannot be set here; nothing when
// they can.
std::optional<std::string> WhyNoScene(const std::string& Shared) {
    if (!CanActAsOthers(Shared))
        return "cannot act as other users here (needs root)";
    if (!HasAcls(Shared))
        return "the temporary folder has no ACLs";
    return std::nullopt;
}

// Scenes that went wrong before: the old owner, once the writer's file,
// fell into a group that may write (Alice is in team 1236); a named user
// who had less than their group; a group lost and one kept.
TEST(ReplacementSharedByUsers, NobodyButTheWriterGains) {
    TScratchFolder dir;
    const std::string shared = SharedFolder(dir);
    if (const std::optional<std::string> why = WhyNoScene(shared))
        GTEST_SKIP() << *why;
    for (const char* acl :
         {"u::r--,g::---,g:1236:rw-,m::rw-,o::---", "u::rw-,u:1238:---,g::rw-,m::rw-,o::---", "u::rw-,g::rw-,o::r--",
          "u::rw-,g::r--,o::rw-", "u::rw-,g::---,o::rw-", "u::---,g::rw-,g:1237:---,m::rwx,o::rw-"})
        for (const TUser* writer : {&Bob, &Carol, &Dave, &Erin, &Root})
            ExpectNobodyGains(shared, acl, *writer);
}

// The same over many ACLs drawn at random (the same ones in every run).
TEST(ReplacementSharedByUsers, NobodyButTheWriterGainsWhateverTheAcl) {
    TScratchFolder dir;
    const std::string shared = SharedFolder(dir);
    if (const std::optional<std::string> why = WhyNoScene(shared))
        GTEST_SKIP() << *why;
    std::mt19937 random(23);
    const auto perms = [&] {
        const unsigned bits = random() % 4;  // ---, r--, -w-, rw-
        return std::string(bits & 2 ? "r" : "-") + (bits & 1 ? "w" : "-") + "-";
    };
    for (int round = 0; round < 240; ++round) {
        std::string acl = "u::" + perms() + ",g::" + perms() + ",o::" + perms();
        bool named = false;
        for (const unsigned user : {1237u, 1238u, 1239u, 1240u})
            if (random() % 3 == 0) {
                acl += ",u:" + std::to_string(user) + ":" + perms();
                named = true;
            }
        for (const unsigned group : {1235u, 1236u, 1237u})
            if (random() % 3 == 0) {
                acl += ",g:" + std::to_string(group) + ":" + perms();
                named = true;
            }
        if (named)
            acl += ",m::" + perms();
        const TUser* writers[] = {&Bob, &Carol, &Dave, &Erin, &Root};
        ExpectNobodyGains(shared, acl, *writers[random() % std::size(writers)]);
    }
}

// Where only root may give a file away, the writer owns the new log and
// a member of the old group keeps that group; root keeps both.
TEST(ReplacementSharedByUsers, OwnerAndGroupWhereTheSystemAllows) {
    TScratchFolder dir;
    const std::string shared = SharedFolder(dir);
    if (!CanActAsOthers(shared))
        GTEST_SKIP() << "cannot act as other users here (needs root)";
    struct TCase {
        const TUser* Writer;
        uid_t Owner;
        gid_t Group;
    };
    for (const TCase& c : {TCase{&Carol, Carol.Uid, SharedGroup}, TCase{&Erin, Erin.Uid, UsersGroup},
                           TCase{&Root, Alice.Uid, SharedGroup}}) {
        SCOPED_TRACE(c.Writer->Uid);
        const std::string path = dir.File("shared/x.log", "old");
        ASSERT_EQ(::chown(path.c_str(), Alice.Uid, Alice.Gid), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
        const std::optional<bool> committed = ReplaceAs(*c.Writer, path);
        ASSERT_TRUE(committed && *committed);
        const TOwner after = OwnerOf(path);
        EXPECT_EQ(after.Uid, c.Owner);
        EXPECT_EQ(after.Gid, c.Group);
        std::filesystem::remove(path);
    }
}

}  // namespace
