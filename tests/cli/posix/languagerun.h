#pragma once

#include <stdlib.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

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
        for (const char* name : {"LC_ALL", "LANGUAGE"}) {
            const char* value = ::getenv(name);
            Saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        ::setenv("LC_ALL", Language == TLanguage::Japanese ? "ja_JP.UTF-8" : "C.UTF-8", 1);
        ::unsetenv("LANGUAGE");
        UseUserLanguage();
    }
    ~TLanguageScope() {
        for (const auto& [name, value] : Saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::setlocale(LC_ALL, "C");
    }
    TLanguageScope(const TLanguageScope&) = delete;
    TLanguageScope& operator=(const TLanguageScope&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

// Whether a name may hold a control character here: any byte but "/" and
// NUL may be in a POSIX name.
inline bool NamesHoldControls() { return true; }
