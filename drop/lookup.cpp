// The file-system look-ups of a drop that are the same on every platform.
#include "lookup.h"

#include <algorithm>

#include "filename.h"

namespace {

unsigned char FoldAscii(char Byte) {
    auto byte = static_cast<unsigned char>(Byte);
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B) {
    return std::ranges::equal(A, B, [](char X, char Y) { return FoldAscii(X) == FoldAscii(Y); });
}

// Example: "b.txt" and "A.TXT" fold to "B.TXT" and "A.TXT", so "A.TXT" comes first; "a.txt" and
// "A.txt" fold equal with equal lengths, so plain bytes put "A.txt" first.
bool FoldedLess(const std::string& A, const std::string& B) {
    const std::size_t common = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < common; ++i)
        if (FoldAscii(A[i]) != FoldAscii(B[i]))
            return FoldAscii(A[i]) < FoldAscii(B[i]);
    // A name that is a folded prefix of another sorts first: "a.txt" before "a.txt.txt".
    if (A.size() != B.size())
        return A.size() < B.size();
    return A < B;
}

}  // namespace

// The extension is compared only after FileExtension picks it out of the path's file name.
bool HasTxtExtension(std::string_view Path) { return EqualsIgnoringAsciiCase(FileExtension(Path), ".txt"); }

void SortAsListed(std::vector<std::string>& Names) { std::ranges::sort(Names, FoldedLess); }
