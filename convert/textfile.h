#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "fileio.h"

// The two text streams of a conversion, over the file layer's files. Both
// work on raw bytes: nothing is decoded. Input drops every CR and ends lines
// at LF; output writes bytes as they are given, the conversion loop its own
// CR LF. Everything else, NUL and bytes 0x80-0xFF included, passes as is.

// A log file opened for reading, or a block of bytes held in memory.
class TTextInput {
public:
    TTextInput() = default;  // not open
    // Reads from File (closed when it could not be opened: a folder, a FIFO,
    // a device), BlockSize bytes at a time or a little more (tests make them
    // tiny to put block ends everywhere).
    static TTextInput FromFile(TInputFile File, std::size_t BlockSize = DefaultBlockSize);
    // Reads Bytes, which must outlive the stream: all in one block when
    // BlockSize is 0, otherwise BlockSize bytes a block. Each Refill copies
    // into a new buffer of the stream's own, so that a reader that still
    // points into an earlier block is caught.
    static TTextInput FromMemory(std::string_view Bytes, std::size_t BlockSize = 0);

    // Large blocks keep the number of system calls per megabyte small, and
    // the calls cost more than the bytes: reads of two blocks of 64 KiB took
    // less CPU than smaller ones, though fewer of the bytes are still in the
    // nearest cache when their lines are read. Memory use stays fixed
    // whatever the size of the file.
    static constexpr std::size_t DefaultBlockSize = 64 * 1024;
    // Bytes past BlockEnd() that may be read, whatever they hold: a reader
    // may load whole words and vectors from any byte of the block. The byte
    // before BlockBegin() may be read as well, and is no CR.
    static constexpr std::size_t Slack = 64;

    TTextInput(TTextInput&& Other) noexcept = default;
    TTextInput& operator=(TTextInput&& Other) noexcept = default;
    TTextInput(const TTextInput&) = delete;
    TTextInput& operator=(const TTextInput&) = delete;

    bool IsOpen() const { return Open; }
    // Set by the first attempt to take a byte that finds none; never cleared.
    bool Eof() const { return AtEof; }
    // A read from the file failed. Eof is set as well, so loops end, but the
    // caller can tell a broken read from the real end of the file.
    bool Failed() const { return static_cast<bool>(ReadError); }
    std::error_code Error() const { return ReadError; }
    // The open file's id and how many names it has.
    TFileId Id() const { return File.Id(); }
    std::uint64_t LinkCount() const { return File.LinkCount(); }
    void Close();

    // The input a block at a time, for readers that work on the bytes where
    // they lie: [BlockBegin(), BlockEnd()) are the bytes not read yet of the
    // current block, exactly as in the file, CRs included. A reader may
    // change them in place.
    char* BlockBegin() { return Next; }
    const char* BlockBegin() const { return Next; }
    const char* BlockEnd() const { return End; }
    // Marks the bytes before To (within the current block) as read.
    void Advance(const char* To) { Next += To - Next; }
    std::size_t BlockSize() const { return Size; }
    // Replaces the current block, whatever is left of it, with the next one;
    // pointers into the old block are no longer valid. Returns false, with
    // Eof set, at the end of the input or when the read failed.
    bool Refill() { return Refill(End, End); }
    // The same, keeping [Keep, KeepEnd) of the current block, no more than
    // BlockSize() + Slack bytes: they move to the start of the new block,
    // before the bytes read. At the end of the input the block is the kept
    // bytes alone.
    bool Refill(const char* Keep, const char* KeepEnd);

private:
    TInputFile File;
    bool Open = false;
    bool AtEof = false;
    bool InMemory = false;
    std::error_code ReadError;
    std::size_t Size = DefaultBlockSize;
    std::unique_ptr<char[]> Buffer;
    char* ReadAt = nullptr;  // where a file's bytes are read to
    char* Next = nullptr;
    char* End = nullptr;
    // What a memory stream has not handed out yet.
    std::string_view Unread;
};

// Empties Line, then fills it with the input's bytes up to, not including,
// the next LF, leaving out every CR. When the input runs out first the Eof
// flag is set and Line holds what came before the end.
void ReadLine(std::string& Line, TTextInput& Input);

// The new content of a file, written through a buffer. Nothing of it
// reaches the file until Close, which puts it in place of the old file whole;
// a stream destroyed without Close (a conversion left by an exception)
// leaves the file exactly as it was. A failed open or write puts the stream
// into the failed state: later writes do nothing, Close puts nothing in
// place, and the caller learns of it from Failed(), also after Close().
class TTextOutput {
public:
    TTextOutput() = default;  // failed: no file
    // Prepares the new content of the file Name in Folder, which must stay
    // open as long as the stream exists: a new file or the replacement of an
    // existing one (see TReplacement).
    TTextOutput(const TFolder& Folder, const std::string& Name);
    // Collects the bytes in Bytes instead of a file; Bytes must outlive the
    // stream.
    static TTextOutput ToMemory(std::string& Bytes);
    // Writes to the process's standard output as the buffer fills: there is
    // nothing to replace, so Close only writes what is left, and Discard
    // cannot take back what went out.
    static TTextOutput ToStandardOutput();

