#pragma once

#include <cstddef>

// The Japanese catalogue as msgfmt compiles it (GNU .mo), built into the
// program from po/ja.po.
extern const unsigned char JapaneseCatalogue[];
extern const std::size_t JapaneseCatalogueSize;
