// Byte scanner for the JSON codec: finds the next byte that ends a plain
// run of string text, sixteen bytes at a time where SSE2 is available. The
// parser and the writer both stop there.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zd::detail {

// The first byte in [p, end) that a string scanner must look at: a double
// quote, a backslash, a control byte or a byte of 0x80 and above (which the
// parser checks for well-formed UTF-8). Answers end when there is none.
#if defined(__SSE2__)
// One bit per byte of the sixteen that findStringSpecial() stops at.
inline int stringSpecialMask(__m128i chunk) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // Signed compare: bytes 0x80-0xFF are negative, so they count as "below
    // 0x20" together with the control bytes.
    const __m128i space = _mm_set1_epi8(0x20);
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                                   _mm_cmplt_epi8(chunk, space));
    return _mm_movemask_epi8(special);
}
#endif

inline const char* findStringSpecial(const char* p, const char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        int mask = stringSpecialMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        auto b = static_cast<unsigned char>(*p);
        if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80) return p;
    }
    return end;
}

} // namespace zd::detail
