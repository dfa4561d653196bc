#pragma once

#include <string>
#include <string_view>

// The name of a log's output: Path with its extension replaced by ".log",
// or ".log" appended when the file name has none. The result lies in the
// same folder, or, when Folder is not empty, in Folder.
std::string OutputPath(std::string_view Path, std::string_view Folder = {});
