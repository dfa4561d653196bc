#pragma once

#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "lookup.h"

// What one look-up of a path answers.
struct TAnswer {
    TLookup Found;
    std::error_code Error = {};
};

// The file system that the walk sees in this test program, which links the
// walk over these look-ups instead of the platform's: each look-up of a
// path takes the next of its answers, the last one for good, so a test can
// make a path change between two looks at it, as no real file system can
// be made to on cue. A path without answers names nothing.
struct TScriptedFileSystem {
    std::map<std::string, std::vector<TAnswer>> Answers;
    // The entries a folder lists, in the order the walk takes them.
    std::map<std::string, std::vector<std::string>> Listings;
    // How often each path was looked up.
    std::map<std::string, int> LookUps;
};

// The one scripted file system; each test sets it afresh.
TScriptedFileSystem& Scripted();
