// The portable kernel and the choice of kernel.
#include "block_scanner.h"

#include "scan_kernels.h"
#include "scan_loop.h"

#include <initializer_list>

#if PALABRAS_X86_KERNELS
#include <cpuid.h>
#endif

namespace {

std::uint64_t byte_mask(const unsigned char *block, unsigned char byte) {
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; i++)
        mask |= std::uint64_t{block[i] == byte} << i;
    return mask;
}

ByteMasks classify_portable(const unsigned char *block) {
    return {byte_mask(block, ' '), byte_mask(block, '\n'), byte_mask(block, '\0')};
}

std::uint64_t nul_mask_portable(const unsigned char *block) {
    return byte_mask(block, '\0');
}

#if PALABRAS_X86_KERNELS
// Not every compiler's __builtin_cpu_supports knows lzcnt, so ask the processor.
bool has_lzcnt() {
    unsigned eax, ebx, ecx, edx;
    return __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 5)) != 0;
}
#endif

using ScanFunction = std::uint64_t (*)(ScanState &, const char *, std::size_t);

ScanFunction scan_function(ScanKernel kernel) {
    switch (kernel) {
#if PALABRAS_X86_KERNELS
    case ScanKernel::avx2:
        return count_word_starts_avx2;
    case ScanKernel::sse2:
        return count_word_starts_sse2;
#endif
    default:
        return count_word_starts_portable;
    }
}

} // namespace

std::uint64_t count_word_starts_portable(ScanState &state, const char *data, std::size_t size) {
    return scan_blocks(state, data, size, classify_portable, nul_mask_portable);
}

bool scan_kernel_available(ScanKernel kernel) {
    switch (kernel) {
    case ScanKernel::portable:
        return true;
#if PALABRAS_X86_KERNELS
    case ScanKernel::sse2:
        return true;
    case ScanKernel::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
               __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") && has_lzcnt();
#endif
    default:
        return false;
    }
}

const char *scan_kernel_name(ScanKernel kernel) {
    switch (kernel) {
    case ScanKernel::portable:
        return "portable";
    case ScanKernel::sse2:
        return "sse2";
    case ScanKernel::avx2:
        return "avx2";
    }
    return "unknown";
}

ScanKernel best_scan_kernel() {
    for (ScanKernel kernel : {ScanKernel::avx2, ScanKernel::sse2})
        if (scan_kernel_available(kernel))
            return kernel;
    return ScanKernel::portable;
}

std::uint64_t count_word_starts(ScanKernel kernel, ScanState &state, const char *data,
                                std::size_t size) {
    return scan_function(kernel)(state, data, size);
}
