#pragma once
// The bit operations of the loop. Builtins rather than <bit>: see block_loop.h on linkage.

#include <cstdint>

namespace {

// Bits 0..hi; none when hi is negative (callers pass down to -49), all when it is 63.
inline std::uint64_t bits_through(int hi) {
    return hi < 0 ? 0 : ~std::uint64_t{0} >> (63 - hi);
}

// Bit i set when byte i follows a byte of mask: the mask shifted up by one, with the bit
// that the previous block carries out of its byte 63 carried into byte 0.
inline std::uint64_t following(std::uint64_t mask, std::uint64_t carried_in) {
    return (mask << 1) | carried_in;
}

// Leading zeros of nonzero x only.
inline int leading_zeros(std::uint64_t x) {
    return __builtin_clzll(x);
}

// The builtin where the kernel says it is one instruction (Kernel::popcount_instruction).
// Elsewhere (the x86-64 baseline, RISC-V, MIPS, 32-bit ARM) g++ would call libgcc's
// __popcountdi2 in every block, and the same count inline is faster.
template <bool instruction> inline unsigned popcount(std::uint64_t x) {
    if constexpr (instruction) {
        return static_cast<unsigned>(__builtin_popcountll(x));
    } else {
        x -= (x >> 1) & 0x5555555555555555;
        x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
        x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0f;
        return static_cast<unsigned>((x * 0x0101010101010101) >> 56);
    }
}

// The bits of a and b together, inline: the two counts share the last steps, where each
// field has room for both.
inline unsigned popcount_sum(std::uint64_t a, std::uint64_t b) {
    a -= (a >> 1) & 0x5555555555555555;
    b -= (b >> 1) & 0x5555555555555555;
    a = (a & 0x3333333333333333) + ((a >> 2) & 0x3333333333333333);
    b = (b & 0x3333333333333333) + ((b >> 2) & 0x3333333333333333);
    std::uint64_t x = a + b;
    x = (x & 0x0f0f0f0f0f0f0f0f) + ((x >> 4) & 0x0f0f0f0f0f0f0f0f);
    return static_cast<unsigned>((x * 0x0101010101010101) >> 56);
}

// Bits up to and including the lowest set bit; all of them when there is none.
inline std::uint64_t through_lowest(std::uint64_t x) {
    return x ^ (x - 1);
}

} // namespace
