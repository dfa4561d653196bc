#pragma once

// Standard output and the folder for temporary files, sent elsewhere for a
// scope, so that a suite can see what the process writes to them.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include "environmentscope.h"

// The process's standard output goes to the file Path (made anew) until
// the end of the scope. What the C library buffered goes out first, where
// it was meant to.
class TStandardOutputTo {
public:
    explicit TStandardOutputTo(const std::string& Path) {
        std::fflush(stdout);
        Saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (Saved < 0 || fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
            throw std::system_error(errno, std::system_category(), "redirecting standard output to " + Path);
        ::close(fd);
    }
    ~TStandardOutputTo() {
        std::fflush(stdout);
        ::dup2(Saved, STDOUT_FILENO);
        ::close(Saved);
    }
    TStandardOutputTo(const TStandardOutputTo&) = delete;
    TStandardOutputTo& operator=(const TStandardOutputTo&) = delete;

private:
    int Saved = -1;
};

// Temporary files are made in Folder until the end of the scope.
class TTemporaryFolderAt {
public:
    explicit TTemporaryFolderAt(const std::string& Folder) { TEnvironmentScope::Set("TMPDIR", Folder.c_str()); }

private:
    TEnvironmentScope Saved{"TMPDIR"};
};

// What making a file in a folder that does not exist fails with.
inline std::error_code MissingFolderError() { return {ENOENT, std::system_category()}; }
