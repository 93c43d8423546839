#pragma once
// The counting interface: words over a stream delivered in pieces of any size, with the
// same result as count_words applied to each of its chunks (a chunk ends after a newline
// or after 49 bytes), without ever copying a chunk out.

#include <cstddef>
#include <cstdint>

// What carries from one piece of the stream to the next, and from one block to the next
// inside the loop. Full-width fields, so that the loop carries them in registers as they are.
struct ScanState {
    // Bytes of the open chunk seen so far; 0: the next byte opens one. Below max_chunk_bytes
    // between pieces; the loop lets it run on by up to a block and reduces it on the way out.
    std::uint64_t chunk_bytes = 0;
    std::uint64_t after_space = 0; // 1: the last byte seen was a space
    std::uint64_t past_nul = 0;    // 1: the last byte seen lies at or past its chunk's first
                                   // NUL, so nothing more counts until the next chunk starts
};

// One way of scanning, as the kernel registry lists it.
struct ScanKernel {
    const char *name;
    // The number of words that start in data[0, size), given what came before in state,
    // which it updates. Only to be called where runs_here() said yes.
    std::uint64_t (*count_word_starts)(ScanState &state, const char *data, std::size_t size);
    // Whether this processor, and the operating system on it, can run the kernel.
    bool (*runs_here)();
};

// A running total over one stream, scanned by one kernel. Copyable, so that a piece's
// work can be thrown away by going back to a copy taken before it.
struct WordTally {
    const ScanKernel *kernel;
    ScanState state{};
    std::uint64_t words = 0;

    void add(const char *data, std::size_t size) {
        words += kernel->count_word_starts(state, data, size);
    }
    // As add would count that many NUL bytes, without them.
    void add_nul_run(std::uint64_t bytes);
};
