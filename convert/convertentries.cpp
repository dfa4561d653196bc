// The conversion loop: one pass over the bytes of the log, block by block.
//
// A line that is no header of a selected channel is passed over where it
// lies in the input block, never copied. A message goes from the input block
// to the output buffer, its CRs left out on the way. Only a header is held,
// from its first selected tag on, and only when it does not lie whole in
// one block or holds a CR before its end: memory stays the fixed buffers
// plus the longest such header, however long the messages and other lines.
//
// Most lines are shorter than MarkSpan bytes and lie whole in the block with
// no CR but the one before their LF; they take the fast way. The block is
// marked a part at a time, a bit for each line end (LF or CR) and each "<",
// MarkSpan bytes at a time without a branch; a line's end and its tags are
// then read off one window of marks, and a short message goes out with its
// name in one piece. Every other line (one that runs past the end of the
// block, holds a CR within, or is long) takes the streamed way, which
// carries what it has seen of the line across blocks and reads its bytes as
// if every CR were gone. The two ways find bytes differently but judge them
// by the same rules, those of logrules.h.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "bytescan.h"
#include "convertfile.h"
#include "logrules.h"

namespace {

// Bytes covered by one word of marks, a bit each: the fast way's window.
constexpr auto MarkSpan = static_cast<std::size_t>(MarkRun);
// Words of marks made at once: 8 KiB of the block, whose bytes are then
// still in the first-level cache as its lines are read off the marks.
constexpr std::size_t MarkedWords = 128;
// Copy widths: a short piece of a message, and a short name, go as this
// many bytes at once, the bytes after them overwritten by what follows.
constexpr std::size_t ShortCopy = 32;
constexpr std::size_t NameCopy = 16;
// The longest name the fast way writes in one piece with its message;
// bounds what it asks of the output buffer.
constexpr std::size_t FastNameLimit = 256;

// The bytes of a line from a "<" on, CRs left out, gathered by the streamed
// way until they are enough to tell whether a tag begins there.
class TTagWindow {
public:
    bool Empty() const { return Size == 0; }
    bool Full() const { return Size == Bytes.size(); }
    void Push(char Byte) { Bytes[Size++] = Byte; }
    std::string_view View() const { return {Bytes.data(), Size}; }
    // Drops the "<" at the start and whatever follows up to the next one,
    // where the next tag may begin.
    void PassFirst() {
        const char* const next = FindFirstOfPlain<TagOpen>(Bytes.data() + 1, Bytes.data() + Size);
        Size = static_cast<std::size_t>(Bytes.data() + Size - next);
        std::memmove(Bytes.data(), next, Size);
    }
    void Clear() { Size = 0; }

private:
    std::array<char, TagWindow> Bytes{};
    std::size_t Size = 0;
};

class TEntryConverter {
public:
    TEntryConverter(TTextInput& AInput, TTextOutput& AOutput, const ConversionOptions& Options)
        : Input(AInput),
          Output(AOutput),
          Header(Options.PartySelected(), Options.PublicSelected()),
          ExceptPlSay(Options.ExceptPlSay),
          BlockStart(AInput.BlockBegin()),
          Next(AInput.BlockBegin()),
          End(AInput.BlockEnd()) {}
    ~TEntryConverter() { Input.Advance(Next); }
    TEntryConverter(const TEntryConverter&) = delete;
    TEntryConverter& operator=(const TEntryConverter&) = delete;

    void Run();

private:
    enum class TLine { Header, Other, Ended };

    // The line ends (LF or CR) and the "<" among the MarkSpan bytes from a
    // place in the block, a bit per byte; none past the block's end.
    struct TMarks {
        std::uint64_t Ends;
        std::uint64_t Tags;
    };
    TMarks MarksAt(const char* From);
    void MarkFrom(const char* From);
    void CopyOut(const char* From, const char* To);
    bool NextHeader();
    TLine StreamedLine();
    bool ShortMessage();
    void Message();
    int PeekContentByte();
    void CopyRestOfLine();
    void SkipRestOfLine();
    char* PutName(char* Out);
    void BeginEntry();
    bool Refill();

