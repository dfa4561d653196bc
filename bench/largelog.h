#pragma once

#include <cstddef>
#include <string>

#include "benchsupport.h"

// Converts one large generated log with Converter, round after round, in
// turns with Baseline (another build of it; none when empty), the I/O floor
// of the job, tr and gawk, all as processes of their own on the same file.
TPartResult CompareLargeLog(const std::string& Folder, const std::string& Converter, const std::string& Baseline,
                            std::size_t Megabytes, std::size_t Rounds);
