#pragma once

#include <string>

#include "convertfile.h"

// Converts the file at Path as a drop does, in the drop Drop.
inline int ConvertPath(const std::string& Path, const ConversionOptions& Options, TMessageBox& Box,
                       TDropOutputs& Drop) {
    return ConvertFile(TInputPath{Path}, Options, Box, Drop);
}

// The same for a drop of that one file.
inline int ConvertPath(const std::string& Path, const ConversionOptions& Options, TMessageBox& Box) {
    TDropOutputs alone;
    return ConvertPath(Path, Options, Box, alone);
}
