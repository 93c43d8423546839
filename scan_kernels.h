#pragma once
// The boundary between the portable code and the instruction-set-specific kernels.

#include "block_scanner.h"

#include <cstddef>
#include <cstdint>

std::uint64_t count_word_starts_portable(ScanState &state, const char *data, std::size_t size);

#if PALABRAS_X86_KERNELS
std::uint64_t count_word_starts_sse2(ScanState &state, const char *data, std::size_t size);
std::uint64_t count_word_starts_avx2(ScanState &state, const char *data, std::size_t size);
#endif
