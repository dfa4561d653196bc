#pragma once

// The rules of a chat log, each stated once. Every function sees the bytes
// of a line with its CRs already left out.

#include <cstddef>
#include <cstring>
#include <string_view>

constexpr char DroppedByte = '\r';  // CR: dropped wherever it stands
constexpr char LineBreak = '\n';    // LF: ends a line; it goes out as CR LF
constexpr std::string_view OutputLineBreak = "\r\n";
constexpr char NameSeparator = ':';  // between the name and the message

constexpr std::string_view PartyTag = "<Party>";
constexpr std::string_view PublicTag = "<Public>";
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

// Which tag the line's bytes from a "<" at From on begin with, the line's
// content ending at To; TagWindow bytes from From on must be readable.
inline TTag TagAt(const char* From, const char* To) {
    const auto is = [&](std::string_view Tag) {
        return std::memcmp(From, Tag.data(), Tag.size()) == 0 && static_cast<std::size_t>(To - From) >= Tag.size();
    };
    return is(PartyTag) ? TTag::Party : is(PublicTag) ? TTag::Public : TTag::None;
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
