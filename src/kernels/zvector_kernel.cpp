// The z/Architecture vector kernel: 16 bytes a compare, with the vector facility of z13
// and later. Debian's s390x baseline predates it, so the kernel is taken only when the
// operating system reports the facility, and its code is compiled for z13 in a target
// region.
#include "kernel.h"
#include "target_region.h"

#include <sys/auxv.h>

namespace {

bool zvector_runs_here() {
    return (getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0;
}

} // namespace

PALABRAS_TARGET_REGION_BEGIN("arch=z13")

#include "block_loop.h"

namespace {

// The compiler's own vectors, which need no language extension (-mzvector) to compile.
using Bytes = unsigned char __attribute__((vector_size(16)));
using Words = unsigned int __attribute__((vector_size(16)));
using Doublewords = unsigned long long __attribute__((vector_size(16)));

struct Block {
    Bytes part[4];
};

Block load_block(const unsigned char *block) {
    Block b;
    __builtin_memcpy(&b, block, sizeof b);
    return b;
}

// The mask of 16 bytes' compare, bits 0..7 in the first doubleword and 8..15 in the
// second, each shifted up by shift. There is no bit gather before z14: each byte keeps its
// place among four, each word sums its four bytes and moves them to its place among four
// words, and each doubleword sums its two words.
Doublewords gathered(Bytes match, unsigned shift) {
    const Bytes place = {1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8};
    const Words word_place = {0, 4, 0, 4};
    const Words sums = __builtin_s390_vsumb(match & place, Bytes{}) << word_place;
    return __builtin_s390_vsumgf(sums, Words{}) << shift;
}

std::uint64_t mask_of(const Block &b, unsigned char byte) {
    const Bytes match = Bytes{} + byte;
    Doublewords mask{};
    for (int i = 0; i < 4; i++)
        mask |= gathered(reinterpret_cast<Bytes>(b.part[i] == match), 16 * i);
    return mask[0] | mask[1] << 8;
}

struct Zvector {
    static constexpr const char *name = "zvector";
    static constexpr auto runs_here = zvector_runs_here;
    // The witness costs as much to fold as the test for a NUL costs.
    using NulFold = NoNulFold;
    static ByteMasks classify(const unsigned char *block, NulFold &) {
        const Block b = load_block(block);
        // The block's smallest byte is 0 exactly when it holds a NUL.
        const Bytes smallest = __builtin_s390_vmnlb(__builtin_s390_vmnlb(b.part[0], b.part[1]),
                                                    __builtin_s390_vmnlb(b.part[2], b.part[3]));
        const Doublewords nul = reinterpret_cast<Doublewords>(smallest == Bytes{});
        return {mask_of(b, ' '), mask_of(b, '\n'), nul[0] | nul[1]};
    }
    static ByteMasks classify_whole(const unsigned char *block) {
        const Block b = load_block(block);
        return {mask_of(b, ' '), mask_of(b, '\n'), mask_of(b, 0)};
    }
    static constexpr bool nul_mask_in_classify = false;
    static constexpr bool binary_stretches = false;
    static constexpr PairOrder pair_order = PairOrder::classified_together;
    static constexpr std::size_t fetch_ahead_bytes = 0;
    static constexpr std::size_t text_fetch_ahead_bytes = 0;
    static constexpr bool popcount_instruction = true;
};

} // namespace

extern const ScanKernel zvector_kernel = kernel_of<Zvector>();

PALABRAS_TARGET_REGION_END()
