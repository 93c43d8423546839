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

// At the x86-64 baseline g++ calls libgcc's __popcountdi2 here; HACKING.md's tuning notes
// say what inlining the same sequence measured.
inline unsigned popcount(std::uint64_t x) {
    return static_cast<unsigned>(__builtin_popcountll(x));
}

// Bits up to and including the lowest set bit; all of them when there is none.
inline std::uint64_t through_lowest(std::uint64_t x) {
    return x ^ (x - 1);
}

} // namespace
