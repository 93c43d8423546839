// The x86-64 kernels: SSE2, which every x86-64 has, and AVX2, taken only when the
// processor reports it. Only the byte classification differs between them.
#include "scan_kernels.h"

#include <immintrin.h>

#include "scan_loop.h"

namespace {

std::uint64_t sse2_mask(const unsigned char *block, char byte) {
    const __m128i match = _mm_set1_epi8(byte);
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; i++) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
        mask |=
            std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, match)))}
            << (16 * i);
    }
    return mask;
}

ByteMasks classify_sse2(const unsigned char *block) {
    // The block's smallest byte is 0 exactly when it holds a NUL: one mask instead of four.
    __m128i smallest = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
    for (int i = 1; i < 4; i++)
        smallest = _mm_min_epu8(smallest,
                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i)));
    const std::uint64_t nul_seen = static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(smallest, _mm_setzero_si128())));
    return {sse2_mask(block, ' '), sse2_mask(block, '\n'), nul_seen};
}

std::uint64_t nul_mask_sse2(const unsigned char *block) {
    return sse2_mask(block, '\0');
}

} // namespace

std::uint64_t count_word_starts_sse2(ScanState &state, const char *data, std::size_t size) {
    return scan_blocks(state, data, size, classify_sse2, nul_mask_sse2);
}

// Everything from here on is compiled for AVX2 and the bit instructions that come with it
// (lzcnt matters: bsr is slow on some processors); it runs only after the processor said it
// has them all.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt"))),                \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,lzcnt,popcnt")
#endif

namespace {

std::uint64_t match_bits(__m256i lo_match, __m256i hi_match) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lo_match))} |
           std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(hi_match))} << 32;
}

__m256i load_low(const unsigned char *block) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
}

__m256i load_high(const unsigned char *block) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
}

ByteMasks classify_avx2(const unsigned char *block) {
    const __m256i lo = load_low(block);
    const __m256i hi = load_high(block);
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i newline = _mm256_set1_epi8('\n');
    // One mask of the halves' minimum tells whether there is a NUL at all.
    const std::uint64_t nul_seen = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(lo, hi), _mm256_setzero_si256())));
    return {match_bits(_mm256_cmpeq_epi8(lo, space), _mm256_cmpeq_epi8(hi, space)),
            match_bits(_mm256_cmpeq_epi8(lo, newline), _mm256_cmpeq_epi8(hi, newline)), nul_seen};
}

std::uint64_t nul_mask_avx2(const unsigned char *block) {
    const __m256i zero = _mm256_setzero_si256();
    return match_bits(_mm256_cmpeq_epi8(load_low(block), zero),
                      _mm256_cmpeq_epi8(load_high(block), zero));
}

} // namespace

std::uint64_t count_word_starts_avx2(ScanState &state, const char *data, std::size_t size) {
    return scan_blocks(state, data, size, classify_avx2, nul_mask_avx2);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
