#pragma once

#include <sys/resource.h>
#include <sys/stat.h>

#include <string>

// The one descriptor of this process that leads to the file at Path, found
// by the file it leads to: the file classes give theirs to nobody, and a
// test that must move an open file's offset finds it so. -1 when none or
// more than one does.
inline int DescriptorOf(const std::string& Path) {
    struct stat wanted {};
    if (::stat(Path.c_str(), &wanted) != 0)
        return -1;
    struct rlimit limit {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    int found = -1;
    for (int fd = 0; fd < static_cast<int>(limit.rlim_cur); ++fd) {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_dev == wanted.st_dev && info.st_ino == wanted.st_ino) {
            if (found >= 0)
                return -1;
            found = fd;
        }
    }
    return found;
}
