// The RISC-V vector kernel (RVV 1.0): a block in one load, each mask in one compare. V is
// beyond Debian's riscv64 baseline (RV64GC), so the kernel is taken only when the operating
// system reports it. clang has no target region for V, and its intrinsics' header needs V
// for the whole file: the build compiles this file alone for RV64GCV, and nothing of it but
// runs_here runs before runs_here has said yes.
#include "kernel.h"

#include <riscv_vector.h>
#include <sys/auxv.h>
#include <sys/prctl.h>

namespace {

// Linux reports V where the processor has it, yet a thread may be forbidden its use, and
// then a vector instruction raises SIGILL. The control that says so came with Linux's
// support for V (6.5), after the headers the build may have, so its values are written out
// here; where there is none to ask, as under qemu-user, the call fails and V is free to use.
constexpr int get_vector_control = 70;
constexpr int vector_control_of_thread = 0x3;
constexpr int vector_forbidden = 1;

// Compiled for V too, as the whole file is: two calls and bit tests, with no loop and no
// copy that the compiler could give to the vector unit. The headers name no bit for V; the
// operating system reports each single-letter extension at its letter's place.
bool rvv_runs_here() {
    if ((getauxval(AT_HWCAP) & (1UL << ('V' - 'A'))) == 0)
        return false;
    const int control = prctl(get_vector_control, 0, 0, 0, 0);
    return control < 0 || (control & vector_control_of_thread) != vector_forbidden;
}

} // namespace

#include "block_loop.h"

namespace {

// V means vector registers of 128 bits or more, so a group of four holds a block and the
// vector length asked for is always granted.
constexpr std::size_t block_bytes = 64;

// The compares take no operand from memory, so this is the block's one read.
vuint8m4_t load_block(const unsigned char *block) {
    return vle8_v_u8m4(block, block_bytes);
}

// A mask register holds bit i for byte i, in order, and the store of its first 64 bits is
// the only way clang's intrinsics give to move it to a general register.
std::uint64_t mask_of(vuint8m4_t bytes, unsigned char byte) {
    std::uint64_t mask;
    vsm_v_b2(reinterpret_cast<unsigned char *>(&mask), vmseq_vx_u8m4_b2(bytes, byte, block_bytes),
             block_bytes);
    return mask;
}

ByteMasks masks_of(const unsigned char *block) {
    const vuint8m4_t bytes = load_block(block);
    return {mask_of(bytes, ' '), mask_of(bytes, '\n'), mask_of(bytes, '\0')};
}

struct Rvv {
    static constexpr const char *name = "rvv";
    static constexpr auto runs_here = rvv_runs_here;
    // A fold would live in a vector register, and a struct cannot hold one.
    using NulFold = NoNulFold;
    // The whole NUL mask costs a store and a load, as a witness would cost its move to a
    // general register: so classify gives the whole mask, and a block with a NUL is read once.
    static ByteMasks classify(const unsigned char *block, NulFold &) { return masks_of(block); }
    static ByteMasks classify_whole(const unsigned char *block) { return masks_of(block); }
    static constexpr bool nul_mask_in_classify = true;
    // With the whole mask at hand, binary bytes are spared the test.
    static constexpr bool binary_stretches = true;
    static constexpr PairOrder pair_order = PairOrder::classified_together;
    // RV64GCV has no prefetch instruction to ask with.
    static constexpr std::size_t fetch_ahead_bytes = 0;
    static constexpr std::size_t text_fetch_ahead_bytes = 0;
    static constexpr bool popcount_instruction = baseline_has_popcount;
};

} // namespace

extern const ScanKernel rvv_kernel = kernel_of<Rvv>();
