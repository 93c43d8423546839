#pragma once

#include <cstddef>
#include <cstdint>

// Counts words over a stream delivered in pieces of any size, with the same result
// as count_words applied to every 49-byte chunk of it, without cutting chunks.

// What carries from one piece of the stream to the next.
struct ScanState {
    std::uint64_t line_bytes = 0; // bytes since the last newline (or the stream's start)
    bool after_space = false;     // the last byte seen was a space
    bool chunk_has_nul = false;   // the last chunk seen holds a NUL, so nothing more counts in it
};

// The ways of classifying bytes; only the ones built for this machine can run.
enum class ScanKernel { portable, sse2, avx2 };

bool scan_kernel_available(ScanKernel kernel);
const char *scan_kernel_name(ScanKernel kernel);

// The number of words that start in data[0, size), given what came before in state,
// which it updates. Uses the fastest kernel this machine has.
std::uint64_t count_word_starts(ScanState &state, const char *data, std::size_t size);

// The same with a chosen kernel, which must be available.
std::uint64_t count_word_starts_with(ScanKernel kernel, ScanState &state, const char *data,
                                     std::size_t size);
