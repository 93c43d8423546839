// The kernel registry: the build's kernels, best first, as the build lists them
// (built_kernels.h, made from PALABRAS_KERNELS). Dispatch, the tests, the fuzzer and the
// benchmark all take them from here, so a kernel built is a kernel tested.
#include "kernel_registry.h"

#include "built_kernels.h"

#include <iterator>

std::span<const ScanKernel *const> built_scan_kernels() {
    return built_kernels;
}

const ScanKernel &best_scan_kernel() {
    for (const ScanKernel *kernel : built_kernels)
        if (kernel->runs_here())
            return *kernel;
    // The portable kernel, last, runs anywhere.
    return *built_kernels[std::size(built_kernels) - 1];
}
