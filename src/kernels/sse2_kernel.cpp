// The SSE2 kernel: 16 bytes a compare. Every x86-64 processor has SSE2; a 32-bit x86
// build asks the processor first.
#include "kernel_entry_points.h"
#include "target_region.h"
#include "x86_features.h"

#include <immintrin.h>

bool sse2_runs_here() {
#if defined(__SSE2__)
    return true;
#else
    return x86_features().sse2;
#endif
}

PALABRAS_TARGET_REGION_BEGIN("sse2")

#include "block_loop.h"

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
    // The block's smallest byte is 0 exactly when it holds a NUL: one mask instead of four,
    // which measured faster on prose than the whole NUL mask and no slower on NULs.
    __m128i smallest = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block));
    for (int i = 1; i < 4; i++)
        smallest = _mm_min_epu8(smallest,
                                _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i)));
    const std::uint64_t nul_seen = static_cast<std::uint16_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(smallest, _mm_setzero_si128())));
    return {sse2_mask(block, ' '), sse2_mask(block, '\n'), nul_seen};
}

std::uint64_t nul_mask_sse2(const unsigned char *block, ByteMasks) {
    return sse2_mask(block, '\0');
}

// The smallest byte of the blocks taken, in each of 16 lanes: 0 in one when a block held a
// NUL. Four minimums a block instead of the witness's three, a compare and a test: prose
// 1.07 times as fast from a file.
struct NulAheadSse2 {
    __m128i smallest;
    NulAheadSse2() : smallest(_mm_set1_epi8(-1)) {}
    void take(const unsigned char *block) {
        const auto *v = reinterpret_cast<const __m128i *>(block);
        const __m128i low = _mm_min_epu8(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
        const __m128i high = _mm_min_epu8(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3));
        smallest = _mm_min_epu8(smallest, _mm_min_epu8(low, high));
    }
    bool holds_nul() const {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(smallest, _mm_setzero_si128())) != 0;
    }
};

} // namespace

[[gnu::flatten]] std::uint64_t count_word_starts_sse2(ScanState &state, const char *data,
                                                      std::size_t size) {
    return scan_blocks<NulAheadSse2>(state, data, size, classify_sse2, nul_mask_sse2);
}

PALABRAS_TARGET_REGION_END()
