// Throughput of each scanning kernel on data already in memory, without the reads.
#include "block_scanner.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// Prose-like lines of 0 to 120 bytes, the same every run.
std::string prose(std::size_t size) {
    std::string s;
    std::uint64_t x = 49;
    auto next = [&x] { return x = x * 6364136223846793005u + 1442695040888963407u, x >> 33; };
    while (s.size() < size) {
        std::size_t line = next() % 121;
        for (std::size_t i = 0; i < line; i++)
            s += next() % 7 == 0 ? ' ' : static_cast<char>('a' + next() % 26);
        s += '\n';
    }
    s.resize(size);
    return s;
}

void scan(benchmark::State &state, ScanKernel kernel) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    if (!scan_kernel_available(kernel)) {
        state.SkipWithError("kernel not available on this processor");
        return;
    }
    const std::string text = prose(size);
    std::uint64_t words = 0;
    for (auto _ : state) {
        ScanState scan;
        words += count_word_starts(kernel, scan, text.data(), text.size());
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// From within the first-level cache, to a block as large as a read, to well past the
// second-level cache.
void sizes(benchmark::internal::Benchmark *b) {
    b->Arg(16 << 10)->Arg(128 << 10)->Arg(4 << 20);
}

BENCHMARK_CAPTURE(scan, portable, ScanKernel::portable)->Apply(sizes);
BENCHMARK_CAPTURE(scan, sse2, ScanKernel::sse2)->Apply(sizes);
BENCHMARK_CAPTURE(scan, avx2, ScanKernel::avx2)->Apply(sizes);

} // namespace
