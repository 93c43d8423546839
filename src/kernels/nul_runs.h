#pragma once
// Runs of NULs alone, as the empty pages of a disk image or a sparse file give them,
// counted without a scan.

#include "block_step.h"
#include "chunk_size.h"

#include <cstddef>
#include <cstdint>

namespace {

// How many whole blocks from block on, up to end, hold only NULs before the first that
// holds anything else.
inline std::size_t leading_nul_blocks(const unsigned char *block, const unsigned char *end) {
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
    const std::size_t phase = cursor.chunk_bytes % max_chunk_bytes;
    const std::size_t first_start = (max_chunk_bytes - phase) % max_chunk_bytes;
    cursor = {(phase + bytes) % max_chunk_bytes, 0, 1};
    return first_start < bytes ? (bytes - 1 - first_start) / max_chunk_bytes + 1 : 0;
}

} // namespace
