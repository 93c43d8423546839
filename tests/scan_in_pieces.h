#pragma once

#include "block_scanner.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// The kernels this processor can run.
inline std::vector<ScanKernel> available_kernels() {
    std::vector<ScanKernel> kernels;
    for (ScanKernel k : {ScanKernel::portable, ScanKernel::sse2, ScanKernel::avx2})
        if (scan_kernel_available(k))
            kernels.push_back(k);
    return kernels;
}

// Scans input in consecutive pieces whose sizes cycle through piece_sizes.
inline std::int64_t scan_in_pieces(ScanKernel kernel, const std::string &input,
                                   const std::vector<std::size_t> &piece_sizes) {
    ScanState state;
    std::int64_t total = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; at < input.size(); i++) {
        std::size_t n = std::min(piece_sizes[i % piece_sizes.size()], input.size() - at);
        total += static_cast<std::int64_t>(count_word_starts(kernel, state, input.data() + at, n));
        at += n;
    }
    return total;
}
