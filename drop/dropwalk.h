#pragma once

#include <functional>
#include <string>
#include <vector>

#include "conversionoptions.h"

// Gives the options as they stand right now; asked once per file.
using TOptionsSource = std::function<ConversionOptions()>;
// Converts one file (ConvertFile bound to a report box); the result is ignored.
using TConverter = std::function<int(const std::string& Path, const ConversionOptions& Options)>;

// Turns one drop, an ordered list of paths, into conversions: a folder is
// searched for "*.txt" entries directly inside it, a file is taken when its
// extension is ".txt". Each chosen file gets fresh options from ReadOptions
// and goes to Convert. An exception from Convert ends the walk and passes on.
void WalkDrop(const std::vector<std::string>& Paths, const TOptionsSource& ReadOptions, const TConverter& Convert);
