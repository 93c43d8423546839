// The NEON kernel for 32-bit Arm (ARMv7): 16 bytes a compare. NEON is optional there, so
// the kernel asks the operating system, and its code is compiled for NEON in a target
// region, so that the rest of the program is not.
#include "kernel.h"
#include "target_region.h"

#include <arm_neon.h>
#include <asm/hwcap.h>
#include <sys/auxv.h>

namespace {

bool neon32_runs_here() {
    return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
}

} // namespace

PALABRAS_TARGET_REGION_BEGIN("fpu=neon")

#include "block_loop.h"

namespace {

struct Block {
    uint8x16_t part[4];
};

Block load_block(const unsigned char *block) {
    return {{vld1q_u8(block), vld1q_u8(block + 16), vld1q_u8(block + 32), vld1q_u8(block + 48)}};
}

// The sums of adjacent bytes: those of first in the low half, those of second in the high.
uint8x16_t add_pairs(uint8x16_t first, uint8x16_t second) {
    return vcombine_u8(vpadd_u8(vget_low_u8(first), vget_high_u8(first)),
                       vpadd_u8(vget_low_u8(second), vget_high_u8(second)));
}

std::uint8_t smallest_byte(uint8x16_t bytes) {
    uint8x8_t smallest = vmin_u8(vget_low_u8(bytes), vget_high_u8(bytes));
    for (int round = 0; round < 3; round++)
        smallest = vpmin_u8(smallest, smallest);
    return vget_lane_u8(smallest, 0);
}

// NEON has no movemask. Each byte of a compare keeps the one bit of its place among eight,
// and pairwise adds sum each eight bytes into one: two rounds leave, for the 64 bytes, 16
// bytes of four bits each, in order.
uint8x16_t half_gathered(const Block &b, uint8x16_t match) {
    const uint8x16_t place = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    uint8x16_t m[4];
    for (int i = 0; i < 4; i++)
        m[i] = vandq_u8(vceqq_u8(b.part[i], match), place);
    return add_pairs(add_pairs(m[0], m[1]), add_pairs(m[2], m[3]));
}

// The last round of adds gathers two masks at once: the first in the low half, the second
// in the high one. The lanes are in memory order only on a little-endian machine, which is
// the only kind the build gives this kernel.
uint64x2_t gather_two(uint8x16_t first, uint8x16_t second) {
    return vreinterpretq_u64_u8(add_pairs(first, second));
}

struct Neon32 {
    static constexpr const char *name = "neon32";
    static constexpr auto runs_here = neon32_runs_here;
    // The witness costs as much to fold as the test for a NUL costs.
    using NulFold = NoNulFold;
    static ByteMasks classify(const unsigned char *block, NulFold &) {
        const Block b = load_block(block);
        const uint64x2_t masks =
            gather_two(half_gathered(b, vdupq_n_u8(' ')), half_gathered(b, vdupq_n_u8('\n')));
        // The block's smallest byte is 0 exactly when it holds a NUL.
        const uint8x16_t smallest =
            vminq_u8(vminq_u8(b.part[0], b.part[1]), vminq_u8(b.part[2], b.part[3]));
        return {vgetq_lane_u64(masks, 0), vgetq_lane_u64(masks, 1),
                static_cast<std::uint64_t>(smallest_byte(smallest) == 0)};
    }
    static ByteMasks classify_whole(const unsigned char *block) {
        const Block b = load_block(block);
        const uint64x2_t masks =
            gather_two(half_gathered(b, vdupq_n_u8(' ')), half_gathered(b, vdupq_n_u8('\n')));
        const uint8x16_t nul = half_gathered(b, vdupq_n_u8(0));
        return {vgetq_lane_u64(masks, 0), vgetq_lane_u64(masks, 1),
                vgetq_lane_u64(gather_two(nul, nul), 0)};
    }
    static constexpr bool nul_mask_in_classify = false;
    static constexpr bool binary_stretches = false;
    static constexpr PairOrder pair_order = PairOrder::classified_together;
    static constexpr std::size_t fetch_ahead_bytes = 0;
    static constexpr bool popcount_instruction = baseline_has_popcount;
};

} // namespace

extern const ScanKernel neon32_kernel = kernel_of<Neon32>();

PALABRAS_TARGET_REGION_END()
