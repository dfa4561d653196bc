// The conversion loop: one way through the bytes of a log. Each block read
// is marked once, a bit for each LF and "<", and in the same pass loses every
// CR that stands before no LF; each line is then judged where it lies. A line
// longer than a block is never held: what of it belongs in the output goes
// there as it passes, and what turns out not to (what follows a name's latest
// "(", a name that a later party tag replaces, a player's remark) is taken
// back from the output.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "bytescan.h"
#include "convertfile.h"
#include "logrules.h"

namespace {

// What each byte of the log comes to:
//
//   byte(s)             where                        what happens
//   CR                  anywhere                     dropped, as if never there
//   LF                  anywhere                     ends the line; out as CR LF
//   "<Party>"           a line read for a header     the first makes it a header where party is selected
//   "<Public>"          a line read for a header     the first makes it a header where public is
//                                                    selected and no party tag counts
//   9th after the "<"   a header                     begins the name field (empty where the line ends)
//   last "("            the name field               ends the name
//   any                 the line after a header      the message, never read for tags
//   "(" or 0x81 0x69    first of a message           with ExceptPlSay: entry dropped
//   LF or end of input  first of a message           with ExceptPlSay: invalid entry
//   end of input        in a line read for a header  the line is no header
//   end of input        in a message                 ends it as a line break would
//   any other           anywhere                     passes unchanged

// Copied whole, what follows overwriting the rest; the input's slack makes
// them readable.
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
          Lf(MarkWords(LongLine)),
          Lt(MarkWords(LongLine)) {}

    void Run() {
        for (bool more = true; more;) {
            Carry();
            more = Input.Refill(Line, Tail);
            Line = Begin = Input.BlockBegin();
            Tail = End = Begin + (Input.BlockEnd() - Begin);
            End -= End[-1] == DroppedByte;  // it waits for what follows it
            if (more)
                Walk();
            if (Output.Failed())  // nothing more can reach it: the report waits
                return;
        }
        if (Input.Failed()) {
            // What is still held belongs to an entry that will never be
            // whole: standard output would otherwise send it on at Close.
            // A message going out was released, and may be out already.
            if (Mode != TMode::Copy)
                Output.TakeBack();
            throw TReadFailure{Input.Error()};
        }
        if (Mode == TMode::Long)
            Output.TakeBack();  // a long line that the input ends is no header
        else
            LineEnds(End);
    }

private:
    // The line from Line on: read for a header, or its message; past a
    // block's end, a header (Long), a message going out (Copy), a remark.
    enum class TMode { Seek, Message, Long, Copy, Skip };

    // Words of marks for a block of the input, and the two of none after
    // it. Every word that is read is written first: none is cleared.
    static std::unique_ptr<std::uint64_t[]> MarkWords(std::size_t BlockSize) {
        return std::make_unique_for_overwrite<std::uint64_t[]>((2 * BlockSize + 2 * TTextInput::Slack) / MarkRun + 2);
    }
    // The marks of the WindowRun bytes from From on: one load from the
    // words, read as the bytes they are in memory, and a shift.
    static constexpr std::size_t WindowRun = MarkRun - 8;
    static_assert(std::endian::native == std::endian::little, "bit i of a word is bit i % 8 of its byte i / 8");
    static std::uint64_t Window(const std::unique_ptr<std::uint64_t[]>& Marks, std::size_t From) {
        std::uint64_t bits;
        std::memcpy(&bits, reinterpret_cast<const char*>(Marks.get()) + From / 8, sizeof bits);
        return (bits >> From % 8) & ((std::uint64_t{1} << WindowRun) - 1);
    }

    // Marks the block. A CR before no LF is rare: where one turns up, the
    // rest of the block is gone through a byte at a time, once.
    void Mark() {
        for (char* at = Begin; at < End; at += MarkRun) {
            const auto [lf, cr, lt] = MarksOf<LineBreak, DroppedByte, TagOpen>(at);
            // Past the end, zeros, or a CR that waits: no mark but its own.
            // The last bit and the end are looked at only for a lone CR.
            const auto in = [&] {
                return at + MarkRun <= End ? ~std::uint64_t{0} : (std::uint64_t{1} << (End - at)) - 1;
            };
            if ((cr & ~(lf >> 1)) != 0 &&
                (cr & ~((lf >> 1) | (std::uint64_t{at[MarkRun] == LineBreak} << 63)) & in()) != 0) {
                char* to = at;
                for (const char* from = at; from != Tail; ++from)
                    if (*from != DroppedByte || from + 1 == Tail || from[1] == LineBreak)
                        *to++ = *from;
                std::memset(to, 0, static_cast<std::size_t>(Tail - to));
                Tail = End = to;
                End -= End[-1] == DroppedByte;
                at -= MarkRun;
                continue;
            }
            Lf[static_cast<std::size_t>(at - Begin) / MarkRun] = lf;
            Lt[static_cast<std::size_t>(at - Begin) / MarkRun] = lt;
        }
        const auto words = (static_cast<std::size_t>(End - Begin) + MarkRun - 1) / MarkRun;
        Lf[words] = Lt[words] = Lf[words + 1] = Lt[words + 1] = 0;
    }

