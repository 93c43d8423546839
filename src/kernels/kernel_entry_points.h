#pragma once
// The boundary between the portable code and the instruction-set-specific kernels: each
// kernel's file defines its entry point and its question to the processor, and nothing
// else leaves it. Only the kernels that the build lists are defined; the registry names
// no others.

#include "word_scan.h"

#include <cstddef>
#include <cstdint>

std::uint64_t count_word_starts_portable(ScanState &state, const char *data, std::size_t size);
bool portable_runs_here();

std::uint64_t count_word_starts_sse2(ScanState &state, const char *data, std::size_t size);
bool sse2_runs_here();

std::uint64_t count_word_starts_avx2(ScanState &state, const char *data, std::size_t size);
bool avx2_runs_here();

std::uint64_t count_word_starts_avx512(ScanState &state, const char *data, std::size_t size);
bool avx512_runs_here();

std::uint64_t count_word_starts_neon(ScanState &state, const char *data, std::size_t size);
bool neon_runs_here();

std::uint64_t count_word_starts_vsx(ScanState &state, const char *data, std::size_t size);
bool vsx_runs_here();

std::uint64_t count_word_starts_zvector(ScanState &state, const char *data, std::size_t size);
bool zvector_runs_here();