    TTextInput& Input;
    TTextOutput& Output;
    const THeaderRule Header;
    const bool ExceptPlSay;
    // The input's current block, and its unread bytes from Next on.
    const char* BlockStart;
    const char* Next;
    const char* End;
    // Where the line ends and the "<" stand among the MarkedBytes bytes
    // of the block from MarksBase on, a bit per byte, MarkSpan to a word;
    // the word after the last is zero.
    const char* MarksBase = BlockStart;
    std::size_t MarkedBytes = 0;
    std::array<std::uint64_t, MarkedWords + 1> EndMarks{};
    std::array<std::uint64_t, MarkedWords + 1> TagMarks{};
    // The name of the entry being converted: in the input block while
    // NameInBlock, otherwise in Held.
    std::string_view Name;
    bool NameInBlock = false;
    // A header taken the streamed way, from its tag on.
    std::string Held;
    // The number the next output line takes; a 64-bit count cannot wrap on
    // any log.
    std::int64_t Line = 1;
};

// What each byte of the log comes to:
//
//   byte(s)               where                       what happens
//   CR                    anywhere                    dropped, as if never there
//   LF                    anywhere                    ends the line; out as CR LF
//   "<Party>"             a line read for a header    the first one makes it a header
//                                                     where party is selected
//   "<Public>"            a line read for a header    the first one makes it a header
//                                                     where public is selected and
//                                                     no party tag counts
//   9th after the "<"     a header                    begins the name field (empty
//                                                     where the line ends first)
//   last "("              the name field              ends the name
//   any                   the line after a header     the message, taken whole,
//                                                     never read for tags
//   "(" or 0x81 0x69      first of a message          with ExceptPlSay: entry dropped
//   LF or end of input    first of a message          with ExceptPlSay: invalid entry
//   end of input          in a line read for a header the line is no header
//   end of input          in a message                ends it as a line break would
//   any other             anywhere                    passes unchanged
void TEntryConverter::Run() {
    // After a failed write nothing more can reach the output: reading on
    // would only delay the report.
    while (!Output.Failed()) {
        if (!NextHeader())
            return;
        if (!ShortMessage())
            Message();
    }
}

// The fast way for the usual message: shorter than MarkSpan bytes, in the
// block with its line break, no CR but the one before its LF, after a
// header in the block. The entry goes to the output in one piece, name,
// ":", message and CR LF, each copied as whole vectors. False, with nothing
// read or written, for any other message.
bool TEntryConverter::ShortMessage() {
    const char* const message = Next;
    if (!NameInBlock || Name.size() > FastNameLimit)
        return false;
    const std::uint64_t ends = MarksAt(message).Ends;
    if (ends == 0)
        return false;
    const auto size = static_cast<std::size_t>(std::countr_zero(ends));
    const char* const lf = LineBreakAt(message + size, End);
    if (lf == nullptr)
        return false;
    if (ExceptPlSay) {
        // The streamed way reports the empty message.
        if (size == 0)
            return false;
        if (IsPlayerRemark(static_cast<unsigned char>(message[0]),
                           size > 1 ? static_cast<unsigned char>(message[1]) : LineBreak)) {
            Next = lf + 1;
            NameInBlock = false;
            return true;
        }
    }
    // Room for the longest copies below: the name and its copy width, ":",
    // the message as MarkSpan bytes, CR LF.
    const std::span<char> room = Output.Free(Name.size() + NameCopy + sizeof NameSeparator + MarkSpan +
                                             OutputLineBreak.size());
    char* out = PutName(room.data());
    if (static_cast<std::size_t>(End - message) >= MarkSpan)
        std::memcpy(out, message, MarkSpan);
    else
        std::memcpy(out, message, size);
    out += size;
    std::memcpy(out, OutputLineBreak.data(), OutputLineBreak.size());
    Output.Filled(out + OutputLineBreak.size());
    ++Line;
    Next = lf + 1;
    return true;
}

// Takes the next block. A name that lies in the old one is copied first:
// it is written only once its message has decided to keep it.
bool TEntryConverter::Refill() {
    if (NameInBlock) {
        Held.assign(Name);
        Name = Held;
        NameInBlock = false;
    }
    Input.Advance(End);
    if (!Input.Refill()) {
        Next = End = Input.BlockEnd();
        // A failed read is not the end of the log.
        if (Input.Failed())
            throw TReadFailure{Input.Error()};
        return false;
    }
    BlockStart = Next = Input.BlockBegin();
    End = Input.BlockEnd();
    MarksBase = BlockStart;
    MarkedBytes = 0;
    return true;
}

// Marks up to MarkedWords words of the block from From on. Each byte of the
// block is looked at about once, MarkSpan at a time without a branch; lines
// are then found by a shift and a bit search, mostly within one word.
void TEntryConverter::MarkFrom(const char* From) {
    MarksBase = From;
    MarkedBytes = std::min(static_cast<std::size_t>(End - From), MarkedWords * MarkSpan);
    std::size_t word = 0;
    std::size_t at = 0;
    for (; MarkedBytes - at >= MarkSpan; at += MarkSpan, ++word) {
        const std::uint64_t ends = MarksInWhole64<LineBreak, DroppedByte>(From + at);
        const std::uint64_t tags = MarksInWhole64<TagOpen>(From + at);
        EndMarks[word] = ends;
        TagMarks[word] = tags;
    }
    if (at != MarkedBytes) {
        EndMarks[word] = MarksIn64<LineBreak, DroppedByte>(From + at, From + MarkedBytes);
        TagMarks[word] = MarksIn64<TagOpen>(From + at, From + MarkedBytes);
        ++word;
    }
    EndMarks[word] = TagMarks[word] = 0;
}

inline TEntryConverter::TMarks TEntryConverter::MarksAt(const char* From) {
    if (From == End)
        return {0, 0};
    auto offset = static_cast<std::size_t>(From - MarksBase);
    // Marked anew where the window runs past the marked bytes and on in the
    // block.
    if (offset + MarkSpan > MarkedBytes && MarksBase + MarkedBytes != End) {
        MarkFrom(From);
        offset = 0;
    }
    const std::size_t word = offset / MarkSpan;
    const unsigned bit = offset % MarkSpan;
    // The bits of this word from bit on, then those of the next word; two
    // shifts, as one of MarkSpan places would be undefined when bit is 0.
    return {(EndMarks[word] >> bit) | (EndMarks[word + 1] << 1 << (MarkSpan - 1 - bit)),
            (TagMarks[word] >> bit) | (TagMarks[word + 1] << 1 << (MarkSpan - 1 - bit))};
}

// Writes the bytes of [From, To), which lie in the block.
inline void TEntryConverter::CopyOut(const char* From, const char* To) {
    const auto size = static_cast<std::size_t>(To - From);
    if (size <= ShortCopy && static_cast<std::size_t>(End - From) >= ShortCopy) {
        const std::span<char> room = Output.Free(ShortCopy);
        std::memcpy(room.data(), From, ShortCopy);
        Output.Filled(room.data() + size);
    } else {
        Output.WriteVerbatim(From, size);
    }
}

// Reads lines up to and including the next header of a selected channel,
// and sets Name. False when the input ends first.
bool TEntryConverter::NextHeader() {
    NameInBlock = false;
    for (;;) {
        const char* p = Next;
        // The fast way, line after line within the block, for lines shorter
        // than MarkSpan bytes with no CR but the one before their LF.
        while (p != End) {
            const char* const line = p;
            const TMarks marks = MarksAt(line);
            if (marks.Ends == 0)
                break;
            const int endAt = std::countr_zero(marks.Ends);
            const char* const contentEnd = line + endAt;
            const char* const lf = LineBreakAt(contentEnd, End);
            if (lf == nullptr)
                break;
            p = lf + 1;
            // A tag holds no line end, so one that starts before the line's
            // end lies in the line.
            const char* tag = nullptr;
            const char* publicTag = nullptr;
            for (std::uint64_t at = marks.Tags & ((std::uint64_t{1} << endAt) - 1); at != 0; at &= at - 1) {
                const char* const candidate = line + std::countr_zero(at);
                const auto take = Header.Take(TagAt({candidate, static_cast<std::size_t>(contentEnd - candidate)}),
                                              publicTag != nullptr);
                if (take == THeaderRule::TTake::ForGood) {
                    tag = candidate;
                    break;
                }
                if (take == THeaderRule::TTake::ForNow)
                    publicTag = candidate;
            }
            if (tag == nullptr)
                tag = publicTag;
            if (tag != nullptr) {
                Name = NameIn(NameField({tag, static_cast<std::size_t>(contentEnd - tag)}), BlockStart);
                NameInBlock = true;
                Next = p;
                return true;
            }
        }
        // The line that stopped the fast way, if any, is read the streamed
        // way: a long one, one that runs past the block, one with a CR within.
        Next = p;
        if (p == End) {
            if (!Refill())
                return false;
            continue;
        }
        switch (StreamedLine()) {
        case TLine::Header:
            return true;
        case TLine::Ended:
            return false;
        case TLine::Other:
            break;
        }
    }
}

// Reads one line from Next, across as many blocks as it takes, and tells
// whether it was a header of a selected channel (Name is then set, in
// Held). Runs of bytes that cannot start a tag are passed over or, once a
// tag is taken, appended to Held whole; from a "<" on the bytes, CRs left
// out, gather in a window until it tells whether a tag begins there, so
// that a tag split by a CR or by the end of a block is still found. A line
// that the input ends before its LF is no header.
TEntryConverter::TLine TEntryConverter::StreamedLine() {
    Held.clear();
    bool taken = false;
    bool publicTaken = false;
    bool seeking = Header.Seeking(publicTaken);
    TTagWindow window;
    // Judges the tag, if any, that the window begins with, and passes it.
    const auto judge = [&] {
        const THeaderRule::TTake take = Header.Take(TagAt(window.View()), publicTaken);
        if (take != THeaderRule::TTake::No) {
            Held.assign(window.View());
            taken = true;
            publicTaken = publicTaken || take == THeaderRule::TTake::ForNow;
            seeking = take == THeaderRule::TTake::ForNow && Header.Seeking(publicTaken);
        }
        if (seeking)
            window.PassFirst();
        else
            window.Clear();
    };
    for (;;) {
        const char* p = Next;
        while (p != End) {
            if (window.Empty()) {
                const char* const stop = seeking ? FindFirstOf<TagOpen, DroppedByte, LineBreak>(p, End)
                                                 : FindFirstOf<DroppedByte, LineBreak>(p, End);
                if (taken)
                    Held.append(p, stop);
                p = stop;
                if (p == End)
                    break;
            }
            const char c = *p++;
            if (c == LineBreak) {
                // What the window holds runs to the line's end.
                while (!window.Empty())
                    judge();
                Next = p;
                if (!taken)
                    return TLine::Other;
                Name = NameIn(NameField(Held), Held.data());
                return TLine::Header;
            }
            if (c == DroppedByte)
                continue;
            if (taken)
                Held.push_back(c);
            window.Push(c);
            if (window.Full())
                judge();
        }
        Next = End;
        if (!Refill())
            return TLine::Ended;
    }
}

// The first byte of the line's content from Next on, CRs passed over and
// consumed, the byte itself not; LF for an empty rest of line, NoByte at the
// end of the input.
int TEntryConverter::PeekContentByte() {
    for (;;) {
        while (Next != End && *Next == DroppedByte)
            ++Next;
        if (Next != End)
            return static_cast<unsigned char>(*Next);
        if (!Refill())
            return NoByte;
    }
}

// Copies the name and ":" to Out, which has room for the name, NameCopy
// bytes more and ":"; returns where they end. A short name in the block is
// copied as NameCopy bytes at once, the bytes after it overwritten by what
// follows.
inline char* TEntryConverter::PutName(char* Out) {
    if (NameInBlock && Name.size() <= NameCopy && static_cast<std::size_t>(End - Name.data()) >= NameCopy)
        std::memcpy(Out, Name.data(), NameCopy);
    else
        std::memcpy(Out, Name.data(), Name.size());
    Out += Name.size();
    *Out++ = NameSeparator;
    NameInBlock = false;
    return Out;
}

// Writes the name and ":".
void TEntryConverter::BeginEntry() {
    if (Name.size() <= FastNameLimit) {
        const std::span<char> room = Output.Free(Name.size() + NameCopy + sizeof NameSeparator);
        Output.Filled(PutName(room.data()));
    } else {
        Output.WriteVerbatim(Name);
        Output.WriteVerbatim(&NameSeparator, 1);
        NameInBlock = false;
    }
}

// The line after a header is its message, whatever it holds; at the end of
// the input it is empty or the unterminated last line.
void TEntryConverter::Message() {
    if (ExceptPlSay) {
        // The first byte or two decide, before anything is written.
        const int first = PeekContentByte();
        if (first == NoByte || first == LineBreak)
            throw TInvalidEntry{Line};
        ++Next;
        if (IsPlayerRemark(static_cast<unsigned char>(first), PeekContentByte())) {
            SkipRestOfLine();
            return;
        }
        BeginEntry();
        const char firstByte = static_cast<char>(first);
        Output.WriteVerbatim(&firstByte, 1);
    } else {
        BeginEntry();
    }
    CopyRestOfLine();
    ++Line;
}

// Copies the message from Next to the end of its line, CRs left out, and
// ends the output line.
void TEntryConverter::CopyRestOfLine() {
    for (;;) {
        const char* p = Next;
        while (p != End) {
            const std::uint64_t ends = MarksAt(p).Ends;
            if (ends == 0) {
                // No line end in the window.
                const char* const to = static_cast<std::size_t>(End - p) > MarkSpan ? p + MarkSpan : End;
                CopyOut(p, to);
                p = to;
                continue;
            }
            const char* const hit = p + std::countr_zero(ends);
            CopyOut(p, hit);
            if (const char* const lf = LineBreakAt(hit, End)) {
                Output.WriteVerbatim(OutputLineBreak);
                Next = lf + 1;
                return;
            }
            // A CR within the line, or at the block's end: dropped.
            p = hit + 1;
        }
        Next = End;
        if (!Refill()) {
            Output.WriteVerbatim(OutputLineBreak);
            return;
        }
    }
}

void TEntryConverter::SkipRestOfLine() {
    for (;;) {
        const char* const lf = FindFirstOf<LineBreak>(Next, End);
        if (lf != End) {
            Next = lf + 1;
            return;
        }
        Next = End;
        if (!Refill())
            return;
    }
}

}  // namespace

void ConvertEntries(TTextInput& Input, TTextOutput& Output, const ConversionOptions& Options) {
    TEntryConverter(Input, Output, Options).Run();
}
