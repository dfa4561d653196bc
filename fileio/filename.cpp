#include "filename.h"

std::size_t FileNameStart(std::string_view Path, TPathStyle Style) {
    if (Style == TPathStyle::Posix) {
        std::size_t slash = Path.rfind('/');
        return slash == std::string_view::npos ? 0 : slash + 1;
    }
    if (Style == TPathStyle::WindowsUtf8) {
        std::size_t separator = Path.find_last_of("\\/:");
        return separator == std::string_view::npos ? 0 : separator + 1;
    }
    // Read from the start: only then is it known which bytes are trail bytes.
    std::size_t start = 0;
    for (std::size_t i = 0; i < Path.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(Path[i]);
        if (IsCp932LeadByte(byte))
            ++i;  // skip the trail byte, which may be 0x5C
        else if (byte == '\\' || byte == ':')
            start = i + 1;
    }
    return start;
}

std::string_view FileExtension(std::string_view Path, TPathStyle Style) {
    std::string_view name = Path.substr(FileNameStart(Path, Style));
    // "." (0x2E) is never a Shift-JIS trail byte, so a plain search is safe.
    std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string OutputPath(std::string_view Path, TPathStyle Style) {
    std::string_view extension = FileExtension(Path, Style);
    std::string result(Path.substr(0, Path.size() - extension.size()));
    result += ".log";
    return result;
}
