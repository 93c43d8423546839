// The kernel registry: the one list of kernels, in order of preference. The build says
// which kernels it holds (PALABRAS_KERNELS in CMake); dispatch, the tests, the fuzzer and
// the benchmark all take them from here, so a kernel built is a kernel tested.
#include "kernel_registry.h"

#include "kernels/kernel_entry_points.h"

namespace {

constexpr ScanKernel registry[] = {
#ifdef PALABRAS_KERNEL_AVX512
    {"avx512", count_word_starts_avx512, avx512_runs_here},
#endif
#ifdef PALABRAS_KERNEL_AVX2
    {"avx2", count_word_starts_avx2, avx2_runs_here},
#endif
#ifdef PALABRAS_KERNEL_SSE2
    {"sse2", count_word_starts_sse2, sse2_runs_here},
#endif
// Each of these is built for one architecture alone, so their places among the others do
// not matter.
#ifdef PALABRAS_KERNEL_NEON
    {"neon", count_word_starts_neon, neon_runs_here},
#endif
#ifdef PALABRAS_KERNEL_VSX
    {"vsx", count_word_starts_vsx, vsx_runs_here},
#endif
#ifdef PALABRAS_KERNEL_ZVECTOR
    {"zvector", count_word_starts_zvector, zvector_runs_here},
#endif
    // Always built, and runs anywhere: the fallback.
    {"portable", count_word_starts_portable, portable_runs_here},
};

} // namespace

std::span<const ScanKernel> built_scan_kernels() {
    return registry;
}

const ScanKernel &best_scan_kernel() {
    for (const ScanKernel &kernel : registry)
        if (kernel.runs_here())
            return kernel;
    return registry[std::size(registry) - 1];
}
