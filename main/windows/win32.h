#pragma once

// The system headers for the window code.
#include <windows.h>
#include <shellapi.h>
