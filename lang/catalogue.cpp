#include "catalogue.h"

#include <cstdint>
#include <cstring>

namespace {

// A header of 32-bit words, then tables of (length, offset) pairs, one for
// the originals, sorted by their bytes, and one for the translations in
// the same order.
constexpr std::uint32_t MoMagic = 0x950412de;

std::uint32_t Word(std::span<const unsigned char> Catalogue, std::size_t Offset) {
    std::uint32_t word = 0;
    if (Offset <= Catalogue.size() && Catalogue.size() - Offset >= 4)
        for (std::size_t k = 0; k < 4; ++k)
            word |= std::uint32_t{Catalogue[Offset + k]} << (8 * k);
    return word;
}

// The string of table entry Index at TableOffset, or null when the entry
// does not lie within the catalogue or does not end in a NUL.
const char* Entry(std::span<const unsigned char> Catalogue, std::uint32_t TableOffset, std::uint32_t Index) {
    const std::size_t at = std::size_t{TableOffset} + std::size_t{Index} * 8;
    const std::size_t length = Word(Catalogue, at);
    const std::size_t offset = Word(Catalogue, at + 4);
    if (offset > Catalogue.size() || Catalogue.size() - offset <= length || Catalogue[offset + length] != 0)
        return nullptr;
    return reinterpret_cast<const char*>(Catalogue.data() + offset);
}

}  // namespace

const char* LookUpTranslation(std::span<const unsigned char> Catalogue, const char* Text) {
    if (Word(Catalogue, 0) != MoMagic)
        return nullptr;
    const std::uint32_t count = Word(Catalogue, 8);
    const std::uint32_t originals = Word(Catalogue, 12);
    const std::uint32_t translations = Word(Catalogue, 16);
    // Binary search over the sorted originals.
    std::uint32_t low = 0;
    std::uint32_t high = count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const char* original = Entry(Catalogue, originals, middle);
        if (original == nullptr)
            return nullptr;
        const int order = std::strcmp(Text, original);
        if (order == 0) {
            const char* translation = Entry(Catalogue, translations, middle);
            return translation != nullptr && *translation != '\0' ? translation : nullptr;
        }
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}
