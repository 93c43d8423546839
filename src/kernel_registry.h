#pragma once
// Every kernel this build holds, best first, and the choice among them.

#include "word_scan.h"

#include <span>

std::span<const ScanKernel *const> built_scan_kernels();

// The first built kernel that this processor can run; the portable one at worst.
// Asking the processor costs more than a scan of a small piece, so callers ask once.
const ScanKernel &best_scan_kernel();
