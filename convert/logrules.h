#pragma once

// The rules of a chat log, each stated once here for both ways the
// conversion loop reads a line: where it lies whole in the block, and byte
// by byte across blocks. Every function sees the bytes of a line with its
// CRs already left out.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "bytescan.h"

// CR: dropped wherever it stands, as text mode reads a file.
constexpr char DroppedByte = '\r';
// LF: ends a line; it goes out as CR LF.
constexpr char LineBreak = '\n';
constexpr std::string_view OutputLineBreak = "\r\n";
// Between the name and the message of an entry in the output.
constexpr char NameSeparator = ':';

constexpr std::string_view PartyTag = "<Party>";
constexpr std::string_view PublicTag = "<Public>";
// The byte that opens either tag, and nothing else within them: a broken
// match can only start again at one.
constexpr char TagOpen = '<';
static_assert(PartyTag[0] == TagOpen && PublicTag[0] == TagOpen);
static_assert(PartyTag.find(TagOpen, 1) == std::string_view::npos &&
              PublicTag.find(TagOpen, 1) == std::string_view::npos);
// Bytes from a "<" on that tell which tag, if any, begins there.
constexpr std::size_t TagWindow = std::max(PartyTag.size(), PublicTag.size());

// The name field starts this many bytes after the first byte of the tag, for
// both tags: "<Party>" and two bytes more, "<Public>" and one byte more.
constexpr std::size_t NameFieldOffset = 9;
// The name is the field up to its last one of these.
constexpr char NameEnd = '(';

// A player's remark opens with "(" or with "（", the full-width parenthesis,
// two bytes in code page 932.
constexpr unsigned char RemarkOpen = '(';
constexpr unsigned char FullWidthParenLead = 0x81;
constexpr unsigned char FullWidthParenTrail = 0x69;

// What stands where the input has no byte left.
constexpr int NoByte = -1;

enum class TTag { None, Party, Public };

namespace logrules_detail {

// A word of TagWindow bytes in memory order, for comparing a tag in one go.
using TWord = std::uint64_t;
static_assert(sizeof(TWord) == TagWindow);

// The bytes of Tag as a word, zero past its end.
constexpr TWord WordOf(std::string_view Tag) {
    std::array<char, TagWindow> bytes{};
    std::copy(Tag.begin(), Tag.end(), bytes.begin());
    return std::bit_cast<TWord>(bytes);
}

// A word with the bytes of Tag set, those past its end clear.
constexpr TWord MaskOf(std::string_view Tag) {
    std::array<unsigned char, TagWindow> bytes{};
    std::fill_n(bytes.begin(), Tag.size(), 0xff);
    return std::bit_cast<TWord>(bytes);
}

// Constants, so that no word is built at run time.
constexpr TWord PartyWord = WordOf(PartyTag);
constexpr TWord PartyMask = MaskOf(PartyTag);
constexpr TWord PublicWord = WordOf(PublicTag);
constexpr TWord PublicMask = MaskOf(PublicTag);

}  // namespace logrules_detail

// Which tag the bytes of a line from a "<" on begin with. Bytes reaches the
// line's end or holds at least TagWindow bytes.
inline TTag TagAt(std::string_view Bytes) {
    using namespace logrules_detail;
    if (Bytes.size() >= TagWindow) {
        // Both tags against one load of the window.
        TWord word;
        std::memcpy(&word, Bytes.data(), sizeof word);
        if ((word & PartyMask) == PartyWord)
            return TTag::Party;
        return (word & PublicMask) == PublicWord ? TTag::Public : TTag::None;
    }
    if (Bytes.starts_with(PartyTag))
        return TTag::Party;
    return Bytes.starts_with(PublicTag) ? TTag::Public : TTag::None;
}

// Which tag makes a line a header: the first party tag wherever it stands
// where the party channel is selected, otherwise the first public tag where
// the public channel is. The tags of a line are offered in their order.
class THeaderRule {
public:
    THeaderRule(bool AParty, bool APublic) : Party(AParty), Public(APublic) {}

    enum class TTake { No, ForNow, ForGood };
    // Whether the line's header tag is Tag, found after a public tag was
    // taken (PublicTaken) or not: for good, or for now, as a party tag
    // further on would still win.
    TTake Take(TTag Tag, bool PublicTaken) const {
        if (Tag == TTag::Party && Party)
            return TTake::ForGood;
        if (Tag == TTag::Public && Public && !PublicTaken)
            return Party ? TTake::ForNow : TTake::ForGood;
        return TTake::No;
    }
    // Whether a tag further on can still be taken.
    bool Seeking(bool PublicTaken) const {
        return Take(TTag::Party, PublicTaken) != TTake::No || Take(TTag::Public, PublicTaken) != TTake::No;
    }

private:
    bool Party;
    bool Public;
};

// The name field of a header, given the line from its tag's "<" on: from
// NameFieldOffset bytes on, empty where the line ends first.
inline std::string_view NameField(std::string_view FromTag) {
    return FromTag.substr(std::min(NameFieldOffset, FromTag.size()));
}

// The speaker's name: the name field up to, not including, its last "(",
// or all of it without one. Any byte from Floor on may be read (FindLast).
inline std::string_view NameIn(std::string_view Field, const char* Floor) {
    const char* const paren = FindLast<NameEnd>(Floor, Field.data(), Field.data() + Field.size());
    return paren == nullptr ? Field : Field.substr(0, static_cast<std::size_t>(paren - Field.data()));
}

// Whether a message whose first byte is First is a player's remark. Second
// is the byte after it: LF where the line ends there, NoByte where the
// input does. An empty message is no remark but an invalid entry.
inline bool IsPlayerRemark(unsigned char First, int Second) {
    return First == RemarkOpen || (First == FullWidthParenLead && Second == FullWidthParenTrail);
}

// The LF that ends a line whose first LF or CR in the block is at Mark:
// Mark itself, or the LF right after a CR there, the CR being dropped. Null
// for a CR that the line goes on after, or that ends the block: such a line
// is read a byte at a time.
inline const char* LineBreakAt(const char* Mark, const char* End) {
    if (*Mark == LineBreak)
        return Mark;
    return Mark + 1 != End && Mark[1] == LineBreak ? Mark + 1 : nullptr;
}
