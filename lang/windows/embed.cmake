# cmake -DInput=MO -DOutput=CPP -P embed.cmake: writes the compiled
# catalogue MO as a C++ array, for the programs to carry inside. The
# same catalogue gives the same source, byte for byte.
file(READ ${Input} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Sixteen bytes a line keeps the file readable.
set(bytes "")
set(at 0)
while(at LESS digits)
  string(SUBSTRING "${hex}" ${at} 32 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," chunk "${chunk}")
  string(APPEND bytes "    ${chunk}\n")
  math(EXPR at "${at} + 32")
endwhile()
file(WRITE ${Output}.new
"// Made by the build from po/ja.po (compiled by msgfmt); not to be edited.
#include <cstddef>

#include \"embeddedcatalogue.h\"

extern const unsigned char JapaneseCatalogue[] = {
${bytes}};
extern const std::size_t JapaneseCatalogueSize = ${size};
")
file(COPY_FILE ${Output}.new ${Output} ONLY_IF_DIFFERENT)
file(REMOVE ${Output}.new)
