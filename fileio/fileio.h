#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "filename.h"
#include "fileio-platform.h"

// The file-system operations of a conversion, and all that the rules of a
// log know of files: everything above works on these classes and never on
// a platform call. Paths are byte strings, spelt as filename.h says; a file
// is always reached through its open folder. Errors are the platform's own
// numbers in system_category (errno on POSIX, GetLastError() on Windows).
//
// What each class does over its life (opening, moving, the write loop,
// discarding) is written once, in fileio.cpp; each platform keeps its own
// state in the structs of its fileio-platform.h and supplies the calls of
// fileio-native.h.

// Which file a name leads to: two names with the same id are one file.
struct TFileId {
    std::uint64_t Volume = 0;
    std::uint64_t Index = 0;
    friend auto operator<=>(const TFileId&, const TFileId&) = default;
};

// A file as one write left it. A file system hands the id of a removed
// file to the next new one; the time and size of the last write tell the
// two apart.
struct TFileVersion {
    TFileId Id;
    std::int64_t Written = 0;  // nanoseconds
    std::uint64_t Size = 0;
    friend auto operator<=>(const TFileVersion&, const TFileVersion&) = default;
};

// The folder that holds the file a path names, open, so that everything
// done to that file happens in the same folder, however the path is spelt
// or its folders are renamed or replaced meanwhile.
class TFolder {
public:
    TFolder() = default;  // not open
    // Opens the folder of the last name in Path ("." for a bare name).
    explicit TFolder(const std::string& Path);

    TFolder(TFolder&& Other) noexcept;
    TFolder& operator=(TFolder&& Other) noexcept;
    TFolder(const TFolder&) = delete;
    TFolder& operator=(const TFolder&) = delete;
    ~TFolder();

    bool IsOpen() const { return Handle != Closed; }
    // Why it could not be opened; no error when open.
    std::error_code Error() const { return OpenError; }
    std::intptr_t PlatformHandle() const { return Handle; }
    // What the platform's file layer keeps of the folder besides its handle.
    const TFolderState& Native() const { return State; }

private:
    static constexpr std::intptr_t Closed = -1;
    std::intptr_t Handle = Closed;
    std::error_code OpenError;
    TFolderState State;
};

// A file opened for reading.
class TInputFile {
public:
    TInputFile() = default;  // not open
    // Opens the existing regular file Name in Folder, links followed.
    // Anything else (a folder, a FIFO, a device) is not opened; opening
    // never waits.
    TInputFile(const TFolder& Folder, const std::string& Name);
    // The process's standard input, as it is (a pipe, a file, a console),
    // read as bytes, never translated; not open when the process has none.
    // Close leaves the standard input itself open.
    static TInputFile StandardInput();

    TInputFile(TInputFile&& Other) noexcept;
    TInputFile& operator=(TInputFile&& Other) noexcept;
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;
    ~TInputFile();

    bool IsOpen() const { return Handle != Closed; }
    // Reads up to Size bytes: how many came, 0 at the end of the file, or
    // -1 with Error set when the read failed. A file opened by name that a
    // read has shown to be at its end gives 0 without asking the system
    // again.
    std::ptrdiff_t Read(char* Buffer, std::size_t Size, std::error_code& Error);
    // The open file's id, and how many names it had in the file system
    // when it was opened.
    TFileId Id() const { return FileId; }
    std::uint64_t LinkCount() const { return Links; }
    void Close();

private:
    static constexpr std::intptr_t Closed = -1;
    std::intptr_t Handle = Closed;
    TFileId FileId;
    std::uint64_t Links = 0;
    // How long the file was when it was opened, and how much has been read
    // of it; meaningless for standard input, which may be a pipe.
    std::uint64_t SizeAtOpen = 0;
    std::uint64_t Position = 0;
    bool AtEnd = false;
    // A handle the process holds for its whole life (standard input).
    bool Borrowed = false;
};

// The process's standard output, written as bytes exactly as given, to a
// pipe, a file or a terminal (on Windows through WriteFile, with no C
// runtime's text mode between; a console shows the bytes in its own code
// page). Nothing is replaced: what is written is gone, so a failure is
// told through LastError alone.
class TStandardOutput {
public:
    TStandardOutput();
    // Writes Count bytes; does nothing once a write has failed.
    void Write(const char* Bytes, std::size_t Count);
    bool Failed() const { return static_cast<bool>(Error); }
    std::error_code LastError() const { return Error; }

private:
    std::intptr_t Handle = -1;
    std::error_code Error;
};

