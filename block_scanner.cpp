// The portable kernel and the choice of kernel.
#include "block_scanner.h"

#include "scan_kernels.h"
#include "scan_loop.h"

#include <initializer_list>

#if PALABRAS_X86_KERNELS
#include <cpuid.h>
#endif

namespace {

// Eight bytes as one word, the first in the low byte, whatever the machine's byte order.
std::uint64_t load_word(const unsigned char *bytes) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; i++)
        word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

// The top bit of each byte of word that is zero, and no other bit.
std::uint64_t zero_bytes(std::uint64_t word) {
    constexpr std::uint64_t low_seven = 0x7f7f7f7f7f7f7f7f;
    return ~(((word & low_seven) + low_seven) | word | low_seven);
}

// One bit per byte of word that equals byte, in byte order: eight bytes compared at once.
std::uint64_t match_eight(std::uint64_t word, unsigned char byte) {
    return ((zero_bytes(word ^ (0x0101010101010101 * byte)) >> 7) * 0x0102040810204080) >> 56;
}

// Each word is loaded once for all three bytes. NULs are only witnessed, as the zero
// bytes' top bits, which need no gathering into a mask.
ByteMasks classify_portable(const unsigned char *block) {
    ByteMasks m{0, 0, 0};
    for (int i = 0; i < 8; i++) {
        const std::uint64_t word = load_word(block + 8 * i);
        m.space |= match_eight(word, ' ') << (8 * i);
        m.newline |= match_eight(word, '\n') << (8 * i);
        m.nul_seen |= zero_bytes(word);
    }
    return m;
}

std::uint64_t nul_mask_portable(const unsigned char *block) {
    std::uint64_t mask = 0;
    for (int i = 0; i < 8; i++)
        mask |= match_eight(load_word(block + 8 * i), '\0') << (8 * i);
    return mask;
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
