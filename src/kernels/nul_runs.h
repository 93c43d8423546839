#pragma once
// Runs of NULs alone, as the empty pages of a disk image or a sparse file give them,
// counted without a scan.

#include "nul_run.h"

#include <cstddef>
#include <cstdint>

namespace {

// How many whole blocks from block on, up to end, hold only NULs before the first that
// holds anything else. Each block is read once, and what is counted is what was read.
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

} // namespace
