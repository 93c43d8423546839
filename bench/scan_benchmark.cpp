// Throughput of each scanning kernel on data already in memory, without the reads.
#include "kernel_registry.h"
#include "prose.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// Nothing but NUL bytes, as in the empty stretches of a disk image or a sparse file.
std::string zeros(std::size_t size) {
    return std::string(size, '\0');
}

void scan(benchmark::State &state, const ScanKernel *kernel, std::string (*make)(std::size_t)) {
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    if (!kernel->runs_here()) {
        state.SkipWithError("this processor cannot run the kernel");
        return;
    }
    const std::string text = make(size);
    std::uint64_t words = 0;
    for (auto _ : state) {
        ScanState scan;
        words += kernel->count_word_starts(scan, text.data(), text.size());
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Every kernel the registry holds on each input, from within the first-level cache, to a
// block as large as a read, to well past the second-level cache.
const bool registered = [] {
    const struct {
        const char *name;
        std::string (*make)(std::size_t);
    } inputs[] = {{"prose", prose}, {"zeros", zeros}, {"binary", binary}};
    for (const auto &input : inputs)
        for (const ScanKernel *kernel : built_scan_kernels())
            benchmark::RegisterBenchmark(
                (std::string("scan/") + input.name + "/" + kernel->name).c_str(), scan, kernel,
                input.make)
                ->Arg(16 << 10)
                ->Arg(128 << 10)
                ->Arg(4 << 20);
    return true;
}();

} // namespace
