#pragma once

#include <cstddef>
#include <cstdint>

// Counts words over a stream delivered in pieces of any size, with the same result as
// count_words applied to each of its chunks (a chunk ends after a newline or after 49
// bytes), without ever copying a chunk out.

// What carries from one piece of the stream to the next.
struct ScanState {
    int chunk_bytes = 0;        // bytes of the open chunk seen so far; 0: the next byte opens one
    bool after_space = false;   // the last byte seen was a space
    bool chunk_has_nul = false; // the open chunk holds a NUL, so nothing more counts in it
};

// The ways of classifying bytes; only the ones built for this machine can run.
enum class ScanKernel { portable, sse2, avx2 };

bool scan_kernel_available(ScanKernel kernel);
const char *scan_kernel_name(ScanKernel kernel);

// The fastest kernel this machine has. Asking costs more than a scan of a small
// piece, so callers ask once.
ScanKernel best_scan_kernel();

// The number of words that start in data[0, size), given what came before in state,
// which it updates. The kernel must be available.
std::uint64_t count_word_starts(ScanKernel kernel, ScanState &state, const char *data,
                                std::size_t size);
