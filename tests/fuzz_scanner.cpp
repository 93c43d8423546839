// libFuzzer target: every kernel, fed the bytes whole and in pieces, must give the total
// of the line-by-line reference.
#include "block_scanner.h"
#include "chunk_reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The first byte chooses how the rest is cut, so the fuzzer explores both.
    if (size == 0)
        return 0;
    const unsigned cut_seed = data[0];
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::int64_t expected = reference_total(input);

    for (ScanKernel kernel : {ScanKernel::portable, ScanKernel::sse2, ScanKernel::avx2}) {
        if (!scan_kernel_available(kernel))
            continue;
        ScanState whole_state;
        const auto whole = static_cast<std::int64_t>(
            count_word_starts(kernel, whole_state, input.data(), input.size()));

        ScanState piece_state;
        std::int64_t pieces = 0;
        std::uint64_t cut = cut_seed * 2654435761u + 1;
        for (std::size_t at = 0; at < input.size();) {
            cut = cut * 6364136223846793005u + 1442695040888963407u;
            const std::size_t n = std::min<std::size_t>(1 + (cut >> 33) % 130, input.size() - at);
            pieces += static_cast<std::int64_t>(
                count_word_starts(kernel, piece_state, input.data() + at, n));
            at += n;
        }
        if (whole != expected || pieces != expected) {
            std::fprintf(stderr, "kernel %s: reference %lld, whole %lld, in pieces %lld\n",
                         scan_kernel_name(kernel), static_cast<long long>(expected),
                         static_cast<long long>(whole), static_cast<long long>(pieces));
            std::abort();
        }
    }
    return 0;
}
