#pragma once

#include <cstddef>
#include <string>

#include "benchsupport.h"

// Converts a folder of Count small logs, each with its .log from an earlier
// run, with one process of Converter, in turns with one process of
// dos2unix -n doing the same to a copy of the folder; round after round.
TPartResult CompareSmallLogs(const std::string& Folder, const std::string& Converter, std::size_t Count,
                             std::size_t Rounds);
