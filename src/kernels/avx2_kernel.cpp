// The AVX2 kernel: 32 bytes a compare, with the bit instructions that came with it. Taken
// only when the processor reports all of them.
#include "kernel_entry_points.h"
#include "target_region.h"
#include "x86_features.h"

#include <immintrin.h>

bool avx2_runs_here() {
    const X86Features &f = x86_features();
    return f.avx2 && f.os_saves_ymm && f.bmi1 && f.bmi2 && f.popcnt && f.lzcnt;
}

// Everything from here on is compiled for AVX2 and the bit instructions that come with it
// (lzcnt matters: bsr is slow on some processors); it runs only after the processor said it
// has them all.
PALABRAS_TARGET_REGION_BEGIN("avx2,bmi,bmi2,lzcnt,popcnt")

// popcnt is in the region, so the loop may count bits with it.
#define PALABRAS_POPCOUNT_INSTRUCTION
// A slower scan than AVX-512's wants its bytes less far ahead: random bytes from a file
// just written took 0.94-0.96 times as long with 1 KiB as with 2 KiB (HACKING.md, tuning
// notes).
#define PALABRAS_FETCH_AHEAD_BYTES 1024
#include "block_loop.h"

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
    // One mask of the halves' minimum tells whether there is a NUL at all: the whole NUL
    // mask here measured slower on prose and no faster on NULs.
    const std::uint64_t nul_seen = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(lo, hi), _mm256_setzero_si256())));
    return {match_bits(_mm256_cmpeq_epi8(lo, space), _mm256_cmpeq_epi8(hi, space)),
            match_bits(_mm256_cmpeq_epi8(lo, newline), _mm256_cmpeq_epi8(hi, newline)), nul_seen};
}

std::uint64_t nul_mask_avx2(const unsigned char *block, ByteMasks) {
    const __m256i zero = _mm256_setzero_si256();
    return match_bits(_mm256_cmpeq_epi8(load_low(block), zero),
                      _mm256_cmpeq_epi8(load_high(block), zero));
}

// For binary stretches, where a block holds a NUL too often for the test to pay.
ByteMasks classify_avx2_whole(const unsigned char *block) {
    const __m256i lo = load_low(block);
    const __m256i hi = load_high(block);
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i newline = _mm256_set1_epi8('\n');
    const __m256i zero = _mm256_setzero_si256();
    return {match_bits(_mm256_cmpeq_epi8(lo, space), _mm256_cmpeq_epi8(hi, space)),
            match_bits(_mm256_cmpeq_epi8(lo, newline), _mm256_cmpeq_epi8(hi, newline)),
            match_bits(_mm256_cmpeq_epi8(lo, zero), _mm256_cmpeq_epi8(hi, zero))};
}

// The smallest byte of the blocks taken, in each of 32 lanes: 0 in one when a block held a
// NUL.
struct NulAheadAvx2 {
    __m256i smallest;
    NulAheadAvx2() : smallest(_mm256_set1_epi8(-1)) {}
    void take(const unsigned char *block) {
        smallest = _mm256_min_epu8(smallest, _mm256_min_epu8(load_low(block), load_high(block)));
    }
    bool holds_nul() const {
        return _mm256_movemask_epi8(_mm256_cmpeq_epi8(smallest, _mm256_setzero_si256())) != 0;
    }
};

} // namespace

[[gnu::flatten]] std::uint64_t count_word_starts_avx2(ScanState &state, const char *data,
                                                      std::size_t size) {
    // Each block classified just before its step: a pair's masks sit in general registers.
    return scan_blocks<NulAheadAvx2, PairOrder::classified_in_turn>(
        state, data, size, classify_avx2, nul_mask_avx2, classify_avx2_whole);
}

PALABRAS_TARGET_REGION_END()
