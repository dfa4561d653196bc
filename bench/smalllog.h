#pragma once

#include <string>

// About 4 KB of a log as the game writes it: timestamped party and public
// headers with their messages, system lines in between, Japanese text in
// code page 932. Seed picks one of many such logs.
std::string SmallLog(unsigned Seed);
