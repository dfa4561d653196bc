#pragma once

#include <string>

// What one run of tavimor-convert did, however the platform started it.
struct TToolRun {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};
