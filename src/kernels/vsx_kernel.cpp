// The VSX kernel: 16 bytes a compare, gathered into masks by POWER8's bit permute. POWER8
// is Debian's baseline for ppc64el, so it needs no target region and no question to the
// processor.
#include "kernel.h"

#include <altivec.h>

namespace {

bool vsx_runs_here() {
    return true;
}

} // namespace

#include "block_loop.h"

namespace {

using Bytes = __vector unsigned char;
using Doublewords = __vector unsigned long long;

struct Block {
    Bytes part[4];
};

Block load_block(const unsigned char *block) {
    return {{vec_xl(0, block), vec_xl(16, block), vec_xl(32, block), vec_xl(48, block)}};
}

// The top bit of each byte of a compare, byte i's at bit i of the low 16 of the second
// doubleword: the bit permute takes bit 120 - 8i of the register for bit i, and on a
// little-endian machine that is the top bit of byte i.
Doublewords gather_tops(Bytes match) {
    const Bytes top_bits = {120, 112, 104, 96, 88, 80, 72, 64, 56, 48, 40, 32, 24, 16, 8, 0};
    return reinterpret_cast<Doublewords>(vec_vbpermq(match, top_bits));
}

std::uint64_t mask_of(const Block &b, unsigned char byte) {
    const Bytes match = vec_splats(byte);
    Doublewords mask = gather_tops(reinterpret_cast<Bytes>(vec_cmpeq(b.part[0], match)));
    for (int i = 1; i < 4; i++)
        mask |= gather_tops(reinterpret_cast<Bytes>(vec_cmpeq(b.part[i], match))) << (16 * i);
    return mask[1];
}

struct Vsx {
    static constexpr const char *name = "vsx";
    static constexpr auto runs_here = vsx_runs_here;
    // The witness costs as much to fold as the test for a NUL costs.
    using NulFold = NoNulFold;
    static ByteMasks classify(const unsigned char *block, NulFold &) {
        const Block b = load_block(block);
        // The block's smallest byte is 0 exactly when it holds a NUL.
        const Bytes smallest =
            vec_min(vec_min(b.part[0], b.part[1]), vec_min(b.part[2], b.part[3]));
        return {mask_of(b, ' '), mask_of(b, '\n'),
                static_cast<std::uint64_t>(
                    vec_any_eq(smallest, vec_splats(static_cast<unsigned char>(0))))};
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

extern const ScanKernel vsx_kernel = kernel_of<Vsx>();
