#pragma once
// The hot loop, shared by every kernel: 64 bytes at a time, from the masks of the
// bytes that matter (space, newline, NUL) to the chunk starts and word starts of
// the block, counted with popcount. Each kernel's translation unit includes this
// and compiles it for its own instruction set, hence the internal linkage.

#include "block_scanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int chunk_limit = 49;

struct ByteMasks {
    std::uint64_t space;
    std::uint64_t newline;
    std::uint64_t nul;
};

// Bits 0..hi; hi in [-1, 63].
inline std::uint64_t bits_through(int hi) {
    return hi < 0 ? 0 : ~std::uint64_t{0} >> (63 - hi);
}

// a if c, else b, without a branch.
inline std::uint64_t select(bool c, std::uint64_t a, std::uint64_t b) {
    return b ^ ((a ^ b) & -std::uint64_t{c});
}

inline int highest_bit(std::uint64_t x) {
    return 63 - std::countl_zero(x);
}

// Counts the word starts of one block of n bytes (1..64) whose masks have no bits at n and
// above, and moves state past it.
[[gnu::always_inline]] inline unsigned count_block(ScanState &state, ByteMasks m, int n) {
    const std::uint64_t valid = bits_through(n - 1);

    // A chunk starts after every newline, and 49 bytes after the last chunk start
    // when no newline came first. Along a line those fall every 49 bytes, so a block
    // holds at most two for the line running in from before it, and one for a line
    // that starts early in it.
    // On prose every test here is a coin toss, so they are written to compile without
    // branches: conditions become bits, and shifts stay below 64.
    const std::uint64_t line_starts = (m.newline << 1) & valid;
    const int first_line_start = std::min(std::countr_zero(line_starts), n);
    const int phase = static_cast<int>(state.line_bytes % chunk_limit);
    const int until_full = (chunk_limit - phase) * (phase != 0);
    std::uint64_t starts = line_starts;
    starts |= std::uint64_t{until_full < first_line_start} << until_full;
    starts |= std::uint64_t{until_full + chunk_limit < first_line_start}
              << ((until_full + chunk_limit) & 63);
    // Only the last line start that leaves room for 49 bytes can fill a chunk here.
    const std::uint64_t early = line_starts & bits_through(n - 1 - chunk_limit);
    const int from = highest_bit(early | 1);
    const std::uint64_t reach =
        line_starts & ~bits_through(from) & bits_through(from + chunk_limit);
    starts |= std::uint64_t{early != 0 && reach == 0} << ((from + chunk_limit) & 63);

    // The one value carried from block to block; kept to an add and two selects,
    // since every block waits for it.
    const std::uint64_t since_last_line = static_cast<unsigned>(n - highest_bit(line_starts | 1));
    std::uint64_t line_bytes = select(line_starts != 0, since_last_line, state.line_bytes + n);
    line_bytes = select((m.newline >> (n - 1)) & 1, 0, line_bytes);

    // From a NUL to the end of its chunk nothing counts.
    std::uint64_t dead = 0;
    if ((m.nul | std::uint64_t{state.chunk_has_nul}) != 0) [[unlikely]] {
        if (state.chunk_has_nul)
            dead = (starts & -starts) - 1; // up to the first start, or all when there is none
        for (std::uint64_t nuls = m.nul; nuls != 0; nuls &= nuls - 1) {
            const int at = std::countr_zero(nuls);
            const std::uint64_t later_starts = starts & ~bits_through(at);
            dead |= ~bits_through(at) & ((later_starts & -later_starts) - 1);
        }
    }

    const std::uint64_t after_space = (m.space << 1) | std::uint64_t{state.after_space};
    const std::uint64_t word_starts =
        ((starts & ~m.space) | (after_space & ~m.space & ~m.nul & ~starts & ~dead)) & valid;

    state.line_bytes = line_bytes;
    state.after_space = (m.space >> (n - 1)) & 1;
    state.chunk_has_nul = ((dead | m.nul) >> (n - 1)) & 1;
    return static_cast<unsigned>(std::popcount(word_starts));
}

// Runs count_block over data with the kernel's classify(const unsigned char *) -> ByteMasks,
// which reads exactly 64 bytes.
template <class Classify>
[[gnu::always_inline]] inline std::uint64_t scan_blocks(ScanState &state, const char *data,
                                                        std::size_t size, Classify classify) {
    ScanState cursor = state;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    std::uint64_t words = 0;
    std::size_t done = 0;
    for (; size - done >= 64; done += 64)
        words += count_block(cursor, classify(bytes + done), 64);
    if (const int rest = static_cast<int>(size - done); rest > 0) {
        unsigned char tail[64] = {};
        std::memcpy(tail, bytes + done, static_cast<std::size_t>(rest));
        ByteMasks m = classify(tail);
        const std::uint64_t valid = bits_through(rest - 1);
        words += count_block(cursor, {m.space & valid, m.newline & valid, m.nul & valid}, rest);
    }
    state = cursor;
    return words;
}

} // namespace
