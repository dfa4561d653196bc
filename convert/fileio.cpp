// What the file classes do alike on every platform: they only hand their
// handle on or give it back through the platform's Close.
#include "fileio.h"

#include <utility>

TInputFile::TInputFile(TInputFile&& Other) noexcept
    : Handle(std::exchange(Other.Handle, Closed)), FileId(Other.FileId), Links(Other.Links) {}

TInputFile& TInputFile::operator=(TInputFile&& Other) noexcept {
    if (this != &Other) {
        Close();
        Handle = std::exchange(Other.Handle, Closed);
        FileId = Other.FileId;
        Links = Other.Links;
    }
    return *this;
}

TInputFile::~TInputFile() { Close(); }
