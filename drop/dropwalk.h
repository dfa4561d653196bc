#pragma once

#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "conversionoptions.h"
#include "convertfile.h"
#include "lookup.h"

// Gives the options as they stand right now; asked once per file.
using TOptionsSource = std::function<ConversionOptions()>;
// Converts one file (ConvertFile bound to a report box); the result is ignored.
using TConverter = std::function<int(const TInputPath& Input, const ConversionOptions& Options)>;

// Told of a dropped folder that could not be read (wholly or in part).
using TUnreadableFolder = std::function<void(const std::string& Path, const std::error_code& Error)>;
// Told of a dropped path that the walk passed over.
using TPassedOver = std::function<void(const std::string& Path)>;
// Told of a dropped path that names nothing (Missing) or that cannot be
// looked up (Failed, with Error saying why).
using TUnreachablePath = std::function<void(const std::string& Path, TLookup Found, const std::error_code& Error)>;

// What a walk passes over, told to a caller who asks; each is optional.
// The window asks for none: what a person drops by mistake is passed over
// in silence. A script that names a path must hear why nothing came of it.
struct TWalkNotices {
    // A folder that could not be read, told after whatever could be read
    // of it was converted.
    TUnreadableFolder Unreadable;
    // An existing file (anything but a folder) that is not taken, its name
    // having no ".txt" extension.
    TPassedOver NotTextFile;
    // A folder, read whole, in which no entry was taken.
    TPassedOver NoTextFile;
    // A path that names nothing, or cannot be looked up, as the walk found
    // it: told in its place among the conversions, with no second look-up
    // that a file appearing or vanishing in between could contradict. Told
    // this, a path too long to look up is not handed to Convert.
    TUnreachablePath Unreachable;
};

// How long the walk holds a folder open.
enum class TFolderHold {
    // Never: each conversion opens the folder of its file and closes it
    // before its report, which may wait for hours (a window's box) while
    // the person renames, removes or unplugs the folder.
    PerFile,
    // For all the files taken from one folder, each given the open folder
    // (TInputPath::Folder): one opening and one look at the folder for all
    // of them. Only for reports that never wait (the command line).
    PerFolder,
};

// Turns one drop, an ordered list of paths, into conversions: a folder is
// searched for "*.txt" entries directly inside it, a file is taken when its
// extension is ".txt". Each chosen file gets fresh options from ReadOptions
// and goes to Convert. An entry of a folder is never turned into a path
// that means another file: one whose name no path can carry (IsOneName),
// and entries listed under one name, go to Convert as not reachable. What
// is passed over goes to Notices (see TWalkNotices). An exception from
// Convert ends the walk and passes on; memory running out (std::bad_alloc)
// passes on as TOutOfMemory naming the file being converted. Hold says
// whether a folder's files get it open.
void WalkDrop(const std::vector<std::string>& Paths, const TOptionsSource& ReadOptions, const TConverter& Convert,
              const TWalkNotices& Notices = {}, TFolderHold Hold = TFolderHold::PerFile);
