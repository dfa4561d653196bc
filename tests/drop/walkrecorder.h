#pragma once

#include <string>
#include <vector>

#include "dropwalk.h"

using TPaths = std::vector<std::string>;

// The paths a walk over Drop hands to the converter, in order.
inline TPaths ConvertedBy(const TPaths& Drop) {
    TPaths converted;
    WalkDrop(
        Drop, [] { return ConversionOptions{}; },
        [&](const TInputPath& Input, const ConversionOptions&) {
            converted.push_back(Input.Path);
            return 1;
        });
    return converted;
}

// What a walk over Drop does, in order, with every notice asked for: one
// line per path, "convert P", "not a .txt file P", "no .txt file in P",
// "cannot read P", "missing P" or "cannot look up P".
inline TPaths EventsOf(const TPaths& Drop) {
    TPaths events;
    TWalkNotices notices;
    notices.Unreadable = [&](const std::string& Path, const std::error_code&) {
        events.push_back("cannot read " + Path);
    };
    notices.NotTextFile = [&](const std::string& Path) { events.push_back("not a .txt file " + Path); };
    notices.NoTextFile = [&](const std::string& Path) { events.push_back("no .txt file in " + Path); };
    notices.Unreachable = [&](const std::string& Path, TLookup Found, const std::error_code& Error) {
        events.push_back((Found == TLookup::Missing ? "missing "
                          : Error                   ? "cannot look up "
                                                    : "no reason for ") +
                         Path);
    };
    WalkDrop(
        Drop, [] { return ConversionOptions{}; },
        [&](const TInputPath& Input, const ConversionOptions&) {
            events.push_back("convert " + Input.Path);
            return 1;
        },
        notices);
    return events;
}
