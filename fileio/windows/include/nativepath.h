#pragma once

#include "pathstyle.h"

// How paths are spelt on this platform: inside the program every path is
// UTF-8, whatever the system's code page; UTF-16 exists only at the calls.
inline constexpr TPathStyle NativePathStyle = TPathStyle::WindowsUtf8;
