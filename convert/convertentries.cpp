// The conversion loop: one pass over the bytes of the log, block by block.
//
// A line that is no header of a selected channel is passed over where it
// lies in the input block, never copied. A message goes from the input block
// to the output buffer, its CRs left out on the way. Only a header is held,
// from its first selected tag on, and only when it does not lie whole in
// one block or holds a CR before its end: memory stays the fixed buffers
// plus the longest such header, however long the messages and other lines.
//
// Most lines are shorter than 64 bytes and lie whole in the block with no
// CR but the one before their LF; they take the fast way. The block is
// marked first, a bit for each line end (LF or CR) and each "<", 64 bytes
// at a time without a branch; a line's end and its tags are then read off
// one 64-bit window, and a short message goes out with its name in one
// piece. Every other line (one that runs past the end of the block, holds a
// CR within, or is long) takes the streamed way, which carries what it has
// seen of the line across blocks and reads its bytes as if every CR were
// gone, as the rules of a log say.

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

namespace {

constexpr std::string_view PartyTag = "<Party>";
constexpr std::string_view PublicTag = "<Public>";
// The name field starts this many bytes after the first byte of the tag, for
// both tags: "<Party>" and two bytes more, "<Public>" and one byte more.
constexpr std::size_t NameFieldOffset = 9;
// "（", the full-width opening parenthesis, in code page 932.
constexpr unsigned char FullWidthParenLead = 0x81;
constexpr unsigned char FullWidthParenTrail = 0x69;

constexpr int NoByte = -1;

std::uint64_t Load8(const char* Bytes) {
    std::uint64_t word;
    std::memcpy(&word, Bytes, sizeof word);
    return word;
}

// Eight bytes as one word, in memory order.
constexpr std::uint64_t WordOf(const char (&Bytes)[9]) {
    return std::bit_cast<std::uint64_t>(std::array<char, 8>{Bytes[0], Bytes[1], Bytes[2], Bytes[3], Bytes[4], Bytes[5],
                                                            Bytes[6], Bytes[7]});
}

// The tags as words, "<Party>" with the byte after it masked out.
constexpr std::uint64_t PartyWord = WordOf("<Party>\0");
constexpr std::uint64_t PartyMask = WordOf("\xff\xff\xff\xff\xff\xff\xff\0");
constexpr std::uint64_t PublicWord = WordOf("<Public>");

// The speaker's name: the name field up to its last "(".
std::string_view NameIn(std::string_view Field) { return Field.substr(0, Field.rfind('(')); }

// How many bytes of Tag end the bytes seen so far, after Seen of them did
// and Byte came. "<" stands only at the start of either tag, so a broken
// match can only start again at a "<".
std::size_t MatchOn(std::size_t Seen, char Byte, std::string_view Tag) {
    if (Byte == Tag[Seen])
        return Seen + 1;
    return Byte == '<' ? 1 : 0;
}

class TEntryConverter {
public:
    TEntryConverter(TTextInput& AInput, TTextOutput& AOutput, const ConversionOptions& Options)
        : Input(AInput),
          Output(AOutput),
          Party(Options.PartySelected()),
          Public(Options.PublicSelected()),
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

    // The line ends (LF or CR) and the "<" among the 64 bytes from a place
    // in the block, a bit per byte; none past the block's end.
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
    void BeginEntry();
    bool Refill();

