// Each built kernel's throughput on input already in memory, and its ratio to the portable
// kernel's, with no library: where Google Benchmark cannot be had for the target, as under
// an emulator. Prints the median of a number of rounds, given as the first argument (default
// 9), over input of the size in bytes given as the second (default 128 KiB, which the
// second-level cache holds; a size beyond the last-level cache times the kernels from memory),
// prose, or binary bytes where the third argument is "binary".
#include "kernel_registry.h"
#include "prose.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Bytes per second of one kernel over text: the median of rounds, each scanning the text
// again and again for a fifth of a second at least, so that a slow emulator and a fast
// processor time alike.
double median_rate(const ScanKernel &kernel, const std::string &text, int rounds,
                   std::uint64_t &words) {
    using clock = std::chrono::steady_clock;
    std::vector<double> rates;
    for (int round = 0; round < rounds; round++) {
        const auto start = clock::now();
        std::chrono::duration<double> took{};
        std::uint64_t scans = 0;
        for (; took.count() < 0.2; took = clock::now() - start, scans++) {
            ScanState state;
            words += kernel.count_word_starts(state, text.data(), text.size());
        }
        rates.push_back(static_cast<double>(text.size() * scans) / took.count());
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const long long size = argc > 2 ? std::atoll(argv[2]) : 0;
    const std::size_t bytes = size > 0 ? static_cast<std::size_t>(size) : 128 << 10;
    const std::string text =
        argc > 3 && std::string(argv[3]) == "binary" ? binary(bytes) : prose(bytes);
    const ScanKernel *portable = nullptr;
    for (const ScanKernel *kernel : built_scan_kernels())
        if (std::string(kernel->name) == "portable")
            portable = kernel;
    std::uint64_t words = 0;
    const double portable_rate = median_rate(*portable, text, rounds, words);
    std::printf("%-10s %12s %12s\n", "kernel", "MB/s", "vs portable");
    for (const ScanKernel *each : built_scan_kernels()) {
        const ScanKernel &kernel = *each;
        if (!kernel.runs_here()) {
            std::printf("%-10s %12s\n", kernel.name, "skipped, this processor cannot run it");
            continue;
        }
        const double rate =
            &kernel == portable ? portable_rate : median_rate(kernel, text, rounds, words);
        std::printf("%-10s %12.0f %11.2fx\n", kernel.name, rate / 1e6, rate / portable_rate);
    }
    // The sum of every scan's count, so that none of them can be left out.
    std::printf("words counted: %llu\n", static_cast<unsigned long long>(words));
}
