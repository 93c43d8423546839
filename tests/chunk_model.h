#pragma once

#include "chunk_size.h"

#include <cstdint>
#include <string_view>

// The counting rule restated as one pass over the stream, independent of the
// program's code: chunks end after a newline or after max_chunk_bytes bytes; a chunk's
// first byte starts a word unless it is a space; later bytes start one when they follow
// a space and are neither a space nor NUL, until the chunk's first NUL.
inline std::int64_t model_total(std::string_view input) {
    std::int64_t total = 0;
    int chunk_bytes = 0;
    bool after_space = false;
    bool past_nul = false; // the byte lies at or past its chunk's first NUL
    for (char byte : input) {
        if (chunk_bytes == 0) {
            total += byte != ' ';
            past_nul = byte == '\0';
        } else if (!past_nul) {
            past_nul = byte == '\0';
            total += after_space && byte != ' ' && byte != '\0';
        }
        after_space = byte == ' ';
        chunk_bytes++;
        if (byte == '\n' || chunk_bytes == max_chunk_bytes)
            chunk_bytes = 0;
    }
    return total;
}
