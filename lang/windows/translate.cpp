#include "translate.h"

// For now every text is its English key; the catalogue comes next.
void UseUserLanguage() {}

const char* Translate(const char* Text) { return Text; }
