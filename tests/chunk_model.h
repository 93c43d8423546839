#pragma once
// The counting rule restated one byte after another, independent of the program's code:
// chunks end after a newline or after max_chunk_bytes bytes; a chunk's first byte starts a
// word unless it is a space; later bytes start one when they follow a space and are neither
// a space nor NUL, until the chunk's first NUL.

#include "chunk_size.h"

#include <cstdint>
#include <string_view>

// What the rule carries from one byte to the next, and so from one piece to the next.
struct ModelState {
    int chunk_bytes = 0; // bytes of the open chunk so far; 0: the next byte opens one
    bool after_space = false;
    bool past_nul = false; // the last byte lies at or past its chunk's first NUL
};

// The words that start in bytes, after what state says came before; state then says what
// the bytes left.
inline std::uint64_t model_step(ModelState &state, std::string_view bytes) {
    std::uint64_t words = 0;
    for (char byte : bytes) {
        if (state.chunk_bytes == 0) {
            words += byte != ' ';
            state.past_nul = byte == '\0';
        } else if (!state.past_nul) {
            state.past_nul = byte == '\0';
            words += state.after_space && byte != ' ' && byte != '\0';
        }
        state.after_space = byte == ' ';
        state.chunk_bytes++;
        if (byte == '\n' || state.chunk_bytes == max_chunk_bytes)
            state.chunk_bytes = 0;
    }
    return words;
}

// The total of a whole input: one step from the start of a stream.
inline std::int64_t model_total(std::string_view input) {
    ModelState state;
    return static_cast<std::int64_t>(model_step(state, input));
}
