// The AVX-512 kernel: 64 bytes a compare, one block, and each compare gives its mask
// straight in a mask register, the NUL mask as cheap as the others. Taken only when
// the processor has AVX-512BW and the bit instructions, and the operating system
// saves the wide registers.
#include "kernel.h"
#include "target_region.h"
#include "x86_features.h"

#include <immintrin.h>

namespace {

bool avx512_runs_here() {
    const X86Features &f = x86_features();
    return f.avx512f && f.avx512bw && f.os_saves_zmm && f.bmi1 && f.bmi2 && f.popcnt && f.lzcnt;
}

} // namespace

// Everything from here on is compiled for AVX-512BW and the bit instructions; it runs
// only after the processor and the operating system said yes.
PALABRAS_TARGET_REGION_BEGIN("avx512f,avx512bw,bmi,bmi2,lzcnt,popcnt")

#include "block_loop.h"

namespace {

struct Avx512 {
    static constexpr const char *name = "avx512";
    static constexpr auto runs_here = avx512_runs_here;
    // The smallest byte of the blocks folded: 0 when one of them held a NUL.
    struct NulFold {
        __m512i smallest = _mm512_set1_epi8(-1);
        bool holds_nul() const { return _mm512_test_epi8_mask(smallest, smallest) != ~0ull; }
    };
    // The block loaded once and held in a register: folded into every compare, the load
    // would read the bytes again for each mask.
    static __m512i load(const unsigned char *block) {
        __m512i v = _mm512_loadu_si512(block);
        asm("" : "+v"(v));
        return v;
    }
    static ByteMasks classify(const unsigned char *block, NulFold &fold) {
        const __m512i v = load(block);
        fold.smallest = _mm512_min_epu8(fold.smallest, v);
        return {_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')),
                _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')),
                _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512())};
    }
    static ByteMasks classify_whole(const unsigned char *block) {
        const __m512i v = load(block);
        return {_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')),
                _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')),
                _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512())};
    }
    static constexpr bool nul_mask_in_classify = true;
    static constexpr bool binary_stretches = true;
    static constexpr PairOrder pair_order = PairOrder::classified_together;
    static constexpr std::size_t fetch_ahead_bytes = 2048;
    // Its text scan lost when it asked ahead: the processor keeps up on its own.
    static constexpr std::size_t text_fetch_ahead_bytes = 0;
    static constexpr bool popcount_instruction = true;
};

} // namespace

extern const ScanKernel avx512_kernel = kernel_of<Avx512>();

PALABRAS_TARGET_REGION_END()
