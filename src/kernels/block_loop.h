#pragma once
// The hot loop, shared by every kernel: 64 bytes at a time, from the masks of the
// bytes that matter (space, newline, NUL) to the chunk starts and word starts of
// the block, counted with popcount. Each kernel's file includes this inside its own
// target region, so it is compiled once per instruction set.
//
// Everything here has internal linkage and calls only compiler builtins: a standard
// library template instantiated here would have the same name as its baseline twin in
// another kernel's file, and the linker would keep either one.
//
// On prose every test here is a coin toss, so the block's work is written to compile
// without branches: conditions become bits, and shifts stay below 64.

#include "word_scan.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr int chunk_limit = 49;

// What a kernel's classify returns for 64 bytes. A kernel for which the NUL mask costs
// more than a witness returns only the witness, and its nul_mask makes the mask, which
// is asked for only when the witness says there is a NUL: text has none.
struct ByteMasks {
    std::uint64_t space;
    std::uint64_t newline;
    std::uint64_t nul; // the NUL mask, or a witness: nonzero when the block holds a NUL
};

// Bits 0..hi; none when hi is negative (callers pass down to -49), all when it is 63.
inline std::uint64_t bits_through(int hi) {
    return hi < 0 ? 0 : ~std::uint64_t{0} >> (63 - hi);
}

// Bit i set when byte i follows a byte of mask: the mask shifted up by one, with the bit
// that the previous block carries out of its byte 63 carried into byte 0.
inline std::uint64_t following(std::uint64_t mask, std::uint64_t carried_in) {
    return (mask << 1) | carried_in;
}

// Builtins rather than <bit>, for the reason above. Leading zeros of nonzero x only.
inline int leading_zeros(std::uint64_t x) {
    return __builtin_clzll(x);
}

// At the x86-64 baseline g++ calls libgcc's __popcountdi2 here, a straight-line SWAR
// sequence: inlining the same sequence measured +1% on the portable kernel and +5% on
// SSE2, within the noise of the machine (g++ 12.2, AMD EPYC Zen 4, 128 KiB of prose).
inline unsigned ones(std::uint64_t x) {
    return static_cast<unsigned>(__builtin_popcountll(x));
}

// The open chunk's length is carried unreduced, below 113 (48 plus a block), and the
// tables take it mod 49; that keeps the reduction off the one value every block waits for.
constexpr int carried_limit = chunk_limit + 64;

// All lookups of the loop in one object, so that one register addresses them. Each table
// replaced arithmetic that measured slower, with g++ 12.2 on an AMD EPYC (Zen 4), AVX2
// kernel: after_block instead of a remainder by 49, 20% more throughput at 128 KiB and
// 49.5 instead of 61.0 million instructions for 64 MiB of prose (callgrind, whole
// program); start_after_line instead of a shift by the leading zeros, 5% and 49.5
// instead of 56.3 million.
struct ChunkTables {
    // The carried length after 64 more bytes without a newline: its value mod 49, plus 64.
    std::uint64_t after_block[carried_limit];
    // Where chunks open in a block that no newline interrupts, by the carried length:
    // every 49 bytes, twice at most in 64.
    std::uint64_t starts_by_phase[carried_limit];
    // The chunk start 49 bytes after a line start in the block's first 15 bytes, by the
    // leading zeros of its bit with bit 0 added, which no line start here takes (a line
    // start at 0 comes from the carried length) and which spares a test for zero: 63
    // stands for no line start and gives none.
    std::uint64_t start_after_line[64];
};

constexpr ChunkTables chunk_tables = [] {
    ChunkTables t{};
    for (int carried = 0; carried < carried_limit; carried++) {
        const int phase = carried % chunk_limit;
        t.after_block[carried] = static_cast<std::uint64_t>(phase + 64);
        for (int at = (chunk_limit - phase) % chunk_limit; at < 64; at += chunk_limit)
            t.starts_by_phase[carried] |= std::uint64_t{1} << at;
    }
    for (int at = 1; at + chunk_limit < 64; at++)
        t.start_after_line[63 - at] = std::uint64_t{1} << (at + chunk_limit);
    return t;
}();

// Bits up to and including the lowest set bit; all of them when there is none.
inline std::uint64_t through_lowest(std::uint64_t x) {
    return x ^ (x - 1);
}

// The chunk start 49 bytes after the last of the line starts in x, all in bits 1 to 14,
// or 0 when x has none: a branch on x == 0 would be a coin toss on prose.
inline std::uint64_t chunk_start_after_last_line(std::uint64_t x) {
    return chunk_tables.start_after_line[static_cast<unsigned>(leading_zeros(x | 1))];
}

// ScanState in registers: full-width fields spare the loop its zero extensions.
struct Cursor {
    std::uint64_t chunk_bytes; // unreduced, below carried_limit
    std::uint64_t after_space;
    std::uint64_t chunk_has_nul;
};

