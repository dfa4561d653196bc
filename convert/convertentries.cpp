// The conversion loop: one way through the bytes of a log.
//
// The log is read into a buffer a block at a time, and each block is marked
// once, 64 bytes at a time: a bit for each LF and each "<". The same pass
// drops every CR that stands before no LF, so that a line's content is its
// bytes up to its LF, less a CR right before it. The walk goes from LF bit
// to LF bit and judges each line where it lies. The unfinished line at the
// end of a block moves to the start of the buffer, before the next block.
//
// A line longer than a block is not held: its name or its message goes to
// the output as it passes. What may yet turn out not to belong there (what
// follows the latest "(" of a name, a name that a party tag further on
// replaces, the name of what may be a player's remark) is taken back from
// the output, so memory stays the fixed buffers whatever the lines.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <vector>

#include "bytescan.h"
#include "convertfile.h"
#include "logrules.h"

namespace {

// The marks of the 64 bytes from byte At of the block on: two shifts, as
// one of 64 places would be undefined.
inline std::uint64_t Window(const std::uint64_t* Marks, std::size_t At) {
    const std::size_t word = At / MarkRun, bit = At % MarkRun;
    return (Marks[word] >> bit) | (Marks[word + 1] << 1 << (MarkRun - 1 - bit));
}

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
//   any                   the line after a header     the message, never read for tags
//   "(" or 0x81 0x69      first of a message          with ExceptPlSay: entry dropped
//   LF or end of input    first of a message          with ExceptPlSay: invalid entry
//   end of input          in a line read for a header the line is no header
//   end of input          in a message                ends it as a line break would
//   any other             anywhere                    passes unchanged

// A short name and a short message go out as this many bytes at once, the
// bytes after them overwritten by what follows; the input's slack makes
// them readable wherever they start.
constexpr std::size_t NameCopy = 32;
constexpr std::size_t MessageCopy = 64;
static_assert(NameCopy <= TTextInput::Slack && MessageCopy <= TTextInput::Slack);

using TTake = THeaderRule::TTake;

class TEntryConverter {
public:
    TEntryConverter(TTextInput& AInput, TTextOutput& AOutput, const ConversionOptions& Options)
        : Input(AInput),
          Output(AOutput),
          Rule(Options.PartySelected(), Options.PublicSelected()),
          ExceptPlSay(Options.ExceptPlSay),
          LongLine(AInput.BlockSize()),
          Lf((2 * LongLine + 2 * TTextInput::Slack) / MarkRun + 2),
          Lt(Lf.size()) {}
    void Run();

private:
    // What the line from Line on is: read for a header, or the message of
    // one; for a line longer than a block, a header being read (Long), a
    // message going out as it comes (Copy) or a remark passed over (Skip).
    enum class TMode { Seek, Message, Long, Copy, Skip };
    enum class TVerdict { Keep, Drop, Unknown };

    void Mark();
    void Walk();
    void LineEnds(const char* To);
    const char* Seek(const char* From, const char* Limit, const char* To, TTake& Take, bool& PublicTake) const;
    TVerdict Judge(const char* To, bool Whole);
    void Entry(const char* To);
    void PutName(bool Held);
    void TakeBack();
    const char* ReadLong(const char* To, bool Whole);
    const char* Carry();

