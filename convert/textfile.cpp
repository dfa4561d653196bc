#include "textfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

// ---- input -----------------------------------------------------------------

// Room for a kept run and a block read after it.
static std::size_t Capacity(std::size_t BlockSize) { return 2 * BlockSize + TTextInput::Slack; }

// A read goes to a place on a cache line, after the kept run, and asks for
// whole pages where it asks for more than one: the file's offset stays on a
// page, and the system copies whole pages to aligned memory, which takes it
// markedly less time than copying them to odd places.
constexpr std::size_t ReadAlign = 64;
constexpr std::size_t ReadPage = 4096;

TTextInput TTextInput::FromFile(TInputFile AFile, std::size_t ABlockSize) {
    TTextInput input;
    input.Open = AFile.IsOpen();
    input.File = std::move(AFile);
    input.Size = std::max<std::size_t>(ABlockSize, 1);
    const std::size_t front = 1 + input.Size + Slack;  // the byte before a kept run, and the run
    input.Buffer = std::make_unique_for_overwrite<char[]>(front + ReadAlign + Capacity(input.Size) + Slack);
    const auto start = reinterpret_cast<std::uintptr_t>(input.Buffer.get()) + front;
    input.ReadAt = input.Buffer.get() + front + (ReadAlign - start % ReadAlign) % ReadAlign;
    return input;
}

TTextInput TTextInput::FromMemory(std::string_view Bytes, std::size_t ABlockSize) {
    TTextInput input;
    input.Open = true;
    input.InMemory = true;
    input.Size = std::max<std::size_t>(ABlockSize == 0 ? Bytes.size() : ABlockSize, 1);
    input.Unread = Bytes;
    return input;
}

void TTextInput::Close() {
    File.Close();
    Open = false;
}

bool TTextInput::Refill(const char* Keep, const char* KeepEnd) {
    const auto kept = static_cast<std::size_t>(KeepEnd - Keep);
    std::size_t got = 0;
    if (InMemory) {
        got = AtEof ? 0 : std::min(Size, Unread.size());
        auto fresh = std::make_unique_for_overwrite<char[]>(1 + kept + got + Slack);
        if (kept > 0)
            std::memcpy(fresh.get() + 1, Keep, kept);
        if (got > 0)
            std::memcpy(fresh.get() + 1 + kept, Unread.data(), got);
        Unread.remove_prefix(got);
        Buffer = std::move(fresh);
        Next = Buffer.get() + 1;
    } else {
        if (!Buffer)  // a stream that was never opened
            ReadAt = (Buffer = std::make_unique_for_overwrite<char[]>(1 + Slack)).get() + 1;
        Next = ReadAt - kept;
        if (kept > 0)
            std::memmove(Next, Keep, kept);
        std::size_t wanted = Capacity(Size) - kept;
        wanted -= wanted > ReadPage ? wanted % ReadPage : 0;
        if (!AtEof && File.IsOpen())
            got = static_cast<std::size_t>(std::max<std::ptrdiff_t>(File.Read(ReadAt, wanted, ReadError), 0));
    }
    // The byte before the block and the slack after it read the same on
    // every run.
    Next[-1] = '\0';
    End = Next + kept + got;
    std::memset(End, 0, Slack);
    AtEof = AtEof || got == 0;
    return got > 0;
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
        if (Input.BlockBegin() == Input.BlockEnd() && !Input.Refill())
            return;
        const char* from = Input.BlockBegin();
        const char* const end = Input.BlockEnd();
        const char* lf = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        const char* stop = lf ? lf : end;
        while (from < stop) {
            const char* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(stop - from)));
            const char* piece = cr ? cr : stop;
            Line.append(from, piece);
            from = cr ? cr + 1 : stop;
        }
        if (lf) {
            Input.Advance(lf + 1);
            return;
        }
        Input.Advance(end);
    }
}

// ---- output ----------------------------------------------------------------

TTextOutput::TTextOutput(const TFolder& Folder, const std::string& Name) : File(Folder, Name) {
    if (!File.Failed())
        Buffer = std::make_unique_for_overwrite<char[]>(BlockSize);
}

