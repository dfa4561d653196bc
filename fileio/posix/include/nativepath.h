#pragma once

#include "pathstyle.h"

// How paths are spelt on this platform.
inline constexpr TPathStyle NativePathStyle = TPathStyle::Posix;
