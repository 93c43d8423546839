/*
 * Feeds an input to a single WordTally cut by cut, so the state it carries between calls is
 * exercised at each cut.
 */
#pragma once

#include "word_scan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Scans input in consecutive pieces whose sizes cycle through piece_sizes.
inline std::int64_t scan_in_pieces(const ScanKernel &kernel, const std::string &input,
                                   const std::vector<std::size_t> &piece_sizes) {
    WordTally tally{&kernel};
    std::size_t at = 0;
    for (std::size_t i = 0; at < input.size(); i++) {
        // The last piece shrinks to what is left: sizes 3 and 5 over 10 bytes give 3, 5, 2. At
        // least one size must be nonzero for the loop to end.
        std::size_t n = std::min(piece_sizes[i % piece_sizes.size()], input.size() - at);
        tally.add(input.data() + at, n);
        at += n;
    }
    return static_cast<std::int64_t>(tally.words);
}
