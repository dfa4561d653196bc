#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The two text streams of a conversion. Both work on raw bytes: nothing is
// decoded. Input drops every CR and ends lines at LF; output writes every LF
// as CR LF. Everything else, NUL and bytes 0x80-0xFF included, passes as is.

// A log file opened for reading, or a block of bytes held in memory.
class TTextInput {
public:
    TTextInput() = default;  // not open
    // Opens an existing regular file (symbolic links followed). Anything else
    // (a folder, a FIFO, a device) leaves the stream closed; opening never
    // blocks.
    explicit TTextInput(const std::string& Path);
    // Takes ownership of an open descriptor, whatever it refers to.
    static TTextInput FromDescriptor(int Fd);
    // Reads Bytes, which must outlive the stream.
    static TTextInput FromMemory(std::string_view Bytes);

    TTextInput(TTextInput&& Other) noexcept;
    TTextInput& operator=(TTextInput&& Other) noexcept;
    TTextInput(const TTextInput&) = delete;
    TTextInput& operator=(const TTextInput&) = delete;
    ~TTextInput();

    bool IsOpen() const { return Open; }
    // Set by the first attempt to take a byte that finds none; never cleared.
    bool Eof() const { return AtEof; }
    // A read from the file failed. Eof is set as well, so loops end, but the
    // caller can tell a broken read from the real end of the file.
    bool Failed() const { return ReadError != 0; }
    int Error() const { return ReadError; }
    // Device and inode of the open file, to tell whether another path names it.
    bool SameFileAs(const std::string& Path) const;
    void Close();

private:
    friend void ReadLine(std::string& Line, TTextInput& Input);
    bool Refill();

    int Fd = -1;
    bool Open = false;
    bool AtEof = false;
    int ReadError = 0;
    std::unique_ptr<char[]> Buffer;
    const char* Next = nullptr;
    const char* End = nullptr;
};

// Empties Line, then fills it with the input's bytes up to, not including,
// the next LF, leaving out every CR. When the input runs out first the Eof
// flag is set and Line holds what came before the end.
void ReadLine(std::string& Line, TTextInput& Input);

// A file opened for writing through a buffer. A failed open or write puts the
// stream into the failed state: later writes do nothing, and the caller
// learns of it from Failed(), also after Close().
class TTextOutput {
public:
    TTextOutput() = default;  // failed: no file
    // Creates the file (mode 0666 less the umask) or empties an existing one.
    explicit TTextOutput(const std::string& Path);
    // Takes ownership of an open descriptor.
    static TTextOutput FromDescriptor(int Fd);

    TTextOutput(TTextOutput&& Other) noexcept;
    TTextOutput& operator=(TTextOutput&& Other) noexcept;
    TTextOutput(const TTextOutput&) = delete;
    TTextOutput& operator=(const TTextOutput&) = delete;
    // Closes the file, writing what is buffered.
    ~TTextOutput();

    bool Failed() const { return Error != 0; }
    // errno of the failed open or write, 0 while all is well.
    int LastError() const { return Error; }

    void Write(std::string_view Bytes);
    void Put(char Byte);
    // Writes what is buffered and closes the file. Returns !Failed().
    bool Close();

private:
    void Flush();
    void Append(const char* Bytes, std::size_t Count);

    int Fd = -1;
    int Error = EBADF;  // a stream without a file counts as failed
    std::unique_ptr<char[]> Buffer;
    std::size_t Used = 0;
};
