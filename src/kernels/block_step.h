#pragma once
// The step over one block: from a kernel's masks of one block to the block's word starts,
// and the cursor moved past it. See block_loop.h for the masks and the invariants.

#include "chunk_tables.h"
#include "kernel.h"
#include "loop_bits.h"

#include <cstdint>

namespace {

// Whether a block goes through the NUL path: when the test for a NUL says so, always, or
// never, where the caller knows that the block holds no NUL and the cursor is not past one.
enum class NulPath { tested, always, never };

// The word starts of one block of n bytes (1..64) whose masks have no bits at n and above,
// and the cursor moved past it. Where the NUL path may be taken, m.nul is the whole NUL
// mask, from the same read of the bytes as the other two.
template <NulPath nul_path>
[[gnu::always_inline]] inline std::uint64_t block_word_starts(ScanState &cursor, ByteMasks m, int n,
                                                              unsigned &blocks_with_nul) {
    // Only the loop makes cursors, and it keeps chunk_bytes in range; the compiler can
    // then drop the checks that would otherwise guard the tables.
    if (cursor.chunk_bytes >= carried_limit)
        __builtin_unreachable();
    const std::uint64_t valid = bits_through(n - 1);

    // A chunk starts after every newline, and max_chunk_bytes after the last chunk start
    // when no newline came first: along the line running in from before the block,
    // up to its first newline, and max_chunk_bytes after the last line start early enough,
    // unless a later line start comes first. Bits at a line start, which the masks
    // below let through, are line starts anyway.
    const std::uint64_t line_starts = following(m.newline, 0) & valid;
    std::uint64_t starts = line_starts | (chunk_tables.starts_by_phase[cursor.chunk_bytes] &
                                          through_lowest(line_starts));
    const std::uint64_t early_lines = bits_through(n - 1 - max_chunk_bytes);
    starts |= chunk_start_after_last_line(line_starts & early_lines) &
              through_lowest(line_starts & ~early_lines) & valid;

    // The chunk's length is the value the next block waits for, so it is kept short: the
    // bytes after the last newline, or those of the open chunk plus this block. A block
    // without a newline is a coin toss on prose, so the choice must be a conditional move;
    // the empty asms make both values exist before the choice, without which g++ and clang
    // branch around the table's load, and g++ around the count of leading zeros (which bit
    // 0 keeps defined where there is no newline).
    std::uint64_t carried =
        chunk_tables.after_block[cursor.chunk_bytes] - static_cast<std::uint64_t>(64 - n);
    asm("" : "+r"(carried));
    auto after_newline = static_cast<std::uint64_t>(n - 64 + leading_zeros(m.newline | 1));
    asm("" : "+r"(after_newline));
    const std::uint64_t chunk_bytes = m.newline != 0 ? after_newline : carried;

    // A word starts at a chunk start that is not a space, and at a byte after a space
    // that is neither a space nor NUL, unless a NUL came before it in its chunk.
    const std::uint64_t after_space = following(m.space, cursor.after_space);
    std::uint64_t word_starts = (starts | after_space) & ~m.space & valid;

    // A NUL starts no word after a space, and from a chunk's first NUL to its end nothing
    // counts; the chunk start itself stays out of that stretch. Between two starts the
    // bits that are not starts form one run of ones; added to it, the run's lowest seed
    // carries up through the rest of the run and stops at the next start, clearing the
    // stretch: one addition for all NULs. A NUL seeds its own byte, and the byte after
    // it for a NUL at a start; a chunk that came in past its NUL seeds byte 0, so that the
    // same addition covers it up to the first start, or through the block when none comes.
    // What is carried is whether the last byte is past a NUL: a chunk that ends with the
    // block leaves a start at the next one's byte 0, where that stops.
    std::uint64_t past_nul = 0;
    if (nul_path == NulPath::always ||
        (nul_path == NulPath::tested && (m.nul | cursor.past_nul) != 0)) {
        // Counted here, where text never comes, so that text pays nothing for it.
        blocks_with_nul += m.nul != 0;
        const std::uint64_t nul = m.nul;
        const std::uint64_t inside = ~starts;
        const std::uint64_t seeds = (nul | following(nul, cursor.past_nul)) & inside;
        const std::uint64_t past_nul_bytes = (inside & ~(inside + seeds)) | seeds;
        word_starts &= ~past_nul_bytes;
        past_nul = ((past_nul_bytes | nul) >> (n - 1)) & 1;
    }

    cursor.chunk_bytes = chunk_bytes;
    cursor.after_space = (m.space >> (n - 1)) & 1;
    cursor.past_nul = past_nul;
    return word_starts;
}

// Counts the word starts of one block (block_word_starts) and moves cursor past it.
template <NulPath nul_path, bool popcount_instruction>
[[gnu::always_inline]] inline unsigned count_block(ScanState &cursor, ByteMasks m, int n,
                                                   unsigned &blocks_with_nul) {
    return popcount<popcount_instruction>(
        block_word_starts<nul_path>(cursor, m, n, blocks_with_nul));
}

} // namespace