// Whether Error is a write to a pipe whose reader has gone: the end of a
// pipeline (head, less quitting), not a fault of the writer.
bool IsBrokenPipe(const std::error_code& Error);

// The new content of a file, written where nobody sees it and put in place
// of the file only when it is whole. Until Commit, the file stays exactly
// what it was, also when the program is killed: a run that fails or dies
// half way never leaves a torn file, nor loses the one from an earlier run.
// Commit replaces the name: when it is a link, the link is replaced and its
// target is never written.
class TReplacement {
public:
    TReplacement();  // fails every write: there is no file
    // Prepares the new content of the file Name in Folder, which must stay
    // open as long as the replacement exists. Fails at once, with
    // LastError() saying why, when the file could not be replaced: its
    // folder is not open or may not be written, it is a folder, or it is a
    // file that the user may not write.
    TReplacement(const TFolder& Folder, const std::string& Name);

    TReplacement(TReplacement&& Other) noexcept;
    TReplacement& operator=(TReplacement&& Other) noexcept;
    TReplacement(const TReplacement&) = delete;
    TReplacement& operator=(const TReplacement&) = delete;
    // Discards what has not been committed.
    ~TReplacement();

    bool Failed() const { return static_cast<bool>(Error); }
    // The first failure; no error while all is well.
    std::error_code LastError() const { return Error; }

    // Appends Count bytes; does nothing once the replacement has failed.
    void Write(const char* Bytes, std::size_t Count);
    // Keeps only the first Size bytes written (no more than were), and
    // goes on writing after them: what a conversion wrote before it knew
    // that it does not belong is taken back. Fails as a write does.
    void CutBack(std::uint64_t Size);
    // Puts what was written in place of the file, whole. Returns false,
    // with the file as it was before, when that fails or an earlier write
    // failed.
    bool Commit();
    // Throws away what was written; the file stays as it was.
    void Discard();

    // The entry that the name held when the replacement began (a link
    // itself, not what it leads to); nothing when it held nothing.
    std::optional<TFileVersion> Replaced() const { return ReplacedVersion; }
    // The file that Commit put in place.
    TFileVersion Version() const { return CommittedVersion; }

private:
    static constexpr std::intptr_t Closed = -1;
    std::intptr_t Handle = Closed;
    // The handle of the caller's folder that holds the file.
    std::intptr_t Folder = Closed;
    std::error_code Error;
    std::optional<TFileVersion> ReplacedVersion;
    TFileVersion CommittedVersion;
    // The target and the waiting content as the platform knows them.
    TReplacementState State;
};

// Bytes set aside for a while, in a file of their own that nobody else
// sees and that goes with the process however it ends (unnamed, or
// deleted as it closes), in the user's folder for temporary files: so
// that holding much costs disk, never memory. The file is made on the
// first write; one that cannot be made is a failure like any write's.
class TScratchFile {
public:
    TScratchFile() = default;  // no file until the first write

    TScratchFile(TScratchFile&& Other) noexcept;
    TScratchFile& operator=(TScratchFile&& Other) noexcept;
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;
    ~TScratchFile();

    bool Failed() const { return static_cast<bool>(Error); }
    // The first failure; no error while all is well.
    std::error_code LastError() const { return Error; }
    // How many bytes it holds.
    std::uint64_t Size() const { return Length; }

    // Appends Count bytes. Once the file has failed, this and each call
    // below does nothing.
    void Write(const char* Bytes, std::size_t Count);
    // Keeps only the first Size bytes (no more than it holds); writing goes
    // on after them.
    void CutBack(std::uint64_t Size);
    // Reading back: Rewind, then Read until all Size() bytes have come,
    // then CutBack before writing again. Read gives at least one byte, or
    // none with the file failed.
    void Rewind();
    std::size_t Read(char* Buffer, std::size_t Size);
    // Closes and so deletes the file; the next write makes a new one.
    void Close();

private:
    static constexpr std::intptr_t Closed = -1;
    std::intptr_t Handle = Closed;
    std::error_code Error;
    std::uint64_t Length = 0;
};
