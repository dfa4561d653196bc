#pragma once

#include <clocale>
#include <vector>

#include "environmentscope.h"
#include "toolrun.h"
#include "translate.h"

// On Linux the locale picks the language, one process at a time: each run
// gets LC_ALL (LANGUAGE unset, which would override it), so one test sees
// both languages.
enum class TLanguage { English, Japanese };

inline std::vector<TLanguage> LanguagesHere() { return {TLanguage::English, TLanguage::Japanese}; }

// Sets the environment of Language for its lifetime; the test process
// itself speaks it too, after UseUserLanguage.
class TLanguageScope {
public:
    explicit TLanguageScope(TLanguage Language) {
        TEnvironmentScope::Set("LC_ALL", Language == TLanguage::Japanese ? "ja_JP.UTF-8" : "C.UTF-8");
        TEnvironmentScope::Set("LANGUAGE", nullptr);
        UseUserLanguage();
    }
    ~TLanguageScope() { std::setlocale(LC_ALL, "C"); }
    TLanguageScope(const TLanguageScope&) = delete;
    TLanguageScope& operator=(const TLanguageScope&) = delete;

private:
    TEnvironmentScope Environment{"LC_ALL", "LANGUAGE"};
};

// Whether a name may hold a control character here: any byte but "/" and
// NUL may be in a POSIX name.
inline bool NamesHoldControls() { return true; }
