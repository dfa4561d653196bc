// The conversion loop: one pass over the bytes of the log, block by block.
//
// A line that is no header of a selected channel is passed over where it
// lies in the input block, never copied. A message goes from the input block
// to the output buffer, its CRs left out on the way. Only a header is held,
// from its first selected tag on, and only when it does not lie whole in
// one block or holds a CR before its end: memory stays the fixed buffers
// plus the longest such header, however long the messages and other lines.
//
// Most lines lie whole in the block with no CR but the one before their LF;
// they take the fast way, where every byte is looked at once by the search
// for LF, CR and "<". Every other line (one that runs past the end of the
// block, holds a CR within, or is longer than any block) takes the streamed
// way, which carries what it has seen of the line across blocks and reads
// its bytes as if every CR were gone, as the rules of a log say.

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
constexpr std::size_t LongestTag = PublicTag.size();
// "（", the full-width opening parenthesis, in code page 932.
constexpr unsigned char FullWidthParenLead = 0x81;
constexpr unsigned char FullWidthParenTrail = 0x69;

constexpr int NoByte = -1;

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

    template <bool Tags>
    const char* FindMarked(const char* From);
    void CopyOut(const char* From, const char* To);
    bool NextHeader();
    TLine StreamedLine();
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
    // Where LF, CR and "<" stand among the 64 bytes of the block from
    // MarksBase on; null until they are first needed in a block.
    const char* MarksBase = nullptr;
    std::uint64_t LfMarks = 0;
    std::uint64_t CrMarks = 0;
    std::uint64_t TagMarks = 0;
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
        Message();
    }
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
    MarksBase = nullptr;
    return true;
}

// The first LF or CR, with Tags also the first "<", from From on in the
// block; End when there is none. Each byte of the block is marked once,
// 64 at a time; a line is then found with a shift and a bit search.
template <bool Tags>
const char* TEntryConverter::FindMarked(const char* From) {
    for (;;) {
        if (MarksBase == nullptr || static_cast<std::size_t>(From - MarksBase) >= 64) {
            if (From == End)
                return End;
            const auto [lf, cr, tag] = MarksIn64<'\n', '\r', '<'>(From, End);
            MarksBase = From;
            LfMarks = lf;
            CrMarks = cr;
            TagMarks = tag;
        }
        const std::uint64_t marks = LfMarks | CrMarks | (Tags ? TagMarks : 0);
        if (const std::uint64_t ahead = marks >> (From - MarksBase); ahead != 0)
            return From + std::countr_zero(ahead);
        if (End - MarksBase <= 64)
            return End;
        From = MarksBase + 64;
    }
}

// Writes the bytes of [From, To), which lie in the block.
void TEntryConverter::CopyOut(const char* From, const char* To) {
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
        // The fast way, line after line within the block.
        while (p != e) {
            const char* const line = p;
            const char* tag = nullptr;
            const char* publicTag = nullptr;
            const char* hit;
            // The tags first: the party tag wins wherever it stands, the
            // public one counts where there is none.
            for (;;) {
                hit = FindMarked<true>(p);
                if (hit == e || *hit != '<')
                    break;
                // A tag can straddle the end of the block.
                if (static_cast<std::size_t>(e - hit) < LongestTag) {
                    hit = e;
                    break;
                }
                if (Party && std::memcmp(hit, PartyTag.data(), PartyTag.size()) == 0) {
                    tag = hit;
                    break;
                }
                if (Public && publicTag == nullptr && std::memcmp(hit, PublicTag.data(), PublicTag.size()) == 0) {
                    publicTag = hit;
                    if (!Party) {
                        tag = hit;
                        break;
                    }
                }
                p = hit + 1;
            }
            if (tag != nullptr)
                hit = FindMarked<false>(tag + PartyTag.size());
            else
                tag = publicTag;
            const char* const contentEnd = hit;
            if (hit != e && *hit == '\r' && hit + 1 != e && hit[1] == '\n')
                ++hit;
            if (hit == e || *hit != '\n') {
                // Past the block's end, or a CR within: the streamed way.
                p = line;
                break;
            }
            p = hit + 1;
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
        }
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
        for (;;) {
            const char* const hit = FindMarked<false>(p);
            CopyOut(p, hit);
            if (hit == End)
                break;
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
