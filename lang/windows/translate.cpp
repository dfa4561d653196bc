// The texts on Windows: Japanese when the user's interface language is
// Japanese, English otherwise. The translations are the compiled
// po/ja.po built into the program (catalogue.h), read here in place.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "catalogue.h"
#include "translate.h"

namespace {

bool UseJapanese = false;

// A compiled catalogue (GNU .mo, little-endian, as the build has msgfmt
// write it): a header of 32-bit words, then tables of (length, offset)
// pairs, one for the originals, sorted by their bytes, and one for the
// translations in the same order.
constexpr std::uint32_t MoMagic = 0x950412de;

std::uint32_t Word(std::size_t Offset) {
    std::uint32_t word = 0;
    if (Offset <= JapaneseCatalogueSize && JapaneseCatalogueSize - Offset >= 4) {
        std::memcpy(&word, JapaneseCatalogue + Offset, 4);
    }
    return word;
}

// The string of table entry Index at TableOffset, or null when the entry
// does not lie within the catalogue or does not end in a NUL.
const char* Entry(std::uint32_t TableOffset, std::uint32_t Index) {
    const std::size_t at = std::size_t{TableOffset} + std::size_t{Index} * 8;
    const std::size_t length = Word(at);
    const std::size_t offset = Word(at + 4);
    if (offset > JapaneseCatalogueSize || JapaneseCatalogueSize - offset <= length ||
        JapaneseCatalogue[offset + length] != 0) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(JapaneseCatalogue + offset);
}

// Binary search over the sorted originals.
const char* Lookup(const char* Text) {
    if (Word(0) != MoMagic) {
        return nullptr;
    }
    const std::uint32_t count = Word(8);
    const std::uint32_t originals = Word(12);
    const std::uint32_t translations = Word(16);
    std::uint32_t low = 0;
    std::uint32_t high = count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const char* original = Entry(originals, middle);
        if (original == nullptr) {
            return nullptr;
        }
        const int order = std::strcmp(Text, original);
        if (order == 0) {
            const char* translation = Entry(translations, middle);
            return translation != nullptr && *translation != '\0' ? translation : nullptr;
        }
        if (order < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return nullptr;
}

}  // namespace

void UseUserLanguage() { UseJapanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

const char* Translate(const char* Text) {
    // The empty original is the catalogue's header, not a text.
    if (!UseJapanese || *Text == '\0') {
        return Text;
    }
    const char* translation = Lookup(Text);
    return translation != nullptr ? translation : Text;
}

std::string SystemReason(const std::error_code& Error) {
    if (Error.category() != std::system_category())
        return Error.message();
    // The C++ library asks for the words in the ANSI code page (932 on a
    // Japanese Windows) and keeps the line break of a Japanese message;
    // UTF-16 turned into UTF-8 is the texts' encoding on any Windows.
    wchar_t* words = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        static_cast<DWORD>(Error.value()), 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    const std::unique_ptr<wchar_t, decltype(&::LocalFree)> owned(words, &::LocalFree);
    if (length == 0)
        return Error.message();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string reason(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, words, static_cast<int>(length), reason.data(), size, nullptr, nullptr);
    // One line: a line break within becomes a space, those at the end go,
    // and so does a closing ".", as the C++ library drops it.
    for (char& byte : reason)
        if (byte == '\r' || byte == '\n' || byte == '\t')
            byte = ' ';
    while (!reason.empty() && reason.back() == ' ')
        reason.pop_back();
    if (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason;
}
