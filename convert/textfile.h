#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fileio.h"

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
    // Reads from an open file, whatever it refers to.
    static TTextInput FromFile(TInputFile File);
    // Reads Bytes, which must outlive the stream.
    static TTextInput FromMemory(std::string_view Bytes);

    TTextInput(TTextInput&& Other) noexcept = default;
    TTextInput& operator=(TTextInput&& Other) noexcept = default;
    TTextInput(const TTextInput&) = delete;
    TTextInput& operator=(const TTextInput&) = delete;

    bool IsOpen() const { return Open; }
    // Set by the first attempt to take a byte that finds none; never cleared.
    bool Eof() const { return AtEof; }
    // A read from the file failed. Eof is set as well, so loops end, but the
    // caller can tell a broken read from the real end of the file.
    bool Failed() const { return ReadError != 0; }
    int Error() const { return ReadError; }
    // The open file's id and how many names it has.
    TFileId Id() const { return File.Id(); }
    std::uint64_t LinkCount() const { return File.LinkCount(); }
    void Close();

private:
    friend void ReadLine(std::string& Line, TTextInput& Input);
    bool Refill();

    TInputFile File;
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

// The new content of a file, written through a buffer. Nothing of it
// reaches Path until Close, which puts it in place of the old file whole;
// a stream destroyed without Close (a conversion left by an exception)
// leaves Path exactly as it was. A failed open or write puts the stream
// into the failed state: later writes do nothing, Close puts nothing in
// place, and the caller learns of it from Failed(), also after Close().
class TTextOutput {
public:
    TTextOutput() = default;  // failed: no file
    // Prepares the new content of Path, a new file (mode 0666 less the
    // umask) or the replacement of an existing one (its mode kept).
    explicit TTextOutput(const std::string& Path);
    // The same for the file Name in Folder, which must stay open as long as
    // the stream exists.
    TTextOutput(const TFolder& Folder, const std::string& Name);
    // Collects the bytes in Bytes instead of a file; Bytes must outlive the
    // stream.
    static TTextOutput ToMemory(std::string& Bytes);

    TTextOutput(TTextOutput&& Other) noexcept = default;
    TTextOutput& operator=(TTextOutput&& Other) noexcept = default;
    TTextOutput(const TTextOutput&) = delete;
    TTextOutput& operator=(const TTextOutput&) = delete;
    ~TTextOutput() = default;  // discards what was not put in place

    bool Failed() const { return LastError() != 0; }
    // Error number of the failed open or write, 0 while all is well.
    int LastError() const { return Memory != nullptr ? 0 : File.LastError(); }

    void Write(std::string_view Bytes);
    void Put(char Byte);
    // Writes what is buffered and puts the file in place of the old one.
    // Returns !Failed(); on failure the old file stays as it was.
    bool Close();
    // Throws the new content away; the old file stays as it was.
    void Discard();
    // The entry that the file replaces, if there is one.
    std::optional<TFileVersion> Replaced() const { return File.Replaced(); }
    // The file that Close put in place.
    TFileVersion Version() const { return File.Version(); }

private:
    void Flush();
    void Append(const char* Bytes, std::size_t Count);

    TReplacement File;
    std::string* Memory = nullptr;
    std::unique_ptr<char[]> Buffer;
    std::size_t Used = 0;
};
