#pragma once
// A run of NUL bytes, as a hole of a sparse file or an empty page reads, counted by
// arithmetic alone: each chunk that opens in the run opens with a NUL, which counts one,
// and nothing else in it counts.
//
// Internal linkage and builtins only: a kernel may include this inside its target region,
// and an inline function with external linkage there would be a second definition of it.

#include "chunk_size.h"

#include <cstdint>

namespace {

// The open chunk's state, as the scan carries it, in full-width fields.
struct NulRunState {
    std::uint64_t chunk_bytes; // bytes of the open chunk seen so far, reduced or not
    std::uint64_t after_space; // 1: the last byte seen was a space
    std::uint64_t past_nul;    // 1: the last byte seen lies at or past its chunk's first NUL
};

struct NulRunCount {
    std::uint64_t words; // the words that start in the run
    NulRunState after;   // the state after it, chunk_bytes reduced
};

// The words that a run of bytes NULs starts, given the state before it, and the state after.
inline NulRunCount count_nul_run_words(NulRunState before, std::uint64_t bytes) {
    if (bytes == 0)
        return {0, before};
    constexpr std::uint64_t chunk = max_chunk_bytes;
    const std::uint64_t phase = before.chunk_bytes % chunk;
    const std::uint64_t first_start = (chunk - phase) % chunk; // where the run opens a chunk
    const std::uint64_t words = first_start < bytes ? (bytes - 1 - first_start) / chunk + 1 : 0;
    return {words, {(phase + bytes % chunk) % chunk, 0, 1}};
}

} // namespace
