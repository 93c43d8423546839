#pragma once
// The total as the line-by-line program defines it, and so what defines the result: the
// input read with fgets into a buffer of max_chunk_bytes + 1 bytes, which ends a chunk
// after a newline or after max_chunk_bytes bytes, and count_words applied to every chunk.
// Everything else is held to this. It reads a chunk at a time through stdio, so the
// program itself does not use it.

#include "chunk_size.h"
#include "count_words.h"

#include <cstdint>
#include <cstdio>

inline std::int64_t reference_total(std::FILE *input) {
    char buffer[max_chunk_bytes + 1];
    std::int64_t total = 0;
    while (std::fgets(buffer, sizeof buffer, input) != nullptr)
        total += count_words(buffer);
    return total;
}
