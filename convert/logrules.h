#pragma once

// The rules of a chat log, each stated once. Every function sees the bytes
// of a line with its CRs already left out.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// CR: dropped wherever it stands, as text mode reads a file.
constexpr char DroppedByte = '\r';
// LF: ends a line; it goes out as CR LF.
constexpr char LineBreak = '\n';
constexpr std::string_view OutputLineBreak = "\r\n";
// Between the name and the message of an entry in the output.
constexpr char NameSeparator = ':';

constexpr std::string_view PartyTag = "<Party>";
constexpr std::string_view PublicTag = "<Public>";
// The byte that opens either tag.
constexpr char TagOpen = '<';
static_assert(PartyTag[0] == TagOpen && PublicTag[0] == TagOpen);
// Bytes from a "<" on that tell which tag, if any, begins there.
constexpr std::size_t TagWindow = 8;
static_assert(PartyTag.size() <= TagWindow && PublicTag.size() <= TagWindow);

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

enum class TTag { None, Party, Public };

// The bytes of Tag as a word in memory order, zero past its end; and the
// mask of its bytes. Constants, so that no word is built at run time.
constexpr std::uint64_t WordOf(std::string_view Tag, bool Mask) {
    std::array<unsigned char, TagWindow> bytes{};
    for (std::size_t i = 0; i < Tag.size(); ++i)
        bytes[i] = Mask ? 0xff : static_cast<unsigned char>(Tag[i]);
    return std::bit_cast<std::uint64_t>(bytes);
}

// Which tag the line's bytes from a "<" at From on begin with; the line's
// content ends at To. TagWindow bytes from From on must be readable.
inline TTag TagAt(const char* From, const char* To) {
    constexpr std::uint64_t party = WordOf(PartyTag, false), partyMask = WordOf(PartyTag, true);
    constexpr std::uint64_t publicWord = WordOf(PublicTag, false), publicMask = WordOf(PublicTag, true);
    std::uint64_t word;
    std::memcpy(&word, From, sizeof word);
    const auto room = static_cast<std::size_t>(To - From);
    const bool isParty = (word & partyMask) == party && room >= PartyTag.size();
    const bool isPublic = (word & publicMask) == publicWord && room >= PublicTag.size();
    return TTag(isParty * int(TTag::Party) + isPublic * int(TTag::Public));
}

// Which tag makes a line a header: the first party tag wherever it stands
// where the party channel is selected, otherwise the first public tag where
// the public channel is. The tags of a line are offered in their order.
class THeaderRule {
public:
    enum class TTake { No, ForNow, ForGood };

    THeaderRule(bool Party, bool Public) {
        Takes[int(TTag::Party)][0] = Takes[int(TTag::Party)][1] = Party ? TTake::ForGood : TTake::No;
        Takes[int(TTag::Public)][0] = !Public ? TTake::No : Party ? TTake::ForNow : TTake::ForGood;
    }
    // Whether the line's header tag is Tag, found after a public tag was
    // taken (PublicTaken) or not: for good, or for now, as a party tag
    // further on would still win. A table: no branch to foresee.
    TTake Take(TTag Tag, bool PublicTaken) const { return Takes[int(Tag)][PublicTaken]; }

private:
    TTake Takes[3][2] = {};
};

// The last "(" in [From, To), or To without one: where the name ends.
inline const char* NameEndIn(const char* From, const char* To) {
    for (const char* p = To; p != From;)
        if (*--p == NameEnd)
            return p;
    return To;
}

// Whether a message is a player's remark, given its first byte and the one
// after it (LF where the message has no second byte).
inline bool IsPlayerRemark(unsigned char First, unsigned char Second) {
    return First == RemarkOpen || (First == FullWidthParenLead && Second == FullWidthParenTrail);
}
