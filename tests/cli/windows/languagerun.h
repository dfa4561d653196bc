#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "toolrun.h"
#include "translate.h"

// On Windows the interface language picks the language, for the whole
// Wine process: the suites named *Language* run once under C.UTF-8
// (English) and once more under ja_JP.UTF-8 (Japanese), and
// scripts/wine-run names the locale in TAVIMOR_WINE_LOCALE.
enum class TLanguage { English, Japanese };

inline std::vector<TLanguage> LanguagesHere() {
    const char* locale = std::getenv("TAVIMOR_WINE_LOCALE");
    return {locale != nullptr && std::string(locale).starts_with("ja_JP") ? TLanguage::Japanese : TLanguage::English};
}

// The language is the process's already; the test process speaks it too,
// after UseUserLanguage.
class TLanguageScope {
public:
    explicit TLanguageScope(TLanguage /*Language*/) { UseUserLanguage(); }
};

// Whether a name may hold a control character here: Windows refuses to
// make one, though Wine lists such names of a Linux disk.
inline bool NamesHoldControls() { return false; }
