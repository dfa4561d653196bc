#include "quotename.h"

#include <cstddef>

namespace {

bool IsC0Control(unsigned char Byte) { return Byte < 0x20 || Byte == 0x7F; }

// Whether Name[At] begins a C1 control, U+0080-U+009F, which UTF-8 spells
// C2 80 to C2 9F.
bool IsC1Control(std::string_view Name, std::size_t At) {
    return At + 1 < Name.size() && static_cast<unsigned char>(Name[At]) == 0xC2 &&
           static_cast<unsigned char>(Name[At + 1]) >= 0x80 && static_cast<unsigned char>(Name[At + 1]) <= 0x9F;
}

// The length of the valid UTF-8 sequence at Name[At], or 0: overlong forms,
// surrogates and code points past U+10FFFF are no UTF-8.
std::size_t Utf8Length(std::string_view Name, std::size_t At) {
    const auto byte = [&](std::size_t I) { return static_cast<unsigned char>(Name[At + I]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (At + length > Name.size())
        return 0;
    // Only the second byte has narrower bounds; the rest are 80-BF.
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

// Whether Name[At], a valid UTF-8 sequence of Length bytes, is a character
// that must not reach a terminal as it is: a C0 or C1 control, which breaks
// the line or steers the terminal; a line or paragraph separator
// (U+2028, U+2029), which some terminals and viewers break the line at, so
// that a name could print a false report of its own; or a bidirectional
// control (U+202A-U+202E, U+2066-U+2069), which can make a line read in
// another order than its bytes stand.
bool IsUnsafeCharacter(std::string_view Name, std::size_t At, std::size_t Length) {
    const auto byte = [&](std::size_t I) { return static_cast<unsigned char>(Name[At + I]); };
    if (Length == 1)
        return IsC0Control(byte(0));
    if (Length == 2)
        return IsC1Control(Name, At);
    if (Length != 3 || byte(0) != 0xE2)
        return false;
    return (byte(1) == 0x80 && byte(2) >= 0xA8 && byte(2) <= 0xAE) ||
           (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9);
}

// Whether a raw byte outside any UTF-8 sequence is one that a terminal
// reading 8-bit controls takes for a C1 control (0x9B starts an escape
// sequence there). Shift-JIS lead bytes take these values too, so most
// Shift-JIS names are quoted: a name that a UTF-8 terminal shows as
// garbage anyway then reads back exactly.
bool IsRawC1Byte(unsigned char Byte) { return Byte >= 0x80 && Byte <= 0x9F; }

bool HoldsControl(std::string_view Name) {
    for (std::size_t i = 0; i < Name.size();) {
        const std::size_t length = Utf8Length(Name, i);
        if (length == 0 ? IsRawC1Byte(static_cast<unsigned char>(Name[i])) : IsUnsafeCharacter(Name, i, length))
            return true;
        i += length == 0 ? 1 : length;
    }
    return false;
}

// The escape of Byte inside $'...': the shell's letter where it has one,
// three octal digits otherwise.
std::string Escaped(unsigned char Byte) {
    switch (Byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\f':
        return "\\f";
    case '\n':
        return "\\n";
    case '\r':
        return "\\r";
    case '\t':
        return "\\t";
    case '\v':
        return "\\v";
    default:
        break;
    }
    return {'\\', static_cast<char>('0' + (Byte >> 6)), static_cast<char>('0' + ((Byte >> 3) & 7)),
            static_cast<char>('0' + (Byte & 7))};
}

}  // namespace

std::string QuotedName(std::string_view Name) {
    // An empty name (a PATH given as "") is shown as the shell writes it;
    // printed as it is, its report would name nothing at all.
    if (Name.empty())
        return "''";
    if (!HoldsControl(Name))
        return std::string(Name);
    // Runs of plain text stand in '...', runs of escapes in $'...', and a
    // quote mark between them as \'. Each run ends where the next begins:
    // 'a'$'\n''b', never a quote left open.
    std::string quoted = "'";
    bool inEscapes = false;
    const auto escape = [&](std::string_view Bytes) {
        if (!inEscapes)
            quoted += "'$'";
        inEscapes = true;
        for (char byte : Bytes)
            quoted += Escaped(static_cast<unsigned char>(byte));
    };
    for (std::size_t i = 0; i < Name.size();) {
        const auto byte = static_cast<unsigned char>(Name[i]);
        const std::size_t length = Utf8Length(Name, i);
        if (length == 0) {
            escape(Name.substr(i, 1));
            ++i;
        } else if (IsUnsafeCharacter(Name, i, length)) {
            escape(Name.substr(i, length));
            i += length;
        } else if (byte == '\'') {
            quoted += "'\\''";
            inEscapes = false;
            ++i;
        } else {
            if (inEscapes)
                quoted += "''";
            inEscapes = false;
            quoted.append(Name, i, length);
            i += length;
        }
    }
    return quoted + "'";
}
