// The texts on Windows: Japanese when the user's interface language is
// Japanese, English otherwise. The translations are the compiled
// po/ja.po built into the program (embeddedcatalogue.h), read in place.
#include <windows.h>

#include <memory>

#include "catalogue.h"
#include "embeddedcatalogue.h"
#include "translate.h"

namespace {

bool UseJapanese = false;

}  // namespace

void UseUserLanguage() { UseJapanese = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE; }

const char* Translate(const char* Text) {
    // The empty original is the catalogue's header, not a text.
    if (!UseJapanese || *Text == '\0') {
        return Text;
    }
    const char* translation = LookUpTranslation({JapaneseCatalogue, JapaneseCatalogueSize}, Text);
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
