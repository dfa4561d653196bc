/*
 * Finds a path's extension in its file name only, never in its folders.
 */
#include "filename.h"

std::string_view FileExtension(std::string_view Path) {
    const std::string_view name = Path.substr(FileNameStart(Path));
    // The last dot wins: "a.tar.gz" gives ".gz", and ".profile" gives ".profile".
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}
