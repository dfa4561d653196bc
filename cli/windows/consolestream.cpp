/*
 * Holds every byte in Pending and writes only at sync, which a flush or the destructor calls. The
 * handle is tested once, at construction, for being a console. On a console, sync turns the UTF-8
 * into UTF-16 and hands it to WriteConsoleW in pieces of at most 8192 units; otherwise WriteFile
 * sends the bytes as they are, at most 1 MiB a call.
 */
#include "consolestream.h"

#include "widepath.h"

TConsoleStreamBuf::TConsoleStreamBuf(DWORD StandardHandle) : Handle(::GetStdHandle(StandardHandle)) {
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console, so a file or pipe gets the bytes.
    Console = Handle != nullptr && Handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(Handle, &mode) != 0;
}

// Sends whatever was never flushed.
TConsoleStreamBuf::~TConsoleStreamBuf() { sync(); }

TConsoleStreamBuf::int_type TConsoleStreamBuf::overflow(int_type Byte) {
    if (traits_type::eq_int_type(Byte, traits_type::eof()))
        return traits_type::not_eof(Byte);
    Pending += traits_type::to_char_type(Byte);
    return Byte;
}

std::streamsize TConsoleStreamBuf::xsputn(const char* Bytes, std::streamsize Count) {
    Pending.append(Bytes, static_cast<std::size_t>(Count));
    return Count;
}

// A handle that is missing loses the text and returns -1, so the stream reports failure.
int TConsoleStreamBuf::sync() {
    if (Pending.empty())
        return 0;
    if (Handle == nullptr || Handle == INVALID_HANDLE_VALUE) {
        Pending.clear();
        return -1;
    }
    bool written = true;
    if (Console) {
        std::wstring text;
        // Text that is not UTF-8 (a name from a cp932 world passed on as
        // bytes) is shown with replacement characters rather than lost.
        if (!ToWide(Pending, text)) {
            // The first call measures the UTF-16 length; the second fills the text.
            const int length = ::MultiByteToWideChar(CP_UTF8, 0, Pending.data(), static_cast<int>(Pending.size()),
                                                     nullptr, 0);
            text.resize(static_cast<std::size_t>(length > 0 ? length : 0));
            ::MultiByteToWideChar(CP_UTF8, 0, Pending.data(), static_cast<int>(Pending.size()), text.data(), length);
        }
        for (std::size_t done = 0; done < text.size() && written;) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 8192));
            DWORD put = 0;
            // A call that writes nothing ends the loop rather than spinning on it.
            written = ::WriteConsoleW(Handle, text.data() + done, chunk, &put, nullptr) != 0 && put > 0;
            done += put;
        }
    } else {
        for (std::size_t done = 0; done < Pending.size() && written;) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(Pending.size() - done, 1u << 20));
            DWORD put = 0;
            written = ::WriteFile(Handle, Pending.data() + done, chunk, &put, nullptr) != 0 && put > 0;
            done += put;
        }
    }
    // Cleared on failure too, so a failed write is never sent again.
    Pending.clear();
    return written ? 0 : -1;
}
