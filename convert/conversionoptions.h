#pragma once

#include <string>

// Which entries a conversion keeps, and where it puts them. The switches
// mirror the window's option controls one to one; the defaults are the
// controls' states at start-up.
// The converter does not rely on exactly one channel field being set:
// the party channel is taken when PartyAndPublic or PartyOnly is set,
// the public channel when PartyAndPublic or PublicOnly is set.
struct ConversionOptions {
    bool PartyAndPublic = true;
    bool PartyOnly = false;
    bool PublicOnly = false;
    bool ExceptPlSay = false;  // drop player remarks: messages opening with "(" or "（"
    // The folder that takes each X.log instead of X.txt's own; empty: beside
    // X.txt. The command line's alone: a window always writes beside.
    std::string OutputFolder;

    bool PartySelected() const { return PartyAndPublic || PartyOnly; }
    bool PublicSelected() const { return PartyAndPublic || PublicOnly; }

    friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};