TTextOutput TTextOutput::ToMemory(std::string& Bytes) {
    TTextOutput output;
    output.Memory = &Bytes;
    output.Buffer = std::make_unique_for_overwrite<char[]>(BlockSize);
    return output;
}

TTextOutput TTextOutput::ToStandardOutput() {
    TTextOutput output;
    output.Standard.emplace();
    output.Buffer = std::make_unique_for_overwrite<char[]>(BlockSize);
    return output;
}

void TTextOutput::Flush() {
    if (Memory != nullptr)
        Memory->append(Buffer.get(), Used);
    else if (Standard)
        return FlushStandard();
    else
        File.Write(Buffer.get(), Used);
    Flushed += Used;
    Used = 0;
}

// What comes before the hold's start goes out. What the buffer holds from
// there on stays in it while it is short and nothing waits before it, the
// usual hold of a name until its message is judged; otherwise it waits in
// the scratch file. An ordinary run then makes no scratch file at all.
void TTextOutput::FlushStandard() {
    const std::size_t free = HeldFrom <= Flushed
                                 ? 0
                                 : static_cast<std::size_t>(std::min<std::uint64_t>(HeldFrom - Flushed, Used));
    Standard->Write(Buffer.get(), free);
    std::size_t kept = Used - free;
    if (kept > BlockSize / 2 || HeldFrom < Flushed) {
        Held.Write(Buffer.get() + free, kept);
        kept = 0;
    } else {
        std::memmove(Buffer.get(), Buffer.get() + free, kept);
    }
    Flushed += Used - kept;
    Used = kept;
}

// A cut into what has left the buffer. Memory and a file give it back;
// standard output has only what waits in the scratch file to give.
void TTextOutput::CutBackWritten(std::uint64_t ToSize) {
    if (Memory != nullptr) {
        Memory->resize(Memory->size() - static_cast<std::size_t>(Flushed - ToSize));
    } else if (Standard) {
        ToSize = std::max(ToSize, std::min(HeldFrom, Flushed));
        if (HeldFrom < Flushed)
            Held.CutBack(ToSize - HeldFrom);
    } else {
        File.CutBack(ToSize);
    }
    HeldFrom = std::min(HeldFrom, ToSize);
    Flushed = ToSize;
    Used = 0;
}

// The scratch file goes out first, then what the buffer holds, which
// joins it there first: the one buffer then carries it all back, a block at
// a time.
void TTextOutput::SendHeld() {
    if (Used > 0) {
        Held.Write(Buffer.get(), Used);
        Flushed += Used;
        Used = 0;
    }
    Held.Rewind();
    for (std::uint64_t left = Held.Size(); left > 0 && !Failed();) {
        const std::size_t got = Held.Read(Buffer.get(),
                                          static_cast<std::size_t>(std::min<std::uint64_t>(left, BlockSize)));
        Standard->Write(Buffer.get(), got);
        left -= got;
    }
    Held.CutBack(0);
}

void TTextOutput::MakeRoom() {
    if (!Buffer) {
        Buffer = std::make_unique_for_overwrite<char[]>(BlockSize);
        Used = 0;
    } else if (Used > 0) {
        Flush();
    }
}

void TTextOutput::Append(const char* Bytes, std::size_t Count) {
    while (Count > 0 && !Failed()) {
        std::size_t room = std::min(Count, BlockSize - Used);
        std::memcpy(Buffer.get() + Used, Bytes, room);
        Used += room;
        Bytes += room;
        Count -= room;
        if (Used == BlockSize)
            Flush();
    }
}

bool TTextOutput::Close() {
    Release();
    if (!Failed() && Used > 0)
        Flush();
    Used = 0;
    Held.Close();
    if (Memory != nullptr || Standard)
        return !Failed();
    return File.Commit();
}

void TTextOutput::Discard() {
    Used = 0;
    HeldFrom = NotHeld;
    Held.Close();
    File.Discard();
}