    TTextInput& Input;
    TTextOutput& Output;
    const THeaderRule Rule;
    const bool ExceptPlSay;
    const std::size_t LongLine;  // the longest line judged where it lies
    // The block's content is [Begin, End); a CR at its very end waits, up
    // to Tail, for the byte after it.
    char* Begin = nullptr;
    char* End = nullptr;
    char* Tail = nullptr;
    // Where the LFs and "<" stand in the block, 64 bytes to a word.
    std::vector<std::uint64_t> Lf;
    std::vector<std::uint64_t> Lt;
    const char* Line = nullptr;
    TMode Mode = TMode::Seek;
    // The header of the message, and the name in it; or NameOut once they
    // went out, from EntryMark on.
    const char* HeaderStart = nullptr;
    const char* NameFrom = nullptr;
    const char* NameTo = nullptr;
    bool NameOut = false;
    std::uint64_t EntryMark = 0;
    // A long header: the tag taken; the bytes before Scanned read for tags
    // and their name field written, after FieldSkip bytes more; its latest
    // "(" written at ParenMark.
    TTake Taken = TTake::No;
    bool PublicTaken = false;
    const char* Scanned = nullptr;
    std::size_t FieldSkip = 0;
    bool Paren = false;
    std::uint64_t ParenMark = 0;
    std::int64_t Count = 1;  // the number the next output line takes
};

void TEntryConverter::Run() {
    for (;;) {
        const char* const keep = Carry();
        const bool more = Input.Refill(keep, Tail);
        char* const begin = Input.BlockBegin();
        const auto move = [&](const char*& At) { At = begin + (At - keep); };
        move(Line);
        if (Mode == TMode::Message && !NameOut) {
            move(HeaderStart);
            move(NameFrom);
            move(NameTo);
        }
        if (Mode == TMode::Long)
            move(Scanned);
        Begin = begin;
        Tail = End = begin + (Input.BlockEnd() - begin);
        if (!more)
            break;
        Mark();
        Walk();
        // After a failed write nothing more can reach the output.
        if (Output.Failed())
            return;
    }
    if (Input.Failed())
        throw TReadFailure{Input.Error()};
    // The last line, ended by the end of the input, its CR with it.
    if (End != Line && End[-1] == DroppedByte)
        --End;
    if (Mode == TMode::Message || Mode == TMode::Copy)
        LineEnds(End);
    else if (Mode == TMode::Long && Taken != TTake::No)
        TakeBack();
}

// Marks the block. A CR that stands before no LF is rare: where one turns
// up, the rest of the block is gone through a byte at a time once.
void TEntryConverter::Mark() {
    End -= End != Begin && End[-1] == DroppedByte;
    for (char* at = Begin; at < End; at += MarkRun) {
        const auto [lf, cr, lt] = MarksOf<LineBreak, DroppedByte, TagOpen>(at);
        const auto size = static_cast<std::size_t>(End - at);
        const std::uint64_t in = size < MarkRun ? (std::uint64_t{1} << size) - 1 : ~std::uint64_t{0};
        if ((cr & ~((lf >> 1) | (std::uint64_t{at[MarkRun] == LineBreak} << (MarkRun - 1))) & in) != 0) {
            char* to = at;
            for (const char* from = at; from != Tail; ++from)
                if (*from != DroppedByte || from + 1 == Tail || from[1] == LineBreak)
                    *to++ = *from;
            Tail = End = to;
            End -= End != Begin && End[-1] == DroppedByte;
            at -= MarkRun;
            continue;
        }
        const auto word = static_cast<std::size_t>(at - Begin) / MarkRun;
        Lf[word] = lf & in;
        Lt[word] = lt & in;
    }
    // Two words of none past the end, for the windows that reach there.
    const auto words = (static_cast<std::size_t>(End - Begin) + MarkRun - 1) / MarkRun;
    Lf[words] = Lt[words] = Lf[words + 1] = Lt[words + 1] = 0;
}

// Every line that ends in the block, from Line on. What the loop reads
// most is held in locals: every byte written to the output could, for all
// the compiler knows, have changed a member.
void TEntryConverter::Walk() {
    const char* const begin = Begin;
    const char* const end = End;
    const std::uint64_t* const lfs = Lf.data();
    const char* line = Line;
    TMode mode = Mode;
    for (;;) {
        // Nearly every line ends within 64 bytes: one window of marks finds
        // its LF, and the branch that looks further is foreseen.
        const auto at = static_cast<std::size_t>(line - begin);
        const std::uint64_t ends = Window(lfs, at);
        const char* lf = line + std::countr_zero(ends);
        if (ends == 0) {
            std::size_t word = at / MarkRun + 1;
            while (begin + word * MarkRun < end && lfs[word] == 0)
                ++word;
            if (begin + word * MarkRun >= end)
                break;
            lf = begin + word * MarkRun + std::countr_zero(lfs[word]);
        }
        const char* const to = lf != line && lf[-1] == DroppedByte ? lf - 1 : lf;
        if (mode == TMode::Seek) {
            bool publicTaken = false;
            TTake taken = TTake::No;
            if (const char* const tag = Seek(line, to, to, taken, publicTaken)) {
                HeaderStart = line;
                NameFrom = std::min(tag + NameFieldOffset, to);
                // A short name's "(" from the 64 bytes before the line's end
                // at one look, without a loop to foresee.
                const auto field = static_cast<std::size_t>(to - NameFrom);
                const std::uint64_t parens = field < MarkRun && to - begin >= std::ptrdiff_t(MarkRun)
                                                 ? std::get<0>(MarksOf<NameEnd>(to - MarkRun)) >> (MarkRun - field)
                                                 : 0;
                NameTo = parens != 0 ? NameFrom + (std::bit_width(parens) - 1) : NameEndIn(NameFrom, to);
                mode = TMode::Message;
                // Its message, most often whole within the next 64 bytes,
                // at once: which kind of line comes next is then no guess.
                const std::uint64_t next = Window(lfs, static_cast<std::size_t>(lf + 1 - begin));
                if (next != 0) {
                    Line = lf + 1;
                    lf = Line + std::countr_zero(next);
                    Entry(lf != Line && lf[-1] == DroppedByte ? lf - 1 : lf);
                    mode = TMode::Seek;
                }
            }
        } else if (mode == TMode::Message) {
            Line = line;
            Entry(to);
            mode = TMode::Seek;
        } else {
            Line = line;
            Mode = mode;
            LineEnds(to);
            mode = Mode;
        }
        line = lf + 1;
    }
    Line = line;
    Mode = mode;
}

// The line from Line on has ended at To, its content's end.
void TEntryConverter::LineEnds(const char* To) {
    if (Mode == TMode::Message) {
        Entry(To);
        return;
    }
    if (Mode == TMode::Long) {
        ReadLong(To, true);
        return;
    }
    if (Mode == TMode::Copy) {
        Output.WriteVerbatim(Line, static_cast<std::size_t>(To - Line));
        Output.WriteVerbatim(OutputLineBreak);
        ++Count;
        NameOut = false;
    }
    Mode = TMode::Seek;
}

// Offers the tags in [From, Limit) of a line whose content ends at To, in
// their order, until one is taken for good; the last one taken, or null.
inline const char* TEntryConverter::Seek(const char* From, const char* Limit, const char* To, TTake& Take,
                                         bool& PublicTake) const {
    const char* tag = nullptr;
    for (; From < Limit && Take != TTake::ForGood; From += MarkRun) {
        std::uint64_t tags = Window(Lt.data(), static_cast<std::size_t>(From - Begin));
        if (static_cast<std::size_t>(Limit - From) < MarkRun)
            tags &= (std::uint64_t{1} << (Limit - From)) - 1;
        for (; tags != 0 && Take != TTake::ForGood; tags &= tags - 1) {
            const char* const candidate = From + std::countr_zero(tags);
            const TTake take = Rule.Take(TagAt(candidate, To), PublicTake);
            if (take != TTake::No) {
                tag = candidate;
                Take = take;
                PublicTake = PublicTake || take == TTake::ForNow;
            }
        }
    }
    return tag;
}

// Whether the entry whose message runs from Line to To (all of it when
// Whole) is kept, dropped as a player's remark, or not known yet. An empty
// message is an invalid entry where remarks are dropped.
inline TEntryConverter::TVerdict TEntryConverter::Judge(const char* To, bool Whole) {
    const auto size = static_cast<std::size_t>(To - Line);
    if (!ExceptPlSay)
        return TVerdict::Keep;
    if (size == 0 && Whole) {
        if (NameOut)
            TakeBack();
        throw TInvalidEntry{Count};
    }
    const auto first = static_cast<unsigned char>(size > 0 ? Line[0] : 0);
    if (!Whole && (size == 0 || (size == 1 && first == FullWidthParenLead)))
        return TVerdict::Unknown;
    const auto second = static_cast<unsigned char>(size > 1 ? Line[1] : LineBreak);
    return IsPlayerRemark(first, second) ? TVerdict::Drop : TVerdict::Keep;
}

// A whole message: its entry goes out, in one piece where it is short.
inline void TEntryConverter::Entry(const char* To) {
    Mode = TMode::Seek;
    if (Judge(To, true) == TVerdict::Drop) {
        if (NameOut)
            TakeBack();
        return;
    }
    ++Count;
    const auto message = static_cast<std::size_t>(To - Line);
    const auto name = static_cast<std::size_t>(NameTo - NameFrom);
    if (!NameOut && name <= NameCopy && message <= MessageCopy) {
        char* out = Output.Free(NameCopy + MessageCopy + 3).data();
        std::memcpy(out, NameFrom, NameCopy);
        out += name;
        *out++ = NameSeparator;
        std::memcpy(out, Line, MessageCopy);
        out += message;
        std::memcpy(out, OutputLineBreak.data(), OutputLineBreak.size());
        Output.Filled(out + OutputLineBreak.size());
        return;
    }
    PutName(false);
    Output.WriteVerbatim(Line, message);
    Output.WriteVerbatim(OutputLineBreak);
    NameOut = false;
}

// Writes the name and ":" unless they are out, taking them back for now
// where Held, or ends their hold where not.
void TEntryConverter::PutName(bool Held) {
    if (!NameOut) {
        EntryMark = Output.Size();
        if (Held)
            Output.Hold();
        Output.WriteVerbatim(NameFrom, static_cast<std::size_t>(NameTo - NameFrom));
        Output.WriteVerbatim(&NameSeparator, 1);
        NameOut = true;
    } else if (!Held) {
        Output.Release();
    }
}

// Takes the entry begun at EntryMark back from the output.
void TEntryConverter::TakeBack() {
    Output.CutBack(EntryMark);
    Output.Release();
    NameOut = false;
}

// Reads the long header from Line to To, where it ends if Whole; returns
// how far it was read, the rest to be read again with the bytes after it.
const char* TEntryConverter::ReadLong(const char* To, bool Whole) {
    const char* const limit = Whole ? To : std::max(Scanned, To - (TagWindow - 1));
    const bool wasTaken = Taken != TTake::No;
    if (const char* const tag = Seek(Scanned, limit, To, Taken, PublicTaken)) {
        // A party tag after a public one: the name written so far goes.
        if (wasTaken) {
            Output.CutBack(EntryMark);
        } else {
            EntryMark = Output.Size();
            Output.Hold();
        }
        Paren = false;
        Scanned = tag;
        FieldSkip = NameFieldOffset;
    }
    if (Taken != TTake::No) {
        const char* const from = Scanned + std::min(FieldSkip, static_cast<std::size_t>(limit - Scanned));
        FieldSkip -= static_cast<std::size_t>(from - Scanned);
        const char* const paren = NameEndIn(from, limit);
        Output.WriteVerbatim(from, static_cast<std::size_t>(paren - from));
        if (paren != limit) {
            Paren = true;
            ParenMark = Output.Size();
            Output.WriteVerbatim(paren, static_cast<std::size_t>(limit - paren));
        }
    }
    Scanned = limit;
    if (Whole) {
        Mode = Taken == TTake::No ? TMode::Seek : TMode::Message;
        if (Taken != TTake::No && Paren)
            Output.CutBack(ParenMark);
        if (Taken != TTake::No)
            Output.WriteVerbatim(&NameSeparator, 1);
        NameOut = Taken != TTake::No;
    }
    return limit;
}

// What of the block to keep for the next: the unfinished line, and while
// its message is still to be judged, its header. What is longer than a
// block goes its own way, and only what that still needs is kept.
const char* TEntryConverter::Carry() {
    switch (Mode) {
    case TMode::Seek:
        if (static_cast<std::size_t>(End - Line) <= LongLine)
            return Line;
        Mode = TMode::Long;
        Taken = TTake::No;
        PublicTaken = false;
        Scanned = Line;
        [[fallthrough]];
    case TMode::Long:
        return Line = ReadLong(End, false);
    case TMode::Message:
        switch (Judge(End, false)) {
        case TVerdict::Unknown:
            if (!NameOut && static_cast<std::size_t>(End - HeaderStart) <= LongLine)
                return HeaderStart;
            PutName(true);
            return Line;
        case TVerdict::Drop:
            if (NameOut)
                TakeBack();
            Mode = TMode::Skip;
            return Line = End;
        case TVerdict::Keep:
            PutName(false);
            Mode = TMode::Copy;
            break;
        }
        [[fallthrough]];
    case TMode::Copy:
        Output.WriteVerbatim(Line, static_cast<std::size_t>(End - Line));
        [[fallthrough]];
    case TMode::Skip:
        break;
    }
    return Line = End;
}

}  // namespace

void ConvertEntries(TTextInput& Input, TTextOutput& Output, const ConversionOptions& Options) {
    TEntryConverter(Input, Output, Options).Run();
}
