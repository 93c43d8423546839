#pragma once
// What the two NEON kernels share, AArch64's and 32-bit Arm's: a block in four registers,
// and its masks gathered by pairwise adds. A kernel's file includes <arm_neon.h> before its
// target region, and block_loop.h inside it; then it defines add_pairs and smallest_byte for
// its architecture, and includes this.

#include "block_loop.h"

namespace {

struct Block {
    uint8x16_t part[4];
};

Block load_block(const unsigned char *block) {
    return {{vld1q_u8(block), vld1q_u8(block + 16), vld1q_u8(block + 32), vld1q_u8(block + 48)}};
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

// The traits both kernels share; each adds its name, its question and its popcount.
struct NeonMasks {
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
    static constexpr std::size_t text_fetch_ahead_bytes = 0;
};

} // namespace