// Counts the word starts of one block of n bytes (1..64) whose masks have no bits at n and
// above, and moves state past it. nul_mask() gives the block's NUL mask, likewise cut to n.
template <bool nul_every_block, class NulMask>
[[gnu::always_inline]] inline unsigned count_block(Cursor &state, ByteMasks m, int n,
                                                   NulMask nul_mask, unsigned &blocks_with_nul) {
    // Only this file makes cursors, and it keeps chunk_bytes in range; the compiler can
    // then drop the checks that would otherwise guard the tables.
    if (state.chunk_bytes >= carried_limit)
        __builtin_unreachable();
    const std::uint64_t valid = bits_through(n - 1);

    // A chunk starts after every newline, and 49 bytes after the last chunk start
    // when no newline came first: along the line running in from before the block,
    // up to its first newline, and 49 bytes after the last line start early enough,
    // unless a later line start comes first. Bits at a line start, which the masks
    // below let through, are line starts anyway.
    const std::uint64_t line_starts = following(m.newline, 0) & valid;
    std::uint64_t starts = line_starts | (chunk_tables.starts_by_phase[state.chunk_bytes] &
                                          through_lowest(line_starts));
    const std::uint64_t early_lines = bits_through(n - 1 - chunk_limit);
    starts |= chunk_start_after_last_line(line_starts & early_lines) &
              through_lowest(line_starts & ~early_lines) & valid;

    // The one value carried from block to block, so kept short: every block waits for
    // it. It is the bytes after the last newline, or those of the open chunk plus this
    // block. On prose a block without a newline is a coin toss, so the choice must be a
    // conditional move: the empty asm makes the second value exist before it, or
    // compilers branch around its load. Both do without it (g++ 12.2, clang 14), and the
    // program then took 12-15% (g++) and 15-24% (clang) longer on 64 MiB of prose from
    // the page cache, on an AMD EPYC (Zen 4).
    std::uint64_t carried =
        chunk_tables.after_block[state.chunk_bytes] - static_cast<std::uint64_t>(64 - n);
    asm("" : "+r"(carried));
    const std::uint64_t chunk_bytes =
        m.newline != 0 ? static_cast<std::uint64_t>(n - 64 + leading_zeros(m.newline)) : carried;

    // A word starts at a chunk start that is not a space, and at a byte after a space
    // that is neither a space nor NUL, unless a NUL came before it in its chunk.
    const std::uint64_t after_space = following(m.space, state.after_space);
    std::uint64_t word_starts = (starts | after_space) & ~m.space & valid;

    // A NUL starts no word after a space, and from a chunk's first NUL to its end nothing
    // counts; the chunk start itself stays out of that stretch. Between two starts the
    // bits that are not starts form one run of ones; added to it, the run's lowest seed
    // carries up through the rest of the run and stops at the next start, clearing the
    // stretch: one addition for all NULs. A NUL seeds its own byte, and the byte after
    // it for a NUL at a start; a chunk that came in with a NUL seeds byte 0, so that the
    // same addition kills it up to the first start, or through the block when none comes.
    // What is carried is whether the last byte is dead: a chunk that ends with the block
    // leaves a start at the next one's byte 0, where that stops.
    std::uint64_t chunk_has_nul = 0;
    if (nul_every_block || (m.nul | state.chunk_has_nul) != 0) {
        // Counted here, where text never comes, so that text pays nothing for it.
        blocks_with_nul += m.nul != 0;
        const std::uint64_t nul = nul_mask();
        // A block of NULs alone, as the empty pages of a disk image or a sparse file give
        // block after block, needs none of that: its chunk starts are its word starts.
        if (nul == valid) {
            word_starts = starts & valid;
            chunk_has_nul = 1;
        } else {
            const std::uint64_t inside = ~starts;
            const std::uint64_t seeds = (nul | following(nul, state.chunk_has_nul)) & inside;
            const std::uint64_t dead = (inside & ~(inside + seeds)) | seeds;
            word_starts &= ~dead;
            chunk_has_nul = ((dead | nul) >> (n - 1)) & 1;
        }
    }

    state.chunk_bytes = chunk_bytes;
    state.after_space = (m.space >> (n - 1)) & 1;
    state.chunk_has_nul = chunk_has_nul;
    return static_cast<unsigned>(ones(word_starts));
}

// How many whole blocks from block on, up to end, hold only NULs.
inline std::size_t nul_blocks(const unsigned char *block, const unsigned char *end) {
    const unsigned char *at = block;
    for (; at != end; at += 64) {
        std::uint64_t any = 0;
        for (int i = 0; i < 64; i += 8) {
            std::uint64_t word;
            __builtin_memcpy(&word, at + i, 8);
            any |= word;
        }
        if (any != 0)
            break;
    }
    return static_cast<std::size_t>(at - block) / 64;
}

// Counts bytes of NULs alone, without a newline, so without a scan: each chunk that opens
// among them opens with a NUL, which counts one, and nothing else counts.
inline std::uint64_t count_nul_run(Cursor &cursor, std::size_t bytes) {
    if (bytes == 0)
        return 0;
    const std::size_t phase = cursor.chunk_bytes % chunk_limit;
    const std::size_t first_start = (chunk_limit - phase) % chunk_limit;
    cursor = {(phase + bytes) % chunk_limit, 0, 1};
    return first_start < bytes ? (bytes - 1 - first_start) / chunk_limit + 1 : 0;
}

