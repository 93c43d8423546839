// The one query of the processor for every x86 kernel: leaves 0, 1 and 7, the extended
// leaf that holds lzcnt, and XCR0 where the operating system has set OSXSAVE.
#include "x86_features.h"

#include <cpuid.h>

namespace {

struct CpuidRegisters {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters cpuid(unsigned leaf) {
    CpuidRegisters r;
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

bool bit(unsigned value, int at) {
    return ((value >> at) & 1) != 0;
}

// The highest extended leaf. Every x86-64 processor has 0x80000001, which reports long
// mode, so only a 32-bit build asks.
unsigned highest_extended_leaf() {
#if defined(__x86_64__)
    return 0x80000001u;
#else
    return __get_cpuid_max(0x80000000u, nullptr);
#endif
}

X86Features ask_processor() {
    X86Features f;
    // Zero also when a 32-bit processor has no CPUID at all. A leaf beyond the highest
    // one may read as another leaf's bits, so none is asked.
    const unsigned highest = __get_cpuid_max(0, nullptr);
    if (highest < 1)
        return f;
    const CpuidRegisters basic = cpuid(1);
    f.sse2 = bit(basic.edx, 26);
    f.popcnt = bit(basic.ecx, 23);
    if (bit(basic.ecx, 27)) { // OSXSAVE: XCR0 can be read
        unsigned low, high;
        asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        constexpr unsigned sse_avx = (1u << 1) | (1u << 2);
        constexpr unsigned opmask_zmm = (1u << 5) | (1u << 6) | (1u << 7);
        f.os_saves_ymm = bit(basic.ecx, 28) && (low & sse_avx) == sse_avx;
        f.os_saves_zmm = f.os_saves_ymm && (low & opmask_zmm) == opmask_zmm;
    }
    if (highest >= 7) {
        const CpuidRegisters structured = cpuid(7);
        f.bmi1 = bit(structured.ebx, 3);
        f.avx2 = bit(structured.ebx, 5);
        f.bmi2 = bit(structured.ebx, 8);
        f.avx512f = bit(structured.ebx, 16);
        f.avx512dq = bit(structured.ebx, 17);
        f.avx512cd = bit(structured.ebx, 28);
        f.avx512bw = bit(structured.ebx, 30);
        f.avx512vpopcntdq = bit(structured.ecx, 14);
    }
    if (highest_extended_leaf() >= 0x80000001u)
        f.lzcnt = bit(cpuid(0x80000001u).ecx, 5);
    return f;
}

// The answers, once asked. The program has one thread, so a plain flag does: a function's
// static would be guarded by calls into the C++ runtime, which a build that links it as a
// shared library would then load at every start.
X86Features features;
bool asked = false;

} // namespace

const X86Features &x86_features() {
    if (!asked) {
        features = ask_processor();
        asked = true;
    }
    return features;
}
