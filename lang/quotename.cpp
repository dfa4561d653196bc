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

bool HoldsControl(std::string_view Name) {
    for (std::size_t i = 0; i < Name.size(); ++i)
        if (IsC0Control(static_cast<unsigned char>(Name[i])) || IsC1Control(Name, i))
            return true;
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
        if (IsC0Control(byte) || length == 0) {
            escape(Name.substr(i, 1));
            ++i;
        } else if (IsC1Control(Name, i)) {
            escape(Name.substr(i, 2));
            i += 2;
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
