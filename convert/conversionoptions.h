#pragma once

// Which entries a conversion keeps. The fields mirror the window's option
// controls one to one; the defaults are the controls' states at start-up.
// The converter does not rely on exactly one channel field being set:
// the party channel is taken when PartyAndPublic or PartyOnly is set,
// the public channel when PartyAndPublic or PublicOnly is set.
struct ConversionOptions {
    bool PartyAndPublic = true;
    bool PartyOnly = false;
    bool PublicOnly = false;
    bool ExceptPlSay = false;  // drop player remarks: messages opening with "(" or "（"

    bool PartySelected() const { return PartyAndPublic || PartyOnly; }
    bool PublicSelected() const { return PartyAndPublic || PublicOnly; }

    friend bool operator==(const ConversionOptions&, const ConversionOptions&) = default;
};