    TTextOutput(TTextOutput&& Other) noexcept = default;
    TTextOutput& operator=(TTextOutput&& Other) noexcept = default;
    TTextOutput(const TTextOutput&) = delete;
    TTextOutput& operator=(const TTextOutput&) = delete;
    ~TTextOutput() = default;  // discards what was not put in place

    bool Failed() const { return static_cast<bool>(LastError()); }
    // Why the open or a write failed; no error while all is well.
    std::error_code LastError() const {
        if (Memory != nullptr)
            return {};
        if (Standard)
            return Standard->Failed() ? Standard->LastError() : Held.LastError();
        return File.LastError();
    }

    // How many bytes have been written, buffered or not.
    std::uint64_t Size() const { return Flushed + Used; }
    // From the current Size() on, bytes may yet be taken back (CutBack),
    // until Release: a writer that only later learns whether what it wrote
    // belongs writes it at once rather than keep it itself. A file or
    // memory can always be cut back; standard output cannot take back what
    // went out, so it keeps the held bytes back: in its buffer, and what
    // does not fit there in a scratch file, so that memory stays the one
    // buffer however much is held. A hold while holding leaves it where it
    // began.
    void Hold() {
        if (HeldFrom == NotHeld && !Failed())
            HeldFrom = Size();
    }
    // Takes back every byte after the first ToSize, and writing goes on from
    // there; nothing when ToSize is Size() or more. Standard output stops at
    // the first byte that is held or still buffered: what went out is gone.
    void CutBack(std::uint64_t ToSize) {
        if (ToSize >= Size() || Failed())
            return;
        if (ToSize < Flushed)
            return CutBackWritten(ToSize);
        HeldFrom = std::min(HeldFrom, ToSize);
        Used = static_cast<std::size_t>(ToSize - Flushed);
    }
    // Ends the hold: standard output sends on what waited in the scratch
    // file, before anything written later.
    void Release() {
        if (HeldFrom < Flushed && Standard && !Failed())
            SendHeld();
        HeldFrom = NotHeld;
    }
    bool Holding() const { return HeldFrom != NotHeld; }
    // Takes back every byte held, and ends the hold.
    void TakeBack() {
        if (Holding())
            CutBack(HeldFrom);
        Release();
    }

    // Writes Bytes exactly as they are.
    void WriteVerbatim(const char* Bytes, std::size_t Count) {
        // Most pieces are short and fit the buffer: one copy, no call.
        if (Count < BlockSize - Used && Buffer) {
            std::memcpy(Buffer.get() + Used, Bytes, Count);
            Used += Count;
        } else {
            Append(Bytes, Count);
        }
    }
    void WriteVerbatim(std::string_view Bytes) { WriteVerbatim(Bytes.data(), Bytes.size()); }
    // The free part of the buffer, for a writer that copies bytes into it
    // itself, verbatim: at least AtLeast bytes (no more than 64 KiB), the
    // buffer written out first where fewer are free. Filled(To) then tells
    // where the writer stopped. Writes after a failure go nowhere, as ever.
    std::span<char> Free(std::size_t AtLeast) {
        if (BlockSize - Used < AtLeast || !Buffer)
            MakeRoom();
        return {Buffer.get() + Used, BlockSize - Used};
    }
    void Filled(const char* To) { Used = static_cast<std::size_t>(To - Buffer.get()); }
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
    void FlushStandard();
    void CutBackWritten(std::uint64_t ToSize);
    void SendHeld();
    void MakeRoom();
    void Append(const char* Bytes, std::size_t Count);

    static constexpr std::size_t BlockSize = 64 * 1024;

    TReplacement File;
    std::string* Memory = nullptr;
    std::optional<TStandardOutput> Standard;
    std::unique_ptr<char[]> Buffer;
    std::size_t Used = 0;
    // The bytes that have left the buffer (Size() less what it holds).
    std::uint64_t Flushed = 0;
    // Where the hold began, NotHeld when nothing is held.
    static constexpr std::uint64_t NotHeld = ~std::uint64_t{0};
    std::uint64_t HeldFrom = NotHeld;
    // Standard output's held bytes that the buffer could not keep: those
    // from HeldFrom to Flushed.
    TScratchFile Held;
};