// Scans the pairs of blocks from block to end, which is a whole number of pairs away, and
// gives back how many of the blocks held a NUL.
template <bool nul_every_block, class Classify, class NulMask>
[[gnu::always_inline]] inline unsigned scan_pairs(Cursor &cursor, const unsigned char *&block,
                                                  const unsigned char *end, std::uint64_t &words,
                                                  Classify classify, NulMask nul_mask) {
    unsigned blocks_with_nul = 0;
    for (; block != end; block += 128) {
        const ByteMasks first = classify(block);
        const ByteMasks second = classify(block + 64);
        words += count_block<nul_every_block>(
            cursor, first, 64, [&] { return nul_mask(block, first); }, blocks_with_nul);
        words += count_block<nul_every_block>(
            cursor, second, 64, [&] { return nul_mask(block + 64, second); }, blocks_with_nul);
    }
    return blocks_with_nul;
}

// Runs count_block over data with a kernel's classify(const unsigned char *) -> ByteMasks and
// nul_mask(const unsigned char *, ByteMasks) -> std::uint64_t, which read exactly 64 bytes;
// a kernel whose classify returns the NUL mask passes masks_hold_nul as its nul_mask, and
// may ask for nul_mask_is_free.
template <bool nul_mask_is_free = false, class Classify, class NulMask>
[[gnu::always_inline]] inline std::uint64_t scan_blocks(ScanState &state, const char *data,
                                                        std::size_t size, Classify classify,
                                                        NulMask nul_mask) {
    Cursor cursor{static_cast<std::uint64_t>(state.chunk_bytes), state.after_space,
                  state.chunk_has_nul};
    const auto *block = reinterpret_cast<const unsigned char *>(data);
    const auto *last_full = block + (size - size % 64);
    std::uint64_t words = 0;
    // Two blocks a turn: both classified first, which gives the processor more to overlap.
    // It saves 4% of the instructions (49.5 instead of 51.6 million for 64 MiB of prose);
    // on an AMD EPYC (Zen 4) with g++ 12.2 the time is the same within the noise.
    unsigned unused = 0;
    if ((size / 64) % 2 != 0) {
        const ByteMasks m = classify(block);
        words += count_block<false>(
            cursor, m, 64, [&] { return nul_mask(block, m); }, unused);
        block += 64;
    }
    // By 4 KiB, each opening with the NULs alone that it starts with, counted without a
    // scan: 256 MiB of NULs from the page cache took 1.24 times as long as the bare read
    // loop scanned, and 0.80 times counted so (AVX-512 kernel, AMD EPYC Zen 4).
    bool mixed = false;
    while (block != last_full) {
        const std::size_t left = static_cast<std::size_t>(last_full - block);
        const auto *end = block + (left < 4096 ? left : 4096);
        // The empty pages of a disk image or a sparse file; elsewhere it costs a look at one
        // block. An even number, so that what is left is whole pairs.
        const std::size_t nul_run = nul_blocks(block, end) & ~std::size_t{1};
        words += count_nul_run(cursor, 64 * nul_run);
        block += 64 * nul_run;
        if constexpr (!nul_mask_is_free) {
            scan_pairs<false>(cursor, block, end, words, classify, nul_mask);
        } else {
            // Binary input holds a NUL in about one block of five, and the branch around the
            // NUL path then costs more than the path; text has none, and there the branch is
            // free. So each 4 KiB is scanned the way the one before it calls for. With the
            // AVX-512 kernel on an AMD EPYC (Zen 4), 256 MiB of random bytes from the page
            // cache took 1.57 times as long as the bare read loop with the branch in every
            // block, and 1.22 times scanned this way; text and NULs took as long as before.
            const unsigned blocks_with_nul =
                mixed ? scan_pairs<true>(cursor, block, end, words, classify, nul_mask)
                      : scan_pairs<false>(cursor, block, end, words, classify, nul_mask);
            mixed = blocks_with_nul > 4 && blocks_with_nul < 60;
        }
    }
    if (const int rest = static_cast<int>(size % 64); rest > 0) {
        // The padding is NULs, so the tail always takes the NUL path, with the mask cut.
        unsigned char tail[64] = {};
        __builtin_memcpy(tail, block, static_cast<std::size_t>(rest));
        const ByteMasks m = classify(tail);
        const std::uint64_t valid = bits_through(rest - 1);
        words += count_block<false>(
            cursor, {m.space & valid, m.newline & valid, 1}, rest,
            [&] { return nul_mask(tail, m) & valid; }, unused);
    }
    state = {static_cast<int>(chunk_tables.after_block[cursor.chunk_bytes] - 64),
             cursor.after_space != 0, cursor.chunk_has_nul != 0};
    return words;
}

// The nul_mask of a kernel whose classify makes the whole NUL mask.
inline std::uint64_t masks_hold_nul(const unsigned char *, ByteMasks m) {
    return m.nul;
}

} // namespace
