#pragma once
// Runs of NULs alone, as the empty pages of a disk image or a sparse file give them,
// counted without a scan.

#include "block_step.h"
#include "nul_run.h"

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

// Counts bytes of NULs alone, without a newline, so without a scan, as a hole of a file is
// counted (nul_run.h).
inline std::uint64_t count_nul_run(Cursor &cursor, std::size_t bytes) {
    const NulRunCount run =
        count_nul_run_words({cursor.chunk_bytes, cursor.after_space, cursor.past_nul}, bytes);
    cursor = {run.after.chunk_bytes, run.after.after_space, run.after.past_nul};
    return run.words;
}

} // namespace
