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

} // namespace

#include "neon_masks.h"

namespace {

struct Neon32 : NeonMasks {
    static constexpr const char *name = "neon32";
    static constexpr auto runs_here = neon32_runs_here;
    static constexpr bool popcount_instruction = baseline_has_popcount;
};

} // namespace

extern const ScanKernel neon32_kernel = kernel_of<Neon32>();

PALABRAS_TARGET_REGION_END()
