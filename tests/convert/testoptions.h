#pragma once

#include <string>

#include "conversionoptions.h"

// Option sets and a small log that several suites convert with.
inline const ConversionOptions Both{};
inline const ConversionOptions PartyOnly{.PartyAndPublic = false, .PartyOnly = true};
inline const ConversionOptions PublicOnly{.PartyAndPublic = false, .PublicOnly = true};
inline const ConversionOptions NoChannel{.PartyAndPublic = false};

inline ConversionOptions ExceptPlSay(ConversionOptions Options) {
    Options.ExceptPlSay = true;
    return Options;
}

// A log of one party entry.
inline const std::string OneEntry = "<Party>  A(1)\r\na\r\n";
