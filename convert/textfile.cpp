#include "textfile.h"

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

}  // namespace

// ---- input -----------------------------------------------------------------

TTextInput::TTextInput(const std::string& Path) : TTextInput(FromFile(TInputFile(Path))) {}

TTextInput TTextInput::FromFile(TInputFile AFile) {
    TTextInput input;
    input.Open = AFile.IsOpen();
    input.File = std::move(AFile);
    if (input.Open)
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

void TTextInput::Close() {
    File.Close();
    Open = false;
}

bool TTextInput::Refill() {
    if (AtEof || !File.IsOpen()) {
        AtEof = true;
        return false;
    }
    std::ptrdiff_t got = File.Read(Buffer.get(), InputBlock, ReadError);
    if (got <= 0) {
        AtEof = true;
        return false;
    }
    Next = Buffer.get();
    End = Next + got;
    return true;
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

TTextOutput::TTextOutput(const std::string& Path) : File(Path) {
    if (!File.Failed())
        Buffer = std::make_unique_for_overwrite<char[]>(OutputBlock);
}

TTextOutput::TTextOutput(const TFolder& Folder, const std::string& Name) : File(Folder, Name) {
    if (!File.Failed())
        Buffer = std::make_unique_for_overwrite<char[]>(OutputBlock);
}

TTextOutput TTextOutput::ToMemory(std::string& Bytes) {
    TTextOutput output;
    output.Memory = &Bytes;
    output.Buffer = std::make_unique_for_overwrite<char[]>(OutputBlock);
    return output;
}

void TTextOutput::Flush() {
    if (Memory != nullptr)
        Memory->append(Buffer.get(), Used);
    else
        File.Write(Buffer.get(), Used);
    Used = 0;
}

void TTextOutput::Append(const char* Bytes, std::size_t Count) {
    while (Count > 0 && !Failed()) {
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
    while (!Bytes.empty() && !Failed()) {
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
    if (!Failed() && Used > 0)
        Flush();
    Used = 0;
    if (Memory != nullptr)
        return true;
    return File.Commit();
}

void TTextOutput::Discard() {
    Used = 0;
    File.Discard();
}
