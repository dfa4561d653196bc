#pragma once

#include <string>

#include "translate.h"

// A few texts of the catalogue and their Japanese, to tell which language
// Translate speaks: with and without placeholders, the first and the last
// in the catalogue's byte order, and texts the catalogue does not hold
// (before, among and after its own), which are themselves in every
// language.
struct TLanguageCase {
    const char* Key;
    const char* Japanese;
};

inline const TLanguageCase LanguageCases[] = {
    {"%s: no such file or folder", "%s: そのようなファイルやフォルダーはありません"},
    {"tavimor-convert: no PATH given", "tavimor-convert: パスが指定されていません"},
    {"Try 'tavimor-convert --help' for more information.", "詳しくは 'tavimor-convert --help' を実行してください。"},
    {"%s: cannot be examined: %s", "%s: 調べられませんでした: %s"},
    {"tavimor: cannot open the window: the display %s cannot be reached",
     "tavimor: ウィンドウを開けません: ディスプレイ %s に接続できません"},
    {"!not in the catalogue", "!not in the catalogue"},
    {"no such text in the catalogue", "no such text in the catalogue"},
    {"~not in the catalogue", "~not in the catalogue"},
};

// Whether every text of the table comes out in Japanese (or in English,
// the key); the texts that do not are listed.
inline std::string LanguageMismatches(bool Japanese) {
    std::string mismatches;
    for (const TLanguageCase& c : LanguageCases) {
        const std::string expected = Japanese ? c.Japanese : c.Key;
        const std::string got = Translate(c.Key);
        if (got != expected)
            mismatches += "\n  " + std::string(c.Key) + " -> " + got + " (expected " + expected + ")";
    }
    return mismatches;
}

// The help's first line in each language, for the runs of the real
// command line.
inline const std::string EnglishUsage = "Usage: tavimor-convert [--party-and-public | --party-only | --public-only]\n";
inline const std::string JapaneseUsage =
    "使い方: tavimor-convert [--party-and-public | --party-only | --public-only]\n";
