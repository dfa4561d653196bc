#pragma once

#include <windows.h>

#include <cstdlib>
#include <string>

// The code page suites run once per system code page that matters: 1252
// (an English Windows; Wine under LANG=C.UTF-8) and 932 (a Japanese one;
// Wine under LANG=ja_JP.UTF-8). The run says which one it expects through
// TAVIMOR_EXPECT_CODE_PAGE, so that a locale missing on the machine fails
// loudly instead of testing the wrong thing.
inline std::string CodePageMismatch() {
    const char* expected = std::getenv("TAVIMOR_EXPECT_CODE_PAGE");
    if (expected == nullptr || std::to_string(::GetACP()) == expected)
        return {};
    return "the system code page is " + std::to_string(::GetACP()) + ", not " + expected;
}

// Names that no single code page gets right: Korean, which code page 932
// cannot hold, and folders whose code page 932 form has 0x5C ("\") as its
// second byte: ソ is 0x83 0x5C, 表 is 0x95 0x5C.
inline const std::string Korean = "한국어";
inline const std::string So = "ソ";
inline const std::string Hyo = "表";
