#pragma once

#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "conversionoptions.h"
#include "convertfile.h"

// Gives the options as they stand right now; asked once per file.
using TOptionsSource = std::function<ConversionOptions()>;
// Converts one file (ConvertFile bound to a report box); the result is ignored.
using TConverter = std::function<int(const TInputPath& Input, const ConversionOptions& Options)>;

// Told of a dropped folder that could not be read (wholly or in part).
using TUnreadableFolder = std::function<void(const std::string& Path, const std::error_code& Error)>;

// Turns one drop, an ordered list of paths, into conversions: a folder is
// searched for "*.txt" entries directly inside it, a file is taken when its
// extension is ".txt". Each chosen file gets fresh options from ReadOptions
// and goes to Convert. An entry of a folder is never turned into a path
// that means another file: one whose name no path can carry (IsOneName),
// and entries listed under one name, go to Convert as not reachable. A
// folder that cannot be read goes to Unreadable, when given, after whatever
// could be read of it was converted; otherwise it is passed over in
// silence. An exception from Convert ends the walk and passes on; memory
// running out (std::bad_alloc) passes on as TOutOfMemory naming the file
// being converted.
void WalkDrop(const std::vector<std::string>& Paths, const TOptionsSource& ReadOptions, const TConverter& Convert,
              const TUnreadableFolder& Unreadable = {});
