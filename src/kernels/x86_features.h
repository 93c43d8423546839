#pragma once
// What the x86 kernels need to know about the processor and the operating system, asked
// once for all of them. Each question to the processor traps to the hypervisor on a
// virtual machine, microseconds each, which a run over a small file would notice.

struct X86Features {
    bool sse2 = false;
    bool popcnt = false;
    bool lzcnt = false;
    bool bmi1 = false;
    bool bmi2 = false;
    bool avx2 = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512cd = false;
    bool avx512dq = false;
    bool avx512vpopcntdq = false;
    // Whether the operating system saves the AVX registers on a context switch, and the
    // AVX-512 ones: without that their instructions fault, whatever the processor has.
    bool os_saves_ymm = false;
    bool os_saves_zmm = false;
};

const X86Features &x86_features();
