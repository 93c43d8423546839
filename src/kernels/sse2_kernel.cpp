// The SSE2 kernel: 16 bytes a compare. Every x86-64 processor has SSE2; a 32-bit x86
// build asks the processor first.
#include "kernel.h"
#include "target_region.h"
#include "x86_features.h"

#include <immintrin.h>

namespace {

bool sse2_runs_here() {
#if defined(__SSE2__)
    return true;
#else
    return x86_features().sse2;
#endif
}

} // namespace

PALABRAS_TARGET_REGION_BEGIN("sse2")

#include "block_loop.h"

namespace {

struct Block {
    __m128i part[4];
};

// Each part loaded once and held in a register: folded into every compare, the load would
// read the bytes again for each mask.
Block load_block(const unsigned char *block) {
    Block b;
    for (int i = 0; i < 4; i++) {
        b.part[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
        asm("" : "+x"(b.part[i]));
    }
    return b;
}

std::uint64_t mask_of(const Block &b, char byte) {
    const __m128i match = _mm_set1_epi8(byte);
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; i++)
        mask |= std::uint64_t{static_cast<std::uint16_t>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(b.part[i], match)))}
                << (16 * i);
    return mask;
}

struct Sse2 {
    static constexpr const char *name = "sse2";
    static constexpr auto runs_here = sse2_runs_here;
    // The smallest byte of the blocks folded, in each of 16 lanes: 0 in one when a block
    // held a NUL.
    struct NulFold {
        __m128i smallest = _mm_set1_epi8(-1);
        bool holds_nul() const {
            return _mm_movemask_epi8(_mm_cmpeq_epi8(smallest, _mm_setzero_si128())) != 0;
        }
    };
    // The block's smallest byte is 0 exactly when it holds a NUL: one mask instead of four.
    static ByteMasks classify(const unsigned char *block, NulFold &fold) {
        const Block b = load_block(block);
        const __m128i smallest =
            _mm_min_epu8(_mm_min_epu8(b.part[0], b.part[1]), _mm_min_epu8(b.part[2], b.part[3]));
        fold.smallest = _mm_min_epu8(fold.smallest, smallest);
        const std::uint64_t nul_seen = static_cast<std::uint16_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(smallest, _mm_setzero_si128())));
        return {mask_of(b, ' '), mask_of(b, '\n'), nul_seen};
    }
    static ByteMasks classify_whole(const unsigned char *block) {
        const Block b = load_block(block);
        return {mask_of(b, ' '), mask_of(b, '\n'), mask_of(b, '\0')};
    }
    static constexpr bool nul_mask_in_classify = false;
    static constexpr bool binary_stretches = false;
    static constexpr PairOrder pair_order = PairOrder::classified_together;
    static constexpr std::size_t fetch_ahead_bytes = 0;
    static constexpr std::size_t text_fetch_ahead_bytes = 0;
    static constexpr bool popcount_instruction = baseline_has_popcount;
};

} // namespace

extern const ScanKernel sse2_kernel = kernel_of<Sse2>();

PALABRAS_TARGET_REGION_END()
