#pragma once

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

// The separator that this platform's paths use.
inline const std::string Sep = "/";

// A fresh folder per test, removed with everything in it afterwards, also
// when a test took the permissions away from parts of it.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavimor-drop-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp", std::error_code(errno, std::generic_category()));
        Path = pattern;
    }
    ~TScratchFolder() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(Path, fs::perms::owner_all, ignored);
        for (auto it = fs::recursive_directory_iterator(Path, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, ignored);
        fs::remove_all(Path, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    std::string operator/(const std::string& Name) const { return Path + "/" + Name; }

    // Creates the file Name (and the folders it lies in) holding Bytes.
    std::string File(const std::string& Name, const std::string& Bytes = "") const {
        std::string path = *this / Name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << Bytes;
        return path;
    }
    // Creates the folder Name (and the folders it lies in).
    std::string Folder(const std::string& Name) const {
        std::string path = *this / Name;
        std::filesystem::create_directories(path);
        return path;
    }

    std::string Path;
};

inline std::string ReadBytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A name as this platform's file system holds it. POSIX names are bytes,
// spelt here in code page 932, as the logs' own world spells them.
inline std::string NativeName(const std::string& Cp932, const std::string& /*Utf8*/) { return Cp932; }

// How many files this process has open.
inline int OpenHandleCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

inline bool Exists(const std::string& Path) { return std::filesystem::exists(Path); }

inline bool IsFolderAt(const std::string& Path) { return std::filesystem::is_directory(Path); }

// The names of everything in Folder, hidden entries included.
inline std::set<std::string> NamesIn(const std::string& Folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The user "nobody", who owns nothing in a scratch folder.
inline constexpr uid_t NobodyId = 65534;
// What a child exits with when it cannot become an ordinary user.
inline constexpr int CannotDropPrivileges = 77;

// Makes the calling process an ordinary user when it runs as root, whom
// permissions do not stop. Returns false when that fails.
inline bool BecomeOrdinaryUser() {
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setresgid(NobodyId, NobodyId, NobodyId) == 0 &&
           ::setresuid(NobodyId, NobodyId, NobodyId) == 0 && ::geteuid() != 0;
}

// Makes the calling process an ordinary user who can still enter Folder
// (the temporary folder may lie where only root can go). Returns false
// when that fails.
inline bool BecomeOrdinaryUserIn(const std::string& Folder) {
    return BecomeOrdinaryUser() && ::access(Folder.c_str(), X_OK) == 0;
}

// Runs Body in a forked child as an ordinary user who can enter Folder and
// gives its result (0 to 255), or nothing when there is no such user here.
// Body must not use the test framework: report through the result.
inline std::optional<int> RunAsOrdinaryUser(const std::string& Folder, const std::function<int()>& Body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (!BecomeOrdinaryUserIn(Folder))
            ::_exit(CannotDropPrivileges);
        ::_exit(Body());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::nullopt;
    if (WEXITSTATUS(status) == CannotDropPrivileges)
        return std::nullopt;
    return WEXITSTATUS(status);
}

// Lets an ordinary user reach what lies inside Folder.
inline void OpenToEveryone(const std::string& Folder) {
    std::filesystem::permissions(Folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                             std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
}
