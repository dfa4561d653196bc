#pragma once

#include <system_error>

// An error as the file layer gives it: the platform's own number (errno,
// or GetLastError()'s) in system_category.
inline std::error_code SystemError(int Number) { return {Number, std::system_category()}; }
