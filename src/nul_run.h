#pragma once
// A run of NUL bytes, as a hole of a sparse file or an empty page reads, counted by
// arithmetic alone: each chunk that opens in the run opens with a NUL, which counts one,
// and nothing else in it counts.
//
// Internal linkage and builtins only: a kernel includes this inside its target region,
// and an inline function with external linkage there would be a second definition of it.

#include "chunk_size.h"
#include "word_scan.h"

#include <cstdint>

namespace {

// The words that a run of bytes NULs starts, given the state before it, which it moves past
// the run, its chunk length reduced. The length before may be unreduced.
inline std::uint64_t count_nul_run_words(ScanState &state, std::uint64_t bytes) {
    if (bytes == 0)
        return 0;
    constexpr std::uint64_t chunk = max_chunk_bytes;
    const std::uint64_t phase = state.chunk_bytes % chunk;
    const std::uint64_t first_start = (chunk - phase) % chunk; // where the run opens a chunk
    state = {(phase + bytes % chunk) % chunk, 0, 1};
    return first_start < bytes ? (bytes - 1 - first_start) / chunk + 1 : 0;
}

} // namespace
