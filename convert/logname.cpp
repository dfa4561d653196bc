#include "logname.h"

#include "fileio.h"

std::string OutputPath(std::string_view Path) {
    std::string result(Path.substr(0, Path.size() - FileExtension(Path).size()));
    result += ".log";
    return result;
}
