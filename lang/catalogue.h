#pragma once

#include <span>

// A compiled catalogue (GNU .mo) read in place, as the build has msgfmt
// write it: little-endian, whatever the machine. Windows reads the one
// built into its programs this way; the manual pages' generator reads the
// build's own.

// The translation of Text in Catalogue, or null when it holds none (or an
// empty one, or the catalogue is not one).
const char* LookUpTranslation(std::span<const unsigned char> Catalogue, const char* Text);
