#pragma once

#include <cstddef>
#include <string>

#include "benchsupport.h"

// Converts logs that each hold one line of Megabytes megabytes, one shape
// of line after another, both from a file and as a filter, and watches the
// converter's peak resident size: it must not follow the lines.
TPartResult ConvertGiantLines(const std::string& Folder, const std::string& Converter, std::size_t Megabytes);
