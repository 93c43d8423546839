#pragma once
// The hot loop, shared by every kernel: 64 bytes at a time, from the masks of the
// bytes that matter (space, newline, NUL) to the chunk starts and word starts of
// the block, counted with popcount. Each kernel's translation unit includes this
// and compiles it for its own instruction set, hence the internal linkage.
//
// On prose every test here is a coin toss, so the block's work is written to compile
// without branches: conditions become bits, and shifts stay below 64.

#include "block_scanner.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr int chunk_limit = 49;

// What a kernel's classify returns for 64 bytes. The NUL mask itself is asked for
// separately, and only when nul_seen says there is one: text has none.
struct ByteMasks {
    std::uint64_t space;
    std::uint64_t newline;
    std::uint64_t nul_seen; // nonzero when the block holds a NUL
};

// Bits 0..hi; hi in [-1, 63].
inline std::uint64_t bits_through(int hi) {
    return hi < 0 ? 0 : ~std::uint64_t{0} >> (63 - hi);
}

// Takes 49 off x once x reaches it: x mod 49 for x below 98.
inline std::uint64_t wrap_chunk(std::uint64_t x) {
    return x - chunk_limit * (x >= chunk_limit);
}

// Where chunks open in a block that no newline interrupts, by how many bytes of the
// open chunk came before it: every 49 bytes, twice at most in 64.
constexpr std::array<std::uint64_t, chunk_limit> chunk_starts_by_phase = [] {
    std::array<std::uint64_t, chunk_limit> table{};
    for (int phase = 0; phase < chunk_limit; phase++)
        for (int at = (chunk_limit - phase) % chunk_limit; at < 64; at += chunk_limit)
            table[phase] |= std::uint64_t{1} << at;
    return table;
}();

// ScanState in registers: full-width fields spare the loop its zero extensions.
struct Cursor {
    std::uint64_t chunk_bytes;
    std::uint64_t after_space;
    std::uint64_t chunk_has_nul;
};

// Counts the word starts of one block of n bytes (1..64) whose masks have no bits at n and
// above, and moves state past it. nul_mask() gives the block's NUL mask, likewise cut to n.
template <class NulMask>
[[gnu::always_inline]] inline unsigned count_block(Cursor &state, ByteMasks m, int n,
                                                   NulMask nul_mask) {
    // Only this file makes states, and it keeps chunk_bytes in range; the compiler can
    // then drop the checks that would otherwise guard the table and the wrap below.
    if (state.chunk_bytes >= chunk_limit)
        __builtin_unreachable();
    const std::uint64_t valid = bits_through(n - 1);

    // A chunk starts after every newline, and 49 bytes after the last chunk start
    // when no newline came first: along the line running in from before the block,
    // up to its first newline, and after the last line start that leaves room for
    // 49 bytes, when no newline follows it in time.
    const std::uint64_t line_starts = (m.newline << 1) & valid;
    const std::uint64_t before_first_line = (line_starts - 1) & ~line_starts;
    std::uint64_t starts =
        line_starts | (chunk_starts_by_phase[state.chunk_bytes] & before_first_line & valid);
    // The candidate is the last line start early enough; it fills a chunk when the next
    // line start, necessarily later than the early ones, comes after the 49 bytes.
    const std::uint64_t early_lines = bits_through(n - 1 - chunk_limit);
    // With no early line start, from comes out as 63 and fill_at lies past any next_line.
    const auto leading = static_cast<std::uint64_t>(std::countl_zero(line_starts & early_lines));
    const std::uint64_t fill_at = ((63 ^ leading) & 63) + chunk_limit;
    const auto next_line = static_cast<std::uint64_t>(std::countr_zero(line_starts & ~early_lines));
    starts |= (fill_at - next_line) >> 63 << (fill_at & 63); // the bit when fill_at < next_line

    // The one value carried from block to block, so kept short: every block waits for
    // it. It is the bytes after the last newline, or those of the open chunk plus this
    // block, mod 49.
    const auto after_last_newline =
        static_cast<std::uint64_t>(n - 64 + std::countl_zero(m.newline));
    const std::uint64_t carried = state.chunk_bytes + static_cast<unsigned>(n); // below 113
    const std::uint64_t chunk_bytes =
        wrap_chunk(m.newline != 0 ? after_last_newline : wrap_chunk(carried));

    // A word starts at a chunk start that is not a space, and at a byte after a space
    // that is neither a space nor NUL, unless a NUL came before it in its chunk.
    const std::uint64_t after_space = (m.space << 1) | state.after_space;
    std::uint64_t word_starts = (starts | after_space) & ~m.space & valid;

    // A NUL starts no word after a space, and from a NUL to the end of its chunk nothing
    // counts; the chunk starts themselves stay out of that stretch.
    bool chunk_has_nul = false;
    if ((m.nul_seen | state.chunk_has_nul) != 0) [[unlikely]] {
        const std::uint64_t nul = nul_mask();
        std::uint64_t dead = 0;
        if (state.chunk_has_nul)
            dead = (starts & -starts) - 1; // up to the first start, or all when there is none
        for (std::uint64_t nuls = nul; nuls != 0; nuls &= nuls - 1) {
            const int at = std::countr_zero(nuls);
            const std::uint64_t later_starts = starts & ~bits_through(at);
            dead |= ~bits_through(at) & ((later_starts & -later_starts) - 1);
        }
        word_starts &= ~dead & ~(nul & ~starts);
        chunk_has_nul = chunk_bytes != 0 && (((dead | nul) >> (n - 1)) & 1);
    }

    state.chunk_bytes = chunk_bytes;
    state.after_space = (m.space >> (n - 1)) & 1;
    state.chunk_has_nul = chunk_has_nul;
    return static_cast<unsigned>(std::popcount(word_starts));
}

// Runs count_block over data with a kernel's classify(const unsigned char *) -> ByteMasks and
// nul_mask(const unsigned char *) -> std::uint64_t, which read exactly 64 bytes.
template <class Classify, class NulMask>
[[gnu::always_inline]] inline std::uint64_t scan_blocks(ScanState &state, const char *data,
                                                        std::size_t size, Classify classify,
                                                        NulMask nul_mask) {
    Cursor cursor{static_cast<std::uint64_t>(state.chunk_bytes), state.after_space,
                  state.chunk_has_nul};
    const auto *block = reinterpret_cast<const unsigned char *>(data);
    const auto *last_full = block + (size - size % 64);
    std::uint64_t words = 0;
    // Two blocks a turn: both classified first, which gives the processor more to overlap.
    if ((size / 64) % 2 != 0) {
        words += count_block(cursor, classify(block), 64, [&] { return nul_mask(block); });
        block += 64;
    }
    for (; block != last_full; block += 128) {
        const ByteMasks first = classify(block);
        const ByteMasks second = classify(block + 64);
        words += count_block(cursor, first, 64, [&] { return nul_mask(block); });
        words += count_block(cursor, second, 64, [&] { return nul_mask(block + 64); });
    }
    if (const int rest = static_cast<int>(size % 64); rest > 0) {
        // The padding is NULs, so the tail always takes the NUL path, with the mask cut.
        unsigned char tail[64] = {};
        std::memcpy(tail, block, static_cast<std::size_t>(rest));
        const ByteMasks m = classify(tail);
        const std::uint64_t valid = bits_through(rest - 1);
        words += count_block(cursor, {m.space & valid, m.newline & valid, 1}, rest,
                             [&] { return nul_mask(tail) & valid; });
    }
    state = {static_cast<int>(cursor.chunk_bytes), cursor.after_space != 0,
             cursor.chunk_has_nul != 0};
    return words;
}

} // namespace
