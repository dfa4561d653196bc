#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Large blocks keep the number of system calls per megabyte small; memory
// use stays fixed whatever the size of the file. They stay below malloc's
// mmap threshold (128 KiB), so that the buffers freed after one file of a
// drop are reused for the next instead of being mapped and faulted in anew.
constexpr std::size_t InputBlock = 64 * 1024;
constexpr std::size_t OutputBlock = 64 * 1024;

void CloseDescriptor(int& Fd) {
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
}

// Opening with O_NONBLOCK keeps a FIFO (or a device that would wait for a
// peer) from hanging the program; once the descriptor is known to be usable
// the flag is taken off again so that reads and writes behave normally.
bool ClearNonBlocking(int Fd) {
    int flags = ::fcntl(Fd, F_GETFL);
    return flags >= 0 && ::fcntl(Fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

}  // namespace

// ---- input -----------------------------------------------------------------

TTextInput::TTextInput(const std::string& Path) {
    int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !ClearNonBlocking(fd)) {
        ::close(fd);
        return;
    }
    *this = FromDescriptor(fd);
}

TTextInput TTextInput::FromDescriptor(int Fd) {
    TTextInput input;
    input.Fd = Fd;
    input.Open = Fd >= 0;
    input.Buffer = std::make_unique_for_overwrite<char[]>(InputBlock);
    return input;
}

TTextInput TTextInput::FromMemory(std::string_view Bytes) {
    TTextInput input;
    input.Open = true;
    input.Next = Bytes.data();
    input.End = Bytes.data() + Bytes.size();
    return input;
}

TTextInput::TTextInput(TTextInput&& Other) noexcept { *this = std::move(Other); }

TTextInput& TTextInput::operator=(TTextInput&& Other) noexcept {
    if (this != &Other) {
        CloseDescriptor(Fd);
        Fd = std::exchange(Other.Fd, -1);
        Open = std::exchange(Other.Open, false);
        AtEof = std::exchange(Other.AtEof, false);
        ReadError = std::exchange(Other.ReadError, 0);
        Buffer = std::move(Other.Buffer);
        Next = std::exchange(Other.Next, nullptr);
        End = std::exchange(Other.End, nullptr);
    }
    return *this;
}

TTextInput::~TTextInput() { CloseDescriptor(Fd); }

void TTextInput::Close() {
    CloseDescriptor(Fd);
    Open = false;
}

bool TTextInput::SameFileAs(const std::string& Path) const {
    struct stat mine {}, other {};
    return Fd >= 0 && ::fstat(Fd, &mine) == 0 && ::stat(Path.c_str(), &other) == 0 &&
           mine.st_dev == other.st_dev && mine.st_ino == other.st_ino;
}

bool TTextInput::Refill() {
    if (AtEof || Fd < 0) {
        AtEof = true;
        return false;
    }
    for (;;) {
        ssize_t got = ::read(Fd, Buffer.get(), InputBlock);
        if (got > 0) {
            Next = Buffer.get();
            End = Next + got;
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            ReadError = errno;
        AtEof = true;
        return false;
    }
}

// Byte rules of the input, applied as lines are cut from the block:
//
//   0x0D        dropped, wherever it stands (CR LF, a lone CR, CR CR LF)
//   0x0A        ends the line; consumed, not stored
//   any other   stored unchanged (NUL, 0x1A and 0x80-0xFF included)
//
// Shift-JIS trail bytes never take the values 0x0A or 0x0D, so cutting at
// these bytes never splits a character.
void ReadLine(std::string& Line, TTextInput& Input) {
    Line.clear();
    for (;;) {
        if (Input.Next == Input.End && !Input.Refill())
            return;
        const char* from = Input.Next;
        const std::size_t left = static_cast<std::size_t>(Input.End - from);
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', left));
        const char* stop = lf ? lf : Input.End;
        while (from < stop) {
            const char* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(stop - from)));
            const char* piece = cr ? cr : stop;
            Line.append(from, piece);
            from = cr ? cr + 1 : stop;
        }
        if (lf) {
            Input.Next = lf + 1;
            return;
        }
        Input.Next = Input.End;
    }
}

// ---- output ----------------------------------------------------------------

TTextOutput::TTextOutput(const std::string& Path) {
    int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) {
        Error = errno;
        return;
    }
    if (!ClearNonBlocking(fd)) {
        Error = errno;
        ::close(fd);
        return;
    }
    *this = FromDescriptor(fd);
}

TTextOutput TTextOutput::FromDescriptor(int Fd) {
    TTextOutput output;
    output.Fd = Fd;
    output.Error = Fd >= 0 ? 0 : EBADF;
    output.Buffer = std::make_unique_for_overwrite<char[]>(OutputBlock);
    return output;
}

TTextOutput::TTextOutput(TTextOutput&& Other) noexcept { *this = std::move(Other); }

TTextOutput& TTextOutput::operator=(TTextOutput&& Other) noexcept {
    if (this != &Other) {
        Close();
        Fd = std::exchange(Other.Fd, -1);
        Error = std::exchange(Other.Error, EBADF);
        Buffer = std::move(Other.Buffer);
        Used = std::exchange(Other.Used, 0);
    }
    return *this;
}

TTextOutput::~TTextOutput() { Close(); }

void TTextOutput::Flush() {
    const char* from = Buffer.get();
    std::size_t left = Used;
    Used = 0;
    while (left > 0 && Error == 0) {
        ssize_t put = ::write(Fd, from, left);
        if (put < 0) {
            if (errno != EINTR)
                Error = errno;
            continue;
        }
        from += put;
        left -= static_cast<std::size_t>(put);
    }
}

void TTextOutput::Append(const char* Bytes, std::size_t Count) {
    while (Count > 0 && Error == 0) {
        std::size_t room = std::min(Count, OutputBlock - Used);
        std::memcpy(Buffer.get() + Used, Bytes, room);
        Used += room;
        Bytes += room;
        Count -= room;
        if (Used == OutputBlock)
            Flush();
    }
}

// Byte rules of the output:
//
//   0x0A        stored as 0x0D 0x0A
//   any other   stored unchanged, 0x0D included; nothing is added at the
//               start or the end of the file
void TTextOutput::Write(std::string_view Bytes) {
    while (!Bytes.empty() && Error == 0) {
        const void* lf = std::memchr(Bytes.data(), '\n', Bytes.size());
        std::size_t plain = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - Bytes.data()) : Bytes.size();
        Append(Bytes.data(), plain);
        if (!lf)
            return;
        Append("\r\n", 2);
        Bytes.remove_prefix(plain + 1);
    }
}

void TTextOutput::Put(char Byte) {
    if (Byte == '\n')
        Append("\r\n", 2);
    else
        Append(&Byte, 1);
}

bool TTextOutput::Close() {
    if (Fd >= 0) {
        if (Error == 0)
            Flush();
        // A failing close can be the first sign of a write that never
        // reached the disk (NFS, quotas), so it counts as a failed write.
        if (::close(Fd) != 0 && Error == 0)
            Error = errno;
        Fd = -1;
    }
    Used = 0;
    return Error == 0;
}
