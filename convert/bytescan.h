#pragma once

// The one look the converter takes at every byte of a log: where among 64
// bytes each of a few byte values stands, a bit per byte. Sixteen bytes are
// compared at a time where the processor has SSE2 (every x86-64 processor,
// with GCC, Clang and MinGW alike); elsewhere a plain loop gives the same
// bits.

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Bytes marked at once, a bit each in one word.
constexpr std::size_t MarkRun = 64;

// For each of Wanted, in its order, the places among the MarkRun bytes from
// Bytes on where it stands (bit i for Bytes[i]); all must be readable.
template <char... Wanted>
inline std::array<std::uint64_t, sizeof...(Wanted)> MarksOf(const char* Bytes) {
    std::array<std::uint64_t, sizeof...(Wanted)> marks{};
    std::size_t k = 0;
#if defined(__SSE2__)
    const auto markOne = [&](char Byte) {
        for (std::size_t i = 0; i < MarkRun; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i));
            const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(Byte))));
            marks[k] |= std::uint64_t{hits} << i;
        }
        ++k;
    };
#else
    const auto markOne = [&](char Byte) {
        for (std::size_t i = 0; i < MarkRun; ++i)
            marks[k] |= std::uint64_t{Bytes[i] == Byte} << i;
        ++k;
    };
#endif
    (markOne(Wanted), ...);
    return marks;
}
