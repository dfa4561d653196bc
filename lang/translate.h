#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

// The program's own texts (not the log's bytes, which are never decoded)
// in the user's language: Japanese under a Japanese locale or interface
// language, English otherwise. English is the key; each translation lives
// once, in the catalogue under po/, and each platform gets what it needs
// from it at build time.

// Picks the language for the rest of the run. Call once, first in main.
void UseUserLanguage();

// Text in the user's language; Text itself when there is no translation.
// Its argument must be a string literal, or a text written as data and
// marked with TranslateLater (options/optiontable.h): that is how the
// catalogue's extractor finds the texts.
const char* Translate(const char* Text);

// Pattern with each "%s" replaced by the next of Args, in order, and "%%"
// by "%". Translations keep the placeholders, so the arguments (a path,
// an option) stay where the language wants them.
std::string FormatText(std::string_view Pattern, std::initializer_list<std::string_view> Args);

// The system's own words for Error, as put after a text's "%s", in UTF-8
// like the texts and on one line: the system's language and charset are
// the user's, which need be neither.
std::string SystemReason(const std::error_code& Error);
