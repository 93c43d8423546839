// The AVX2 kernel: 32 bytes a compare, with the bit instructions that came with it. Taken
// only when the processor reports all of them.
#include "kernel.h"
#include "target_region.h"
#include "x86_features.h"

#include <immintrin.h>

namespace {

bool avx2_runs_here() {
    const X86Features &f = x86_features();
    return f.avx2 && f.os_saves_ymm && f.bmi1 && f.bmi2 && f.popcnt && f.lzcnt;
}

} // namespace

// Everything from here on is compiled for AVX2 and the bit instructions that come with it
// (lzcnt matters: bsr is slow on some processors); it runs only after the processor said it
// has them all.
PALABRAS_TARGET_REGION_BEGIN("avx2,bmi,bmi2,lzcnt,popcnt")

#include "block_loop.h"

namespace {

struct Halves {
    __m256i lo, hi;
};

// Each half loaded once and held in a register: folded into every compare, the load would
// read the bytes again for each mask.
Halves load_halves(const unsigned char *block) {
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block));
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + 32));
    asm("" : "+x"(lo), "+x"(hi));
    return {lo, hi};
}

std::uint64_t match_bits(const Halves &h, __m256i match) {
    return std::uint64_t{
               static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(h.lo, match)))} |
           std::uint64_t{
               static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(h.hi, match)))}
               << 32;
}

struct Avx2 {
    static constexpr const char *name = "avx2";
    static constexpr auto runs_here = avx2_runs_here;
    // The smallest byte of the blocks folded, in each of 32 lanes: 0 in one when a block
    // held a NUL.
    struct NulFold {
        __m256i smallest = _mm256_set1_epi8(-1);
        bool holds_nul() const {
            return _mm256_movemask_epi8(_mm256_cmpeq_epi8(smallest, _mm256_setzero_si256())) != 0;
        }
    };
    // One mask of the halves' minimum tells whether there is a NUL at all: the whole NUL
    // mask costs more on prose, and text has none.
    static ByteMasks classify(const unsigned char *block, NulFold &fold) {
        const Halves h = load_halves(block);
        const __m256i smallest = _mm256_min_epu8(h.lo, h.hi);
        fold.smallest = _mm256_min_epu8(fold.smallest, smallest);
        const std::uint64_t nul_seen = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(smallest, _mm256_setzero_si256())));
        return {match_bits(h, _mm256_set1_epi8(' ')), match_bits(h, _mm256_set1_epi8('\n')),
                nul_seen};
    }
    static ByteMasks classify_whole(const unsigned char *block) {
        const Halves h = load_halves(block);
        return {match_bits(h, _mm256_set1_epi8(' ')), match_bits(h, _mm256_set1_epi8('\n')),
                match_bits(h, _mm256_setzero_si256())};
    }
    static constexpr bool nul_mask_in_classify = false;
    // Where a block holds a NUL too often for the test to pay, the whole mask does.
    static constexpr bool binary_stretches = true;
    // A pair's masks sit in general registers, and classified together they spill.
    static constexpr PairOrder pair_order = PairOrder::classified_in_turn;
    // A slower scan than AVX-512's wants its bytes less far ahead.
    static constexpr std::size_t fetch_ahead_bytes = 1024;
    // Text goes through a pair faster than binary bytes do, and wants its bytes further
    // ahead; the processor's own prefetch fell behind it on a file just written.
    static constexpr std::size_t text_fetch_ahead_bytes = 2048;
    static constexpr bool popcount_instruction = true;
};

} // namespace

extern const ScanKernel avx2_kernel = kernel_of<Avx2>();

PALABRAS_TARGET_REGION_END()
