#pragma once
// The loop's lookup tables, indexed by the open chunk's carried length, which stays below
// carried_limit: 48 bytes of a chunk at most, plus the 64 of a block not yet reduced.

#include "chunk_size.h"
#include "loop_bits.h"

#include <cstdint>

namespace {

// A block of 64 bytes opens at most two chunks by length alone (starts_by_phase), and one
// after a line start in its first 64 - max_chunk_bytes bytes (start_after_line): both need
// a chunk of at least half a block, and of less than a whole one.
static_assert(max_chunk_bytes >= 32 && max_chunk_bytes < 64,
              "the block step finds chunk starts for chunks of 32 to 63 bytes only");

constexpr int carried_limit = max_chunk_bytes + 64;

// All lookups of the loop in one object, so that one register addresses them. Each table
// stands for arithmetic that measured slower (HACKING.md, tuning notes).
struct ChunkTables {
    // The carried length after 64 more bytes without a newline: its value mod
    // max_chunk_bytes, plus 64, so that the reduction stays off the chain of blocks.
    std::uint64_t after_block[carried_limit];
    // Where chunks open in a block that no newline interrupts, by the carried length:
    // every max_chunk_bytes, twice at most in a block.
    std::uint64_t starts_by_phase[carried_limit];
    // The chunk start max_chunk_bytes after a line start early in the block, by the
    // leading zeros of its bit with bit 0 added, which no line start here takes (a line
    // start at 0 comes from the carried length) and which spares a test for zero: 63
    // stands for no line start and gives none.
    std::uint64_t start_after_line[64];
};

constexpr ChunkTables chunk_tables = [] {
    ChunkTables t{};
    for (int carried = 0; carried < carried_limit; carried++) {
        const int phase = carried % max_chunk_bytes;
        t.after_block[carried] = static_cast<std::uint64_t>(phase + 64);
        for (int at = (max_chunk_bytes - phase) % max_chunk_bytes; at < 64; at += max_chunk_bytes)
            t.starts_by_phase[carried] |= std::uint64_t{1} << at;
    }
    for (int at = 1; at + max_chunk_bytes < 64; at++)
        t.start_after_line[63 - at] = std::uint64_t{1} << (at + max_chunk_bytes);
    return t;
}();

// The chunk start max_chunk_bytes after the last of the line starts in x, all in bits 1 to
// 63 - max_chunk_bytes,
// or 0 when x has none: a branch on x == 0 would be a coin toss on prose.
inline std::uint64_t chunk_start_after_last_line(std::uint64_t x) {
    return chunk_tables.start_after_line[static_cast<unsigned>(leading_zeros(x | 1))];
}

} // namespace