    TTextInput& Input;
    TTextOutput& Output;
    const bool Party;
    const bool Public;
    const bool ExceptPlSay;
    // The input's current block, and its unread bytes from Next on.
    const char* BlockStart;
    const char* Next;
    const char* End;
    // Where the line ends and the "<" stand among the MarkedBytes bytes
    // of the block from MarksBase on, a bit per byte, 64 to a word; the
    // word after the last is zero.
    static constexpr std::size_t MarkedWords = 1024;
    const char* MarksBase = BlockStart;
    std::size_t MarkedBytes = 0;
    std::array<std::uint64_t, MarkedWords + 1> EndMarks{};
    std::array<std::uint64_t, MarkedWords + 1> TagMarks{};
    // The name of the entry being converted: in the input block while
    // NameInBlock, otherwise in Held.
    std::string_view Name;
    bool NameInBlock = false;
    // A header taken the streamed way, from its name field on.
    std::string Held;
    // The number the next output line takes; a 64-bit count cannot wrap on
    // any log.
    std::int64_t Line = 1;
};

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

// The fast way for the usual message: shorter than 64 bytes, in the block
// with its line break, no CR but the one before its LF, after a header in
// the block. The entry goes to the output in one piece, name, ":",
// message and CR LF, each copied as whole vectors. False, with nothing
// read or written, for any other message.
bool TEntryConverter::ShortMessage() {
    const char* const message = Next;
    if (!NameInBlock || Name.size() > 256)
        return false;
    const std::uint64_t ends = MarksAt(message).Ends;
    if (ends == 0)
        return false;
    const int size = std::countr_zero(ends);
    const char* lf = message + size;
    if (*lf == '\r') {
        if (lf + 1 == End || lf[1] != '\n')
            return false;
        ++lf;
    }
    if (ExceptPlSay) {
        if (size == 0)
            return false;
        const auto first = static_cast<unsigned char>(message[0]);
        if (first == '(' || (first == FullWidthParenLead && size >= 2 &&
                             static_cast<unsigned char>(message[1]) == FullWidthParenTrail)) {
            Next = lf + 1;
            NameInBlock = false;
            return true;
        }
    }
    // Room for the longest copies below: the name as 16 bytes or whole,
    // ":", the message as 64 bytes, CR LF.
    const std::span<char> room = Output.Free(Name.size() + 16 + 1 + 64 + 2);
    char* out = room.data();
    if (Name.size() <= 16 && End - Name.data() >= 16)
        std::memcpy(out, Name.data(), 16);
    else
        std::memcpy(out, Name.data(), Name.size());
    out += Name.size();
    *out++ = ':';
    if (End - message >= 64)
        std::memcpy(out, message, 64);
    else
        std::memcpy(out, message, static_cast<std::size_t>(size));
    out += size;
    out[0] = '\r';
    out[1] = '\n';
    Output.Filled(out + 2);
    ++Line;
    Next = lf + 1;
    NameInBlock = false;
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

// Marks up to 64 KiB of the block from From on. Each byte of the block is
// looked at once, 64 at a time without a branch; lines are then found by
// a shift and a bit search, mostly within one word.
void TEntryConverter::MarkFrom(const char* From) {
    MarksBase = From;
    MarkedBytes = std::min(static_cast<std::size_t>(End - From), MarkedWords * 64);
    std::size_t word = 0;
    for (std::size_t at = 0; at < MarkedBytes; at += 64, ++word) {
        EndMarks[word] = MarksIn64<'\n', '\r'>(From + at, From + MarkedBytes);
        TagMarks[word] = MarksIn64<'<'>(From + at, From + MarkedBytes);
    }
    EndMarks[word] = TagMarks[word] = 0;
}

inline TEntryConverter::TMarks TEntryConverter::MarksAt(const char* From) {
    if (From == End)
        return {0, 0};
    auto offset = static_cast<std::size_t>(From - MarksBase);
    // Marked anew where the 64 bytes run past the marked ones and on in the
    // block.
    if (offset + 64 > MarkedBytes && MarksBase + MarkedBytes != End) {
        MarkFrom(From);
        offset = 0;
    }
    const std::size_t word = offset / 64;
    const unsigned bit = offset % 64;
    // The bits of this word from bit on, then those of the next word; two
    // shifts, as one of 64 places would be undefined when bit is 0.
    return {(EndMarks[word] >> bit) | (EndMarks[word + 1] << 1 << (63 - bit)),
            (TagMarks[word] >> bit) | (TagMarks[word + 1] << 1 << (63 - bit))};
}

// Writes the bytes of [From, To), which lie in the block.
inline void TEntryConverter::CopyOut(const char* From, const char* To) {
    const auto size = static_cast<std::size_t>(To - From);
    // A short piece goes as 32 bytes at once, the bytes after it
    // overwritten by what follows.
    if (size <= 32 && End - From >= 32) {
        const std::span<char> room = Output.Free(64);
        std::memcpy(room.data(), From, 32);
        Output.Filled(room.data() + size);
    } else {
        Output.WriteVerbatim(From, size);
    }
}

// Reads lines up to and including the next header of a selected channel,
// and sets Name. False when the input ends first: a last line without a
// line break is never taken as a header.
bool TEntryConverter::NextHeader() {
    NameInBlock = false;
    for (;;) {
        const char* p = Next;
        const char* const e = End;
        // The fast way, line after line within the block, for lines shorter
        // than 64 bytes with no CR but the one before their LF.
        while (p != e) {
            const char* const line = p;
            const TMarks marks = MarksAt(line);
            if (marks.Ends == 0)
                break;
            const int endAt = std::countr_zero(marks.Ends);
            const char* const contentEnd = line + endAt;
            const char* lf = contentEnd;
            if (*lf == '\r') {
                if (lf + 1 == e || lf[1] != '\n')
                    break;
                ++lf;
            }
            p = lf + 1;
            // The tags: the party tag wins wherever it stands, the public one
            // counts where there is none. A tag holds no line end, so one
            // that fits before the line's end lies in the line.
            const char* tag = nullptr;
            const char* publicTag = nullptr;
            for (std::uint64_t at = marks.Tags & ((std::uint64_t{1} << endAt) - 1); at != 0; at &= at - 1) {
                const char* const candidate = line + std::countr_zero(at);
                const auto room = static_cast<std::size_t>(contentEnd - candidate);
                // Both tags against one load of eight bytes where the block
                // has them.
                bool party, pub;
                if (End - candidate >= 8) {
                    const std::uint64_t bytes = Load8(candidate);
                    party = room >= PartyTag.size() && (bytes & PartyMask) == PartyWord;
                    pub = room >= PublicTag.size() && bytes == PublicWord;
                } else {
                    party = room >= PartyTag.size() && std::memcmp(candidate, PartyTag.data(), PartyTag.size()) == 0;
                    pub = room >= PublicTag.size() && std::memcmp(candidate, PublicTag.data(), PublicTag.size()) == 0;
                }
                if (Party && party) {
                    tag = candidate;
                    break;
                }
                if (Public && publicTag == nullptr && pub) {
                    publicTag = candidate;
                    if (!Party) {
                        tag = candidate;
                        break;
                    }
                }
            }
            if (tag == nullptr)
                tag = publicTag;
            if (tag != nullptr) {
                // The name field, empty when the line ends first, up to its
                // last "(".
                const char* const field =
                    static_cast<std::size_t>(contentEnd - tag) > NameFieldOffset ? tag + NameFieldOffset : contentEnd;
                const char* const paren = FindLast<'('>(BlockStart, field, contentEnd);
                Name = std::string_view(field, static_cast<std::size_t>((paren ? paren : contentEnd) - field));
                NameInBlock = true;
                Next = p;
                return true;
            }
            continue;
        }
        // The line that stopped the fast way, if any, is read the streamed
        // way: a long one, one that runs past the block, one with a CR within.
        Next = p;
        if (p == e) {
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
// Held). The tags are matched byte by byte as they come, CRs left out, so
// that a tag split by a CR or by the end of a block is still found; the
// runs of bytes in between, which cannot start a tag, are passed over or,
// inside the name field, appended whole.
TEntryConverter::TLine TEntryConverter::StreamedLine() {
    Held.clear();
    // How many bytes of each tag end what has been read of the line.
    std::size_t partySeen = 0;
    std::size_t publicSeen = 0;
    bool partyFound = false;
    bool publicFound = false;
    // Bytes of the line still to come before the name field starts.
    std::size_t toField = 0;
    for (;;) {
        const char* p = Next;
        const char* const e = End;
        while (p != e) {
            const bool seeking = (Party && !partyFound) || (Public && !publicFound && !partyFound);
            const bool inField = partyFound || publicFound;
            if (partySeen == 0 && publicSeen == 0 && toField == 0) {
                const char* const stop = seeking ? FindFirstOf<'<', '\r', '\n'>(p, e) : FindFirstOf<'\r', '\n'>(p, e);
                if (inField)
                    Held.append(p, stop);
                p = stop;
                if (p == e)
                    break;
            }
            const char c = *p++;
            if (c == '\n') {
                Next = p;
                if (!inField)
                    return TLine::Other;
                Name = NameIn(Held);
                return TLine::Header;
            }
            if (c == '\r')
                continue;
            if (toField > 0)
                --toField;
            else if (inField)
                Held.push_back(c);
            if (Party && !partyFound) {
                partySeen = MatchOn(partySeen, c, PartyTag);
                if (partySeen == PartyTag.size()) {
                    partyFound = true;
                    partySeen = publicSeen = 0;
                    Held.clear();
                    toField = NameFieldOffset - PartyTag.size();
                    continue;
                }
            }
            if (Public && !publicFound && !partyFound) {
                publicSeen = MatchOn(publicSeen, c, PublicTag);
                if (publicSeen == PublicTag.size()) {
                    publicFound = true;
                    publicSeen = 0;
                    Held.clear();
                    toField = NameFieldOffset - PublicTag.size();
                }
            }
        }
        Next = e;
        if (!Refill())
            return TLine::Ended;
    }
}

// The first byte of the line's content from Next on, CRs passed over and
// consumed, the byte itself not; LF for an empty rest of line, NoByte at the
// end of the input.
int TEntryConverter::PeekContentByte() {
    for (;;) {
        while (Next != End && *Next == '\r')
            ++Next;
        if (Next != End)
            return static_cast<unsigned char>(*Next);
        if (!Refill())
            return NoByte;
    }
}

// Writes the name and ":".
void TEntryConverter::BeginEntry() {
    // A short name in the block is copied as sixteen bytes at once, the
    // bytes after it overwritten by what follows.
    if (NameInBlock && Name.size() < 16 && End - Name.data() >= 16) {
        const std::span<char> room = Output.Free(32);
        std::memcpy(room.data(), Name.data(), 16);
        room[Name.size()] = ':';
        Output.Filled(room.data() + Name.size() + 1);
    } else {
        Output.WriteVerbatim(Name);
        Output.WriteVerbatim(":", 1);
    }
    NameInBlock = false;
}

// The line after a header is its message, whatever it holds; at the end of
// the input it is empty or the unterminated last line.
void TEntryConverter::Message() {
    if (ExceptPlSay) {
        // The first byte or two decide, before anything is written.
        const int first = PeekContentByte();
        if (first == NoByte || first == '\n')
            throw TInvalidEntry{Line};
        if (first == '(') {
            SkipRestOfLine();
            return;
        }
        if (first == FullWidthParenLead) {
            ++Next;
            if (PeekContentByte() == FullWidthParenTrail) {
                SkipRestOfLine();
                return;
            }
            BeginEntry();
            Output.WriteVerbatim("\x81", 1);
        } else {
            BeginEntry();
        }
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
                // No line end among the next 64 bytes.
                const char* const to = End - p > 64 ? p + 64 : End;
                CopyOut(p, to);
                p = to;
                continue;
            }
            const char* const hit = p + std::countr_zero(ends);
            CopyOut(p, hit);
            if (*hit == '\n' || (hit + 1 != End && hit[1] == '\n')) {
                Output.WriteVerbatim("\r\n", 2);
                Next = hit + (*hit == '\n' ? 1 : 2);
                return;
            }
            p = hit + 1;
        }
        Next = End;
        if (!Refill()) {
            Output.WriteVerbatim("\r\n", 2);
            return;
        }
    }
}

void TEntryConverter::SkipRestOfLine() {
    for (;;) {
        const char* const lf = FindFirstOf<'\n'>(Next, End);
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
