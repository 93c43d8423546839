#pragma once
// What a kernel is: one traits struct, checked by the concept Kernel below. A kernel's file
// includes this first, then its intrinsics and any standard header, then (for an instruction
// set beyond the build's baseline) opens its target region (target_region.h) and includes
// block_loop.h inside it, defines its traits, and exports
//     extern const ScanKernel NAME_kernel = kernel_of<Traits>();
// where NAME is its file's name before "_kernel.cpp". The build makes the registry from the
// kernels it compiles; nothing else names a kernel.
//
// The region opens after every standard header: a standard header first seen inside it would
// be compiled for the instruction set, and its inline functions could then be kept for
// callers on any processor. runs_here is defined before the region for the same reason: it
// runs before anyone knows that the processor has the instruction set.

#include "word_scan.h"

#include <concepts>
#include <cstddef>
#include <cstdint>

// What a kernel's classify returns for 64 bytes, bit i for byte i.
struct ByteMasks {
    std::uint64_t space;
    std::uint64_t newline;
    std::uint64_t nul; // the NUL mask, or from a kernel's classify a witness: nonzero exactly
                       // when the block holds a NUL
};

// When a pair's second block is classified: with the first, so that its loads and compares
// overlap the first block's step, or just before its own step, which leaves fewer masks live
// at once. The faster one differs from kernel to kernel.
enum class PairOrder { classified_together, classified_in_turn };

// What a kernel that checks text by runs folds each block's bytes into, in classify, from
// the same read as its masks: runs of blocks are scanned without the test for a NUL and the
// fold checked at their end, the run scanned again with the test where it holds a NUL.
// That pays where the fold is one instruction. A kernel that tests each block instead
// names this one, which the compiler drops.
struct NoNulFold {
    bool holds_nul() const { return true; }
};

// Each requirement its own concept, so that a kernel lacking one is told which.
template <class K>
concept HasName = std::same_as<decltype(K::name), const char *const>;
template <class K>
concept HasRunsHere = requires {
    { K::runs_here() } -> std::same_as<bool>;
};
// The fold of a run's NULs, and classify, which reads each of the 64 bytes once and folds
// them into it; its NUL field is a witness or the whole mask.
template <class K>
concept HasNulFold = std::default_initializable<typename K::NulFold> &&
    requires(const typename K::NulFold fold) {
    { fold.holds_nul() } -> std::same_as<bool>;
};
template <class K>
concept HasClassify = requires(const unsigned char *block, typename K::NulFold &fold) {
    { K::classify(block, fold) } -> std::same_as<ByteMasks>;
};
// classify_whole reads each byte once too, and gives the whole NUL mask.
template <class K>
concept HasClassifyWhole = requires(const unsigned char *block) {
    { K::classify_whole(block) } -> std::same_as<ByteMasks>;
};
template <class K>
concept HasNulMaskInClassify = std::same_as<decltype(K::nul_mask_in_classify), const bool>;
// Whether binary stretches are scanned with classify_whole and no test for a NUL: for a
// kernel whose whole NUL mask costs less than the test does where NULs are common.
template <class K>
concept HasBinaryStretches = std::same_as<decltype(K::binary_stretches), const bool>;
template <class K>
concept HasPairOrder = std::same_as<decltype(K::pair_order), const PairOrder>;
// How far ahead of a pair of blocks a binary stretch asks for its bytes, and a text stretch;
// 0 asks for nothing, as where the processor runs ahead of the scan on its own.
template <class K>
concept HasFetchAhead = std::same_as<decltype(K::fetch_ahead_bytes), const std::size_t> &&
    std::same_as<decltype(K::text_fetch_ahead_bytes), const std::size_t>;
// Whether the loop may count bits with the popcount builtin: true only where it compiles to
// one instruction, as it does not at some baselines.
template <class K>
concept HasPopcountChoice = std::same_as<decltype(K::popcount_instruction), const bool>;

template <class K>
concept Kernel = HasName<K> && HasRunsHere<K> && HasNulFold<K> && HasClassify<K> &&
    HasClassifyWhole<K> && HasNulMaskInClassify<K> && HasBinaryStretches<K> && HasPairOrder<K> &&
    HasFetchAhead<K> && HasPopcountChoice<K>;

// Whether a kernel checks text for NULs by runs.
template <Kernel K> constexpr bool checks_by_run = !std::same_as<typename K::NulFold, NoNulFold>;

// Whether this target's baseline counts bits in one instruction (a target region does not
// define __POPCNT__, so a kernel whose region enables one says so itself).
#if defined(__POPCNT__) || defined(__aarch64__) || defined(__powerpc64__) || defined(__s390x__)
constexpr bool baseline_has_popcount = true;
#else
constexpr bool baseline_has_popcount = false;
#endif
