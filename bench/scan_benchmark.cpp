// Throughput of each scanning kernel on data already in memory, without the reads.
#include "kernel_registry.h"
#include "prose.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

void scan(benchmark::State &state, const ScanKernel *kernel) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    if (!kernel->runs_here()) {
        state.SkipWithError("this processor cannot run the kernel");
        return;
    }
    const std::string text = prose(size);
    std::uint64_t words = 0;
    for (auto _ : state) {
        ScanState scan;
        words += kernel->count_word_starts(scan, text.data(), text.size());
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Every kernel the registry holds, each from within the first-level cache, to a block as
// large as a read, to well past the second-level cache.
const bool registered = [] {
    for (const ScanKernel &kernel : built_scan_kernels())
        benchmark::RegisterBenchmark((std::string("scan/") + kernel.name).c_str(), scan, &kernel)
            ->Arg(16 << 10)
            ->Arg(128 << 10)
            ->Arg(4 << 20);
    return true;
}();

} // namespace
