// The AVX-512 kernel: 64 bytes a compare, one block, and each compare gives its mask
// straight in a mask register, the NUL mask as cheap as the others. Taken only when
// the processor has AVX-512BW and the bit instructions, and the operating system
// saves the wide registers.
#include "kernel_entry_points.h"
#include "target_region.h"

#include <cpuid.h>
#include <immintrin.h>

namespace {

struct CpuidRegisters {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters cpuid(unsigned leaf, unsigned subleaf = 0) {
    CpuidRegisters r;
    if (static_cast<unsigned>(__get_cpuid_max(leaf & 0x80000000u, nullptr)) < leaf)
        return r; // a leaf beyond the highest one reads as no features at all
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

bool bit(unsigned value, int at) {
    return ((value >> at) & 1) != 0;
}

// A processor with AVX-512 is of no use when the operating system does not save the
// mask registers and the upper halves and upper sixteen of the vector registers on a
// context switch: their instructions then fault. It says what it saves in XCR0, which
// can be read only where it has set OSXSAVE.
bool os_saves_zmm_state() {
    if (!bit(cpuid(1).ecx, 27))
        return false;
    unsigned low, high;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    // SSE and AVX state, opmask, ZMM_Hi256, Hi16_ZMM.
    constexpr unsigned needed = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 7);
    return (low & needed) == needed;
}

} // namespace

bool avx512_runs_here() {
    const CpuidRegisters basic = cpuid(1);
    const CpuidRegisters structured = cpuid(7);
    const CpuidRegisters extended = cpuid(0x80000001);
    return bit(basic.ecx, 23)                                    // popcnt
           && bit(structured.ebx, 3) && bit(structured.ebx, 8)   // bmi, bmi2
           && bit(structured.ebx, 16) && bit(structured.ebx, 30) // avx512f, avx512bw
           && bit(extended.ecx, 5)                               // lzcnt
           && os_saves_zmm_state();
}

// Everything from here on is compiled for AVX-512BW and the bit instructions; it runs
// only after the processor and the operating system said yes.
PALABRAS_TARGET_REGION_BEGIN("avx512f,avx512bw,bmi,bmi2,lzcnt,popcnt")

#include "block_loop.h"

namespace {

ByteMasks classify_avx512(const unsigned char *block) {
    const __m512i v = _mm512_loadu_si512(block);
    return {_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' ')),
            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\n')),
            _mm512_cmpeq_epi8_mask(v, _mm512_setzero_si512())};
}

} // namespace

std::uint64_t count_word_starts_avx512(ScanState &state, const char *data, std::size_t size) {
    return scan_blocks(state, data, size, classify_avx512, nul_mask_from_classify);
}

PALABRAS_TARGET_REGION_END()
