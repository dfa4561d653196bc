// The texts through gettext, the platform's own way: the user's locale
// picks the language, and the catalogue is the compiled po/ja.po.
#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <system_error>

#include "translate.h"

namespace {

// The folder of the catalogues. A program finds them where they lie
// relative to itself, as installed (<bindir>/../share/locale), so that a
// package unpacked anywhere, and the build, which lays them out the same
// way, speak the user's language; the configured folder is the fallback.
std::string CatalogueFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = (program.parent_path() / TAVIMOR_LOCALE_FROM_BINDIR).lexically_normal();
        if (std::filesystem::is_directory(beside, error)) {
            return beside.string();
        }
    }
    return TAVIMOR_LOCALEDIR;
}

}  // namespace

void UseUserLanguage() {
    std::setlocale(LC_ALL, "");
    bindtextdomain(TAVIMOR_TEXT_DOMAIN, CatalogueFolder().c_str());
    // Every text goes out as UTF-8, whatever the locale's own charset: the
    // rest of what the program prints (names, paths) is UTF-8 too.
    bind_textdomain_codeset(TAVIMOR_TEXT_DOMAIN, "UTF-8");
    // The system's reasons (strerror), put into the same lines, come from
    // the C library's own catalogue: in UTF-8 too, or an EUC-JP or
    // Shift-JIS locale would mix two encodings in one line.
    bind_textdomain_codeset("libc", "UTF-8");
}

// dgettext rather than textdomain: the window's libraries keep their own
// default domain.
const char* Translate(const char* Text) { return dgettext(TAVIMOR_TEXT_DOMAIN, Text); }

// strerror's words: UTF-8 once UseUserLanguage has bound the C library's
// catalogue so.
std::string SystemReason(const std::error_code& Error) { return Error.message(); }
