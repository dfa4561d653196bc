#pragma once

// The system headers for the window code. messagebox.h comes first: the
// system headers make MB_OK and MB_SETFOREGROUND macros of the same values,
// which must not rewrite its declarations.
#include "messagebox.h"

#include <windows.h>
#include <shellapi.h>
