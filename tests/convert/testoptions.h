#pragma once

#include <string>

#include "conversionoptions.h"

// Option sets and a small log that several suites convert with.
inline const ConversionOptions Both{};
inline ConversionOptions Channels(bool PartyAndPublic, bool PartyOnly, bool PublicOnly) {
    ConversionOptions options;
    options.PartyAndPublic = PartyAndPublic;
    options.PartyOnly = PartyOnly;
    options.PublicOnly = PublicOnly;
    return options;
}
inline const ConversionOptions PartyOnly = Channels(false, true, false);
inline const ConversionOptions PublicOnly = Channels(false, false, true);
inline const ConversionOptions NoChannel = Channels(false, false, false);

inline ConversionOptions ExceptPlSay(ConversionOptions Options) {
    Options.ExceptPlSay = true;
    return Options;
}

// A log of one party entry.
inline const std::string OneEntry = "<Party>  A(1)\r\na\r\n";
