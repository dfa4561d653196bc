#pragma once

// Finding the next of a few byte values in a run of bytes, the one search
// the converter makes over every byte of a log. Sixteen bytes are compared
// at a time where the processor has SSE2 (every x86-64 processor, with GCC,
// Clang and MinGW alike); elsewhere a plain loop gives the same answer.

#include <bit>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TAVIMOR_SCAN_SSE2 1
#else
#define TAVIMOR_SCAN_SSE2 0
#endif

// The same search a byte at a time: the fallback, and the tail of a run
// too short for a whole comparison.
template <char... Wanted>
inline const char* FindFirstOfPlain(const char* From, const char* To) {
    while (From != To && ((*From != Wanted) && ...))
        ++From;
    return From;
}

namespace bytescan_detail {

#if TAVIMOR_SCAN_SSE2
// A mask with bit i set where byte i of Block is one of Wanted.
template <char... Wanted>
inline unsigned HitsIn(__m128i Block) {
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(Block, _mm_set1_epi8(Wanted)))), ...);
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

}  // namespace bytescan_detail

// The first byte in [From, To) that is one of Wanted, or To when there is
// none. Never reads outside [From, To).
template <char... Wanted>
inline const char* FindFirstOf(const char* From, const char* To) {
#if TAVIMOR_SCAN_SSE2
    while (To - From >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From));
        if (const unsigned hits = bytescan_detail::HitsIn<Wanted...>(block); hits != 0)
            return From + std::countr_zero(hits);
        From += 16;
    }
#endif
    return FindFirstOfPlain<Wanted...>(From, To);
}
