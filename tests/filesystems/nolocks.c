/* Preloaded in front of tavimor-convert, this makes any file system look
 * like NFS without a lock manager: no unnamed files (O_TMPFILE fails with
 * EOPNOTSUPP) and no locks (flock, lockf and the fcntl locks fail with
 * ENOLCK). Every hidden name the program creates (by open or by link) is
 * appended, one a line, to the file named by TAVIMOR_NOLOCKS_LOG, so that
 * the test can count the names a run made along the way, not only those
 * it left. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

typedef int (*TOpen)(const char *, int, ...);
typedef int (*TOpenAt)(int, const char *, int, ...);
typedef int (*TLinkAt)(int, const char *, int, const char *, int);
typedef int (*TFcntl)(int, int, ...);

/* The next definition of Name, past this library. dlsym gives an object
 * pointer; copying its bits is the conversion that ISO C allows. */
typedef void (*TAnyFunction)(void);
static TAnyFunction Next(const char *Name) {
    void *found = dlsym(RTLD_NEXT, Name);
    TAnyFunction function;
    memcpy(&function, &found, sizeof function);
    return function;
}

static int IsUnnamedRequest(int Flags) { return (Flags & O_TMPFILE) == O_TMPFILE; }

static int TakesMode(int Flags) { return (Flags & O_CREAT) != 0 || IsUnnamedRequest(Flags); }

static int IsHiddenPath(const char *Path) {
    const char *slash = strrchr(Path, '/');
    return strncmp(slash != NULL ? slash + 1 : Path, ".tavimor-", 9) == 0;
}

/* Written with the real open, so that the record never records itself. */
static void Record(const char *Path) {
    const char *log = getenv("TAVIMOR_NOLOCKS_LOG");
    if (log == NULL || !IsHiddenPath(Path))
        return;
    const int saved = errno;
    TOpen realOpen = (TOpen)Next("open");
    const int fd = realOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const size_t length = strlen(Path);
        ssize_t put = write(fd, Path, length);
        if (put == (ssize_t)length)
            put = write(fd, "\n", 1);
        (void)put;
        close(fd);
    }
    errno = saved;
}

static int OpenVia(const char *Symbol, const char *Path, int Flags, mode_t Mode) {
    if (IsUnnamedRequest(Flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    TOpen real = (TOpen)Next(Symbol);
    const int fd = real(Path, Flags, Mode);
    if (fd >= 0 && (Flags & O_CREAT) != 0)
        Record(Path);
    return fd;
}

static int OpenAtVia(const char *Symbol, int Folder, const char *Path, int Flags, mode_t Mode) {
    if (IsUnnamedRequest(Flags)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    TOpenAt real = (TOpenAt)Next(Symbol);
    const int fd = real(Folder, Path, Flags, Mode);
    if (fd >= 0 && (Flags & O_CREAT) != 0)
        Record(Path);
    return fd;
}

#define MODE_ARGUMENT(Flags, Mode)             \
    mode_t Mode = 0;                           \
    if (TakesMode(Flags)) {                    \
        va_list rest;                          \
        va_start(rest, Flags);                 \
        Mode = (mode_t)va_arg(rest, unsigned); \
        va_end(rest);                          \
    }

int open(const char *Path, int Flags, ...) {
    MODE_ARGUMENT(Flags, mode)
    return OpenVia("open", Path, Flags, mode);
}

int open64(const char *Path, int Flags, ...) {
    MODE_ARGUMENT(Flags, mode)
    return OpenVia("open64", Path, Flags, mode);
}

int openat(int Folder, const char *Path, int Flags, ...) {
    MODE_ARGUMENT(Flags, mode)
    return OpenAtVia("openat", Folder, Path, Flags, mode);
}

int openat64(int Folder, const char *Path, int Flags, ...) {
    MODE_ARGUMENT(Flags, mode)
    return OpenAtVia("openat64", Folder, Path, Flags, mode);
}

/* The checked variants that _FORTIFY_SOURCE calls take no mode. */
int __open_2(const char *Path, int Flags) { return OpenVia("__open_2", Path, Flags, 0); }
int __open64_2(const char *Path, int Flags) { return OpenVia("__open64_2", Path, Flags, 0); }
int __openat_2(int Folder, const char *Path, int Flags) { return OpenAtVia("__openat_2", Folder, Path, Flags, 0); }
int __openat64_2(int Folder, const char *Path, int Flags) { return OpenAtVia("__openat64_2", Folder, Path, Flags, 0); }

int linkat(int From, const char *FromPath, int To, const char *ToPath, int Flags) {
    TLinkAt real = (TLinkAt)Next("linkat");
    const int done = real(From, FromPath, To, ToPath, Flags);
    if (done == 0)
        Record(ToPath);
    return done;
}

int flock(int Fd, int Operation) {
    (void)Fd;
    (void)Operation;
    errno = ENOLCK;
    return -1;
}

int lockf(int Fd, int Command, off_t Length) {
    (void)Fd;
    (void)Command;
    (void)Length;
    errno = ENOLCK;
    return -1;
}

int lockf64(int Fd, int Command, off_t Length) { return lockf(Fd, Command, Length); }

static int IsLockCommand(int Command) {
    return Command == F_SETLK || Command == F_SETLKW || Command == F_GETLK || Command == F_OFD_SETLK ||
           Command == F_OFD_SETLKW || Command == F_OFD_GETLK;
}

static int FcntlVia(const char *Symbol, int Fd, int Command, void *Argument) {
    if (IsLockCommand(Command)) {
        errno = ENOLCK;
        return -1;
    }
    TFcntl real = (TFcntl)Next(Symbol);
    return real(Fd, Command, Argument);
}

/* Every fcntl command takes at most one argument, an int or a pointer;
 * passing it on as a pointer is what glibc itself does. */
int fcntl(int Fd, int Command, ...) {
    va_list rest;
    va_start(rest, Command);
    void *argument = va_arg(rest, void *);
    va_end(rest);
    return FcntlVia("fcntl", Fd, Command, argument);
}

int fcntl64(int Fd, int Command, ...) {
    va_list rest;
    va_start(rest, Command);
    void *argument = va_arg(rest, void *);
    va_end(rest);
    return FcntlVia("fcntl64", Fd, Command, argument);
}
