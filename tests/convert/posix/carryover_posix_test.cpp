// What a replaced log keeps of the file it replaces when users share it:
// its ACL, its extended attributes, its owner and group, and never more
// access for anyone than the old file gave. Root sets each scene and then
// acts as the users in it.
#include "fileio.h"

#include <acl/libacl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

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

// Replaces Path with "new" as User, in a child; true when the commit
// succeeded, nothing when that user cannot be taken on here.
std::optional<bool> ReplaceAs(const TUser& User, const std::string& Path) {
    if (::geteuid() != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(User.Groups.size(), User.Groups.data()) != 0 ||
            ::setresgid(User.Gid, User.Gid, User.Gid) != 0 || ::setresuid(User.Uid, User.Uid, User.Uid) != 0)
            ::_exit(CannotDropPrivileges);
        TReplacement file(Path);
        file.Write("new", 3);
        ::_exit(file.Commit() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == CannotDropPrivileges)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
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

// The user.* attributes that users give a file stay with it, empty ones
// too, whoever writes it.
TEST(ReplacementSharedByUsers, KeepsTheExtendedAttributes) {
    TScratchFolder dir;
    SharedFolder(dir);
    const std::map<std::string, std::string> attributes{{"user.origin", "chat of 2026"}, {"user.empty", ""}};
    for (const TUser* user : {&Nobody, &Root}) {
        SCOPED_TRACE(user->Uid);
        const std::string path = dir.File("shared/x.log", "old");
        ASSERT_EQ(::chown(path.c_str(), NobodyId, NobodyId), 0);
        for (const auto& [name, value] : attributes) {
            if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0 && errno == ENOTSUP)
                GTEST_SKIP() << "the temporary folder has no user attributes";
        }
        ASSERT_EQ(UserAttributes(path), attributes);
        const std::optional<bool> committed = ReplaceAs(*user, path);
        if (!committed)
            GTEST_SKIP() << "cannot act as other users here (needs root)";
        EXPECT_TRUE(*committed);
        EXPECT_EQ(ReadBytes(path), "new");
        EXPECT_EQ(UserAttributes(path), attributes);
        std::filesystem::remove(path);
    }
}

// Another user's log, written by a user who may not give the new file
// away: a member of its group keeps the group; anyone else's new file has
// their own group, which gets nothing, and the old group's members, now
// among "others", keep what they had and no more.
TEST(ReplacementSharedByUsers, NeverOpensAFileWiderThanItWas) {
    TScratchFolder dir;
    SharedFolder(dir);
    struct TCase {
        const char* Name;
        mode_t Before;
        TUser Writer;
        TOwner After;
    };
    for (const TCase& c : {
             TCase{"member of the group", 0660, {NobodyId, UsersGroup, {SharedGroup}}, {NobodyId, SharedGroup, 0660}},
             TCase{"stranger to the group", 0646, {NobodyId, UsersGroup, {}}, {NobodyId, UsersGroup, 0604}},
             TCase{"stranger, group shut out", 0606, {NobodyId, UsersGroup, {}}, {NobodyId, UsersGroup, 0600}},
             TCase{"root", 0640, Root, {OtherUser, SharedGroup, 0640}},
         }) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir.File("shared/x.log", "old");
        ASSERT_EQ(::chown(path.c_str(), OtherUser, SharedGroup), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.Before), 0);
        const std::optional<bool> committed = ReplaceAs(c.Writer, path);
        if (!committed)
            GTEST_SKIP() << "cannot act as other users here (needs root)";
        EXPECT_TRUE(*committed);
        EXPECT_EQ(ReadBytes(path), "new");
        const TOwner after = OwnerOf(path);
        EXPECT_EQ(after.Uid, c.After.Uid);
        EXPECT_EQ(after.Gid, c.After.Gid);
        EXPECT_EQ(after.Mode, c.After.Mode);
        std::filesystem::remove(path);
    }
}

}  // namespace
