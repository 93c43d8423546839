#pragma once

#include "count_words.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The total as the line-by-line program defines it: fgets into a 50-byte buffer,
// count_words on every chunk.
inline std::int64_t reference_total(const std::string &input) {
    if (input.empty())
        return 0;
    std::string copy = input;
    FILE *stream = fmemopen(copy.data(), copy.size(), "r");
    if (stream == nullptr)
        return -1;
    char buffer[50];
    std::int64_t total = 0;
    while (std::fgets(buffer, sizeof buffer, stream) != nullptr)
        total += count_words(buffer);
    std::fclose(stream);
    return total;
}
