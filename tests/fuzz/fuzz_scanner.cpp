// libFuzzer target: every kernel, fed the bytes whole and in pieces, must give the total
// of the line-by-line reference.
#include "chunk_reference.h"
#include "scan_in_pieces.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Says which kernels the run holds to the reference, and which it cannot, and why.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (const ScanKernel &kernel : built_scan_kernels())
        std::fprintf(stderr, "fuzz_scanner: kernel %s: %s\n", kernel.name,
                     kernel.runs_here() ? "fuzzed" : "skipped, this processor cannot run it");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The first byte chooses how the rest is cut, so the fuzzer explores both.
    if (size == 0)
        return 0;
    const unsigned cut_seed = data[0];
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::int64_t expected = reference_total(input);

    // Piece sizes from 1 to 130, drawn until they cover the input.
    std::vector<std::size_t> cuts;
    std::uint64_t cut = cut_seed * 2654435761u + 1;
    for (std::size_t covered = 0; covered < input.size(); covered += cuts.back()) {
        cut = cut * 6364136223846793005u + 1442695040888963407u;
        cuts.push_back(1 + (cut >> 33) % 130);
    }

    for (const ScanKernel *kernel : runnable_kernels()) {
        const std::int64_t whole = scan_in_pieces(*kernel, input, {input.size() + 1});
        const std::int64_t pieces = cuts.empty() ? whole : scan_in_pieces(*kernel, input, cuts);
        if (whole != expected || pieces != expected) {
            std::fprintf(stderr, "kernel %s: reference %lld, whole %lld, in pieces %lld\n",
                         kernel->name, static_cast<long long>(expected),
                         static_cast<long long>(whole), static_cast<long long>(pieces));
            std::abort();
        }
    }
    return 0;
}
