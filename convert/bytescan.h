#pragma once

// Finding the next of a few byte values in a run of bytes, the one search
// the converter makes over every byte of a log. Sixteen bytes are compared
// at a time where the processor has SSE2 (every x86-64 processor, with GCC,
// Clang and MinGW alike); elsewhere a plain loop gives the same answer.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TAVIMOR_SCAN_SSE2 1
#else
#define TAVIMOR_SCAN_SSE2 0
#endif

// Bytes compared at once: one SSE2 register.
constexpr std::ptrdiff_t ScanVector = 16;
// Bytes marked at once, a bit each in one word; also the step of the
// search, four vectors a round.
constexpr std::ptrdiff_t MarkRun = 64;
static_assert(MarkRun == std::numeric_limits<std::uint64_t>::digits && MarkRun % ScanVector == 0);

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

// The same for the MarkRun bytes from Bytes on.
template <char... Wanted>
inline std::uint64_t HitsIn64(const char* Bytes) {
    std::uint64_t hits = 0;
    for (std::ptrdiff_t i = 0; i < MarkRun; i += ScanVector)
        hits |= std::uint64_t{HitsIn<Wanted...>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i)))} << i;
    return hits;
}
#endif

}  // namespace bytescan_detail

// The first byte in [From, To) that is one of Wanted, or To when there is
// none. Never reads outside [From, To).
template <char... Wanted>
inline const char* FindFirstOf(const char* From, const char* To) {
#if TAVIMOR_SCAN_SSE2
    // Sixty-four bytes a round: nearly every line of a log ends within the
    // first, so the loop's end is foreseen instead of mispredicted.
    while (To - From >= MarkRun) {
        const std::uint64_t hits = bytescan_detail::HitsIn64<Wanted...>(From);
        if (hits != 0)
            return From + std::countr_zero(hits);
        From += MarkRun;
    }
    while (To - From >= ScanVector) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(From));
        if (const unsigned hits = bytescan_detail::HitsIn<Wanted...>(block); hits != 0)
            return From + std::countr_zero(hits);
        From += ScanVector;
    }
#endif
    return FindFirstOfPlain<Wanted...>(From, To);
}

// The last byte equal to Wanted in [From, To), or null when there is none.
// Any byte from Floor on may be read as well: a short run before To then
// still takes one comparison of sixteen bytes instead of a loop.
template <char Wanted>
inline const char* FindLast([[maybe_unused]] const char* Floor, const char* From, const char* To) {
#if TAVIMOR_SCAN_SSE2
    while (To > From && To - Floor >= ScanVector) {
        const char* const base = To - ScanVector;
        unsigned hits = bytescan_detail::HitsIn<Wanted>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base)));
        if (base < From)
            hits &= ~0u << (From - base);
        if (hits != 0)
            return base + (std::bit_width(hits) - 1);
        To = base;
    }
#endif
    while (To > From)
        if (*--To == Wanted)
            return To;
    return nullptr;
}

// The places among the MarkRun bytes from From on where one of Wanted
// stands (bit i for From[i]); all must be readable. Two of these on the same
// bytes, one after the other, load them once.
template <char... Wanted>
inline std::uint64_t MarksInWhole64(const char* From) {
#if TAVIMOR_SCAN_SSE2
    return bytescan_detail::HitsIn64<Wanted...>(From);
#else
    std::uint64_t marks = 0;
    for (std::ptrdiff_t i = 0; i < MarkRun; ++i)
        marks |= std::uint64_t{((From[i] == Wanted) || ...)} << i;
    return marks;
#endif
}

// The places among the MarkRun bytes from From on where one of Wanted
// stands (bit i for From[i]), none at or past To. With these at hand a reader
// finds the next LF, CR or whatever it looks for with a shift and a bit
// search, however many times it looks within the MarkRun bytes.
template <char... Wanted>
inline std::uint64_t MarksIn64(const char* From, const char* To) {
    const std::ptrdiff_t size = std::min(To - From, MarkRun);
    std::uint64_t marks = 0;
#if TAVIMOR_SCAN_SSE2
    alignas(ScanVector) char padded[MarkRun];
    if (size < MarkRun) {
        // Only the bytes of the run are read; the marks of the padding are
        // cleared below.
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, From, static_cast<std::size_t>(size));
        From = padded;
    }
    marks = bytescan_detail::HitsIn64<Wanted...>(From);
    if (size < MarkRun)
        marks &= (std::uint64_t{1} << size) - 1;
#else
    for (std::ptrdiff_t i = 0; i < size; ++i)
        marks |= std::uint64_t{((From[i] == Wanted) || ...)} << i;
#endif
    return marks;
}
