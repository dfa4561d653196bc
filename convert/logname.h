#pragma once

#include <string>
#include <string_view>

// The name of a log's output: Path with its extension replaced by ".log",
// or ".log" appended when the file name has none. The result always lies in
// the same folder.
std::string OutputPath(std::string_view Path);
