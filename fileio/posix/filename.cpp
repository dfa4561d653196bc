// Paths as POSIX spells them: a backslash or a colon is an ordinary byte of
// a name.
#include "filename.h"

std::size_t FileNameStart(std::string_view Path) {
    const std::size_t slash = Path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}
