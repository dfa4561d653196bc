// Paths as this program spells them on Windows: UTF-8, with "\" or "/"
// between names and ":" after a drive. UTF-8 never puts one of those bytes
// inside a character, so no byte needs to be skipped, as it would in code
// page 932, where 0x5C can be the second byte of a character.
#include "filename.h"

std::size_t FileNameStart(std::string_view Path) {
    const std::size_t separator = Path.find_last_of("\\/:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}
