#pragma once

#include <string>
#include <vector>

#include "dropwalk.h"

using TPaths = std::vector<std::string>;

// The paths a walk over Drop hands to the converter, in order.
inline TPaths ConvertedBy(const TPaths& Drop) {
    TPaths converted;
    WalkDrop(
        Drop, [] { return ConversionOptions{}; },
        [&](const TInputPath& Input, const ConversionOptions&) {
            converted.push_back(Input.Path);
            return 1;
        });
    return converted;
}
