#pragma once

// The one look the converter takes at every byte of a log: where among 64
// bytes each of a few byte values stands, a bit per byte. SSE2 compares
// sixteen bytes at a time (every x86-64 processor has it); elsewhere a
// plain loop gives the same bits.

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

constexpr std::size_t MarkRun = 64;  // bytes marked at once, a bit each

// For each of Wanted, in its order, where it stands among the MarkRun bytes
// from Bytes on (bit i for Bytes[i]); all must be readable.
template <char... Wanted>
inline std::array<std::uint64_t, sizeof...(Wanted)> MarksOf(const char* Bytes) {
    std::array<std::uint64_t, sizeof...(Wanted)> marks{};
#if defined(__SSE2__)
    for (std::size_t i = 0; i < MarkRun; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i));
        std::uint64_t* m = marks.data();
        ((*m++ |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(Wanted))))}
                  << i),
         ...);
    }
#else
    for (std::size_t i = 0; i < MarkRun; ++i) {
        std::uint64_t* m = marks.data();
        ((*m++ |= std::uint64_t{Bytes[i] == Wanted} << i), ...);
    }
#endif
    return marks;
}