    // Every line that ends in the block. Locals, as a byte written to the
    // output might, for all the compiler knows, change a member.
    void Walk() {
        Mark();
        const char* const begin = Begin;
        const char* line = Line;
        TMode mode = Mode;
        TTake taken;
        bool publicTaken;
        for (;;) {
            // Nearly every line ends within one window: no loop to foresee.
            auto at = static_cast<std::size_t>(line - begin);
            std::uint64_t ends = Window(Lf, at);
            while (ends == 0 && begin + (at += WindowRun) < End)
                ends = Window(Lf, at);
            if (ends == 0)
                break;
            const char* const lf = begin + at + std::countr_zero(ends);
            const char* const to = lf - (lf[-1] == DroppedByte);  // the byte before the block is no CR
            if (mode != TMode::Seek) {
                Line = line;
                Mode = mode;
                LineEnds(to);
                mode = Mode;
            } else if (const char* const tag = Seek(line, to, to, taken = TTake::No, publicTaken = false)) {
                NameFrom = std::min(tag + NameFieldOffset, to);
                const auto field = static_cast<std::size_t>(to - NameFrom);
                const std::uint64_t parens = field - 1 < MarkRun - 1 && to - begin >= std::ptrdiff_t(MarkRun)
                                                 ? std::get<0>(MarksOf<NameEnd>(to - MarkRun)) >> (MarkRun - field)
                                                 : 0;
                NameTo = parens != 0 ? NameFrom + (std::bit_width(parens) - 1) : NameEndIn(NameFrom, to);
                mode = TMode::Message;
            }
            line = lf + 1;
        }
        Line = line;
        Mode = mode;
    }

    // Offers the tags in [From, Limit) of a line ending at To, in their order,
    // until one is taken for good; the last one taken, or null.
    const char* Seek(const char* From, const char* Limit, const char* To, TTake& Take, bool& PublicTake) const {
        const char* tag = nullptr;
        for (; From < Limit; From += WindowRun) {
            std::uint64_t tags = Window(Lt, static_cast<std::size_t>(From - Begin));
            if (static_cast<std::size_t>(Limit - From) < WindowRun)
                tags &= (std::uint64_t{1} << (Limit - From)) - 1;
            for (; tags != 0; tags &= tags - 1) {
                const char* const candidate = From + std::countr_zero(tags);
                if (const TTake take = Rule.Take(TagAt(candidate, To), PublicTake); take != TTake::No) {
                    tag = candidate;
                    if ((Take = take) == TTake::ForGood)
                        return tag;
                    PublicTake = true;
                }
            }
        }
        return tag;
    }

    // The line from Line ends at To.
    void LineEnds(const char* To) {
        const TMode mode = std::exchange(Mode, TMode::Seek);
        if (mode == TMode::Message)
            return Entry(To);
        if (mode == TMode::Long)
            return ReadLong(To, true);
        if (mode == TMode::Copy)
            PutMessage(To);
    }

    void Entry(const char* To) {
        if (!Keeps(To))
            return Output.TakeBack();
        const auto message = static_cast<std::size_t>(To - Line);
        if (const auto name = static_cast<std::size_t>(NameTo - NameFrom);
            !Output.Holding() && name <= NameCopy && message <= MessageCopy) {
            char* out = Output.Free(NameCopy + MessageCopy + 3).data();
            std::memcpy(out, NameFrom, NameCopy);
            out[name] = NameSeparator;
            out += name + 1;
            std::memcpy(out, Line, MessageCopy);
            std::memcpy(out + message, OutputLineBreak.data(), OutputLineBreak.size());
            ++Count;
            return Output.Filled(out + message + OutputLineBreak.size());
        }
        PutName();
        Output.Release();
        PutMessage(To);
    }
    // The message, or what is left of it, and the end of its entry.
    void PutMessage(const char* To) {
        Output.WriteVerbatim(Line, static_cast<std::size_t>(To - Line));
        Output.WriteVerbatim(OutputLineBreak);
        ++Count;
    }

