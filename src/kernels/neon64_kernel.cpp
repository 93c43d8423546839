// The NEON kernel for AArch64: 16 bytes a compare. Advanced SIMD is part of every AArch64
// processor, so it needs no target region and no question to the processor.
#include "kernel.h"

#include <arm_neon.h>

namespace {

bool neon64_runs_here() {
    return true;
}

} // namespace

#include "block_loop.h"

namespace {

// The sums of adjacent bytes: those of first in the low half, those of second in the high.
uint8x16_t add_pairs(uint8x16_t first, uint8x16_t second) {
    return vpaddq_u8(first, second);
}

std::uint8_t smallest_byte(uint8x16_t bytes) {
    return vminvq_u8(bytes);
}

} // namespace

#include "neon_masks.h"

namespace {

struct Neon64 : NeonMasks {
    static constexpr const char *name = "neon64";
    static constexpr auto runs_here = neon64_runs_here;
    static constexpr bool popcount_instruction = true;
};

} // namespace

extern const ScanKernel neon64_kernel = kernel_of<Neon64>();
