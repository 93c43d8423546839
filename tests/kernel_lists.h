#pragma once
// The registry's kernels as the tests take them.

#include "kernel_registry.h"

#include <vector>

// Every built kernel, so that none escapes the tests: one that this processor cannot run
// skips with the reason.
inline std::vector<const ScanKernel *> built_kernels() {
    std::vector<const ScanKernel *> kernels;
    for (const ScanKernel *k : built_scan_kernels())
        kernels.push_back(k);
    return kernels;
}

// The built kernels this processor can run.
inline std::vector<const ScanKernel *> runnable_kernels() {
    std::vector<const ScanKernel *> kernels;
    for (const ScanKernel *k : built_scan_kernels())
        if (k->runs_here())
            kernels.push_back(k);
    return kernels;
}