    // Whether the message from Line to To keeps its entry. Where remarks are
    // dropped, an empty message makes no entry at all.
    bool Keeps(const char* To) {
        if (!ExceptPlSay)
            return true;
        if (To == Line) {
            Output.TakeBack();
            throw TInvalidEntry{Count};
        }
        return !IsPlayerRemark(static_cast<unsigned char>(Line[0]),
                               static_cast<unsigned char>(To - Line > 1 ? Line[1] : LineBreak));
    }

    // Writes the name and ":", held until their message is judged.
    void PutName() {
        if (Output.Holding())
            return;
        Output.Hold();
        Output.WriteVerbatim(NameFrom, static_cast<std::size_t>(NameTo - NameFrom));
        Output.WriteVerbatim(&NameSeparator, 1);
    }

    // Reads a long header from Line on to To, where it ends if Whole. The
    // last bytes of a block that is not its end are read again with what
    // follows them, as a tag may begin there.
    void ReadLong(const char* To, bool Whole) {
        const char* const limit = Whole ? To : std::max(Line, To - (TagWindow - 1));
        const char* from = Line;
        if (const char* const tag = Taken == TTake::ForGood ? nullptr : Seek(from, limit, To, Taken, PublicTaken)) {
            Output.TakeBack();  // a party tag after a public one: its name goes
            Output.Hold();
            ParenMark.reset();
            from = tag;
            FieldSkip = NameFieldOffset;
        }
        if (Output.Holding()) {
            const auto skipped = std::min(FieldSkip, static_cast<std::size_t>(limit - from));
            FieldSkip -= skipped;
            from += skipped;
            if (const char* const paren = NameEndIn(from, limit); paren != limit)
                ParenMark = Output.Size() + static_cast<std::size_t>(paren - from);
            Output.WriteVerbatim(from, static_cast<std::size_t>(limit - from));
        }
        Line = limit;
        if (Whole && (Mode = Output.Holding() ? TMode::Message : TMode::Seek) == TMode::Message) {
            if (ParenMark)
                Output.CutBack(*ParenMark);
            Output.WriteVerbatim(&NameSeparator, 1);
        }
    }

    // Sets Line to what goes on with the next block: the unfinished line, or
    // of a long one what it still needs.
    void Carry() {
        switch (Mode) {
        case TMode::Seek:
            if (static_cast<std::size_t>(End - Line) <= LongLine)
                return;
            Mode = TMode::Long;
            Taken = TTake::No;
            PublicTaken = false;
            [[fallthrough]];
        case TMode::Long:
            return ReadLong(End, false);
        case TMode::Message:
            PutName();  // its header's bytes are gone with the block
            if (static_cast<std::size_t>(End - Line) <= LongLine)
                return;
            if (!Keeps(End)) {
                Output.TakeBack();
                Mode = TMode::Skip;
                break;
            }
            Output.Release();
            Mode = TMode::Copy;
            [[fallthrough]];
        case TMode::Copy:
            Output.WriteVerbatim(Line, static_cast<std::size_t>(End - Line));
            break;
        case TMode::Skip:
            break;
        }
        Line = End;
    }

    TTextInput& Input;
    TTextOutput& Output;
    const THeaderRule Rule;
    const bool ExceptPlSay;
    const std::size_t LongLine;  // the longest line judged where it lies
    // The block, and up to Tail a CR at its end that waits for what follows.
    char* Begin = nullptr;
    char* End = nullptr;
    char* Tail = nullptr;
    std::unique_ptr<std::uint64_t[]> Lf;  // where the LFs stand, 64 bytes a word
    std::unique_ptr<std::uint64_t[]> Lt;  // and the "<"
    const char* Line = nullptr;
    TMode Mode = TMode::Seek;
    // The name of the message's header, unless the output holds it.
    const char* NameFrom = nullptr;
    const char* NameTo = nullptr;
    // Of a long header: the tag taken, its field still FieldSkip bytes on,
    // its latest "(" written at ParenMark.
    TTake Taken = TTake::No;
    bool PublicTaken = false;
    std::size_t FieldSkip = 0;
    std::optional<std::uint64_t> ParenMark;
    std::int64_t Count = 1;  // the number the next output line takes
};

}  // namespace

void ConvertEntries(TTextInput& Input, TTextOutput& Output, const ConversionOptions& Options) {
    TEntryConverter(Input, Output, Options).Run();
}
