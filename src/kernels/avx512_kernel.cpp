// The AVX-512 kernel: 64 bytes a compare, one block, and each compare gives its mask
// straight in a mask register, the NUL mask as cheap as the others. Taken only when
// the processor has AVX-512BW and the bit instructions, and the operating system
// saves the wide registers.
#include "kernel_entry_points.h"
#include "target_region.h"
#include "x86_features.h"

#include <immintrin.h>

bool avx512_runs_here() {
    const X86Features &f = x86_features();
    return f.avx512f && f.avx512bw && f.os_saves_zmm && f.bmi1 && f.bmi2 && f.popcnt && f.lzcnt;
}

// Everything from here on is compiled for AVX-512BW and the bit instructions; it runs
// only after the processor and the operating system said yes.
PALABRAS_TARGET_REGION_BEGIN("avx512f,avx512bw,bmi,bmi2,lzcnt,popcnt")

// popcnt is in the region, so the loop may count bits with it.
#define PALABRAS_POPCOUNT_INSTRUCTION
#include "block_loop.h"

namespace {

ByteMasks classify_avx512(const unsigned char *block) {
    const __m512i v = _mm512_loadu_si512(block);
    return {_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')),
            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')),
            _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512())};
}

// The smallest byte of the blocks taken: 0 when one of them held a NUL.
struct NulAheadAvx512 {
    __m512i smallest;
    NulAheadAvx512() : smallest(_mm512_set1_epi8(-1)) {}
    void take(const unsigned char *block) {
        smallest = _mm512_min_epu8(smallest, _mm512_loadu_si512(block));
    }
    bool holds_nul() const { return _mm512_test_epi8_mask(smallest, smallest) != ~0ull; }
};

} // namespace

[[gnu::flatten]] std::uint64_t count_word_starts_avx512(ScanState &state, const char *data,
                                                        std::size_t size) {
    return scan_blocks<NulAheadAvx512>(state, data, size, classify_avx512, nul_mask_from_classify);
}

PALABRAS_TARGET_REGION_END()
