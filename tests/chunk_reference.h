#pragma once

#include "reference_total.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The reference total of input held in memory.
inline std::int64_t reference_total(const std::string &input) {
    if (input.empty())
        return 0; // fmemopen takes no empty buffer
    std::string copy = input;
    FILE *stream = fmemopen(copy.data(), copy.size(), "r");
    if (stream == nullptr)
        return -1;
    const std::int64_t total = reference_total(stream);
    std::fclose(stream);
    return total;
}
