#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

// The code page suites run once per system code page that matters: 1252
// (an English Windows) and 932 (a Japanese one). Under Wine the code page
// follows the Linux locale that scripts/wine-run starts it in and names in
// TAVIMOR_WINE_LOCALE; a locale missing on the machine then fails loudly
// here instead of testing the wrong code page. Elsewhere nothing is
// expected.
inline std::string CodePageMismatch() {
    const char* locale = std::getenv("TAVIMOR_WINE_LOCALE");
    if (locale == nullptr)
        return {};
    const UINT expected = std::string(locale).starts_with("ja_JP") ? 932 : 1252;
    if (::GetACP() == expected)
        return {};
    return "the system code page is " + std::to_string(::GetACP()) + ", not " + std::to_string(expected) +
           " as under " + locale;
}

// Names that no single code page gets right: Korean, which code page 932
// cannot hold, and folders whose code page 932 form has 0x5C ("\") as its
// second byte: ソ is 0x83 0x5C, 表 is 0x95 0x5C.
inline const std::string Korean = "한국어";
inline const std::string So = "ソ";
inline const std::string Hyo = "表";
