#pragma once
// The hot loop, shared by every kernel: 64 bytes at a time, from the masks of the bytes
// that matter (space, newline, NUL) to the block's chunk starts and word starts, counted
// with popcount. The total is the reference's (reference_total.h): count_words over each
// chunk.
//
// What a kernel's file does, and all it needs:
// - Includes its intrinsics headers, then, for an instruction set beyond the build's
//   baseline, opens PALABRAS_TARGET_REGION_BEGIN (target_region.h) and includes this file
//   inside it, so that the loop is compiled for that instruction set. The region opens
//   after every standard header (the loop's are among those kernel_entry_points.h brings):
//   a standard header first seen inside it would be compiled for the instruction set, and
//   its inline functions could then be kept for callers on any processor. A kernel for a
//   baseline instruction set (portable, NEON on AArch64, VSX) opens no region.
// - In an anonymous namespace, defines classify(const unsigned char *block) -> ByteMasks,
//   reading exactly 64 bytes: bit i of space and of newline for byte i; in nul, either the
//   whole NUL mask or a witness, nonzero exactly when the block holds a NUL.
// - Defines the NUL mask for that choice: with a witness, a function
//   nul_mask(const unsigned char *block, ByteMasks) -> std::uint64_t, reading the same 64
//   bytes, asked for only where the witness is nonzero, so text never pays for it; with
//   the whole mask from classify (where a compare gives a mask directly), the object
//   nul_mask_from_classify, which also lets the loop scan binary stretches without
//   testing each block for a NUL.
// - Its entry point returns scan_blocks(state, data, size, classify, nul_mask). A kernel
//   with a witness may add a classify_whole that makes the whole NUL mask, for binary
//   stretches to skip the test for a NUL as well.
//
// Masks, bit i for byte i of the block. A chunk start is a byte that opens a chunk: the
// byte after a newline, or the one after 49 bytes that no newline ended. A word start is a
// byte that counts one: a chunk start that is not a space, or a byte after a space that
// is neither a space nor NUL, unless its chunk has had a NUL before it. A short block,
// 46 bytes of the open chunk having come before it, the last of them not a space:
//
//     byte          0123456789abcde
//     input         ab cd ef.gh  ij       '.' is the newline
//     space         ..1..1.....11..
//     newline       ........1......
//     chunk starts  ...1.....1.....       3 after 49 bytes of a chunk, 9 after the newline
//     after space   ...1..1.....11.
//     word starts   ...1..1..1...1.       (chunk starts | after space) & ~space: 4 words
//
// What the loop relies on:
// - Three values carry from block to block, in a Cursor: the open chunk's length, kept
//   unreduced below carried_limit (113: 48 plus a block) and taken mod 49 by the tables,
//   which keeps the reduction off the critical path, as every block's starts wait for it;
//   after_space, 1 when the last byte was a space; past_nul, 1 when the last byte lies at
//   or past its chunk's first NUL, so that nothing counts until the next chunk start.
// - A block of n bytes comes with masks that have no bits at n and above; the chunk starts
//   may have some (the table's starts for a whole block), so what is counted is cut to
//   the first n bits, and what is carried is read at bit n - 1.
// - The step has no branch but the NUL path: on prose every test would be a coin toss, so
//   conditions become bits, and shifts stay below 64. Text never takes the NUL path.
//
// Everything here has internal linkage, is inlined into the kernel's entry point, and
// calls only compiler builtins: a standard library template instantiated here would have
// the same name as its baseline twin in another kernel's file, and the linker would keep
// either one.
//
// The stages: loop_bits.h (bit operations), chunk_tables.h (lookups by the carried
// length), block_step.h (one block), nul_runs.h (blocks of NULs alone); the walk over a
// piece, by stretches of 4 KiB and a tail, is below.

#include "block_step.h"
#include "chunk_tables.h"
#include "loop_bits.h"
#include "nul_runs.h"
#include "word_scan.h"

#include <cstddef>
#include <cstdint>

namespace {

// What a kernel whose classify makes the whole NUL mask passes as its NUL mask: that one
// argument tells the loop that the mask is free.
struct NulMaskFromClassify {
    static std::uint64_t mask(const unsigned char *, ByteMasks m) { return m.nul; }
};
constexpr NulMaskFromClassify nul_mask_from_classify{};

// Scans the pairs of blocks from block to end, which is a whole number of pairs away, and
// gives back how many of the blocks held a NUL. It moves the caller's block itself: with a
// copy moved instead, both compilers lay the loop out otherwise, and binary input took up to
// 5% longer (HACKING.md, tuning notes).
template <bool always_nul_path, class Classify, class NulMask>
[[gnu::always_inline]] inline unsigned scan_pairs(Cursor &cursor, const unsigned char *&block,
                                                  const unsigned char *end, std::uint64_t &words,
                                                  Classify classify, NulMask nul_mask) {
    unsigned blocks_with_nul = 0;
    for (; block != end; block += 128) {
        const ByteMasks first = classify(block);
        const ByteMasks second = classify(block + 64);
        words += count_block<always_nul_path>(
            cursor, first, 64, [&] { return nul_mask(block, first); }, blocks_with_nul);
        words += count_block<always_nul_path>(
            cursor, second, 64, [&] { return nul_mask(block + 64, second); }, blocks_with_nul);
    }
    return blocks_with_nul;
}

// The walk over a piece: the odd block, stretches of 4 KiB, the tail. With binary_stretches,
// binary stretches skip the test for a NUL, with classify_whole making the whole NUL mask.
template <bool binary_stretches, class Classify, class NulMask, class ClassifyWhole>
[[gnu::always_inline]] inline std::uint64_t
scan_blocks_with(ScanState &state, const char *data, std::size_t size, Classify classify,
                 NulMask nul_mask, ClassifyWhole classify_whole) {
    Cursor cursor{static_cast<std::uint64_t>(state.chunk_bytes), state.after_space, state.past_nul};
    const auto *block = reinterpret_cast<const unsigned char *>(data);
    const auto *last_full = block + (size - size % 64);
    std::uint64_t words = 0;
    // Two blocks a turn (scan_pairs), so an odd block goes first, alone.
    unsigned unused = 0;
    if ((size / 64) % 2 != 0) {
        const ByteMasks m = classify(block);
        words += count_block<false>(
            cursor, m, 64, [&] { return nul_mask(block, m); }, unused);
        block += 64;
    }
    // By stretches of 4 KiB, each counting the blocks of NULs alone that open it without a
    // scan: a page of a disk image or a sparse file is one such run; elsewhere it costs a
    // look at one block.
    bool mixed = false;
    while (block != last_full) {
        const std::size_t left = static_cast<std::size_t>(last_full - block);
        const auto *end = block + (left < 4096 ? left : 4096);
        // An even number, so that what is left is whole pairs.
        const std::size_t nul_run = leading_nul_blocks(block, end) & ~std::size_t{1};
        words += count_nul_run(cursor, 64 * nul_run);
        block += 64 * nul_run;
        if constexpr (!binary_stretches) {
            scan_pairs<false>(cursor, block, end, words, classify, nul_mask);
        } else {
            // Binary input holds a NUL in about one block of five, and the test for one then
            // costs more than the NUL path; text has none, and there the test is free. So
            // each stretch is scanned the way the one before it calls for.
            const unsigned blocks_with_nul =
                mixed ? scan_pairs<true>(cursor, block, end, words, classify_whole,
                                         NulMaskFromClassify::mask)
                      : scan_pairs<false>(cursor, block, end, words, classify, nul_mask);
            mixed = blocks_with_nul > 4 && blocks_with_nul < 60;
        }
    }
    if (const int rest = static_cast<int>(size % 64); rest > 0) {
        // The tail is copied into a block padded with NULs. A witness cannot be cut to the
        // tail (it need not say where the NUL is), so the tail takes the NUL path, where the
        // mask is cut to it.
        unsigned char tail[64] = {};
        __builtin_memcpy(tail, block, static_cast<std::size_t>(rest));
        const ByteMasks m = classify(tail);
        const std::uint64_t valid = bits_through(rest - 1);
        words += count_block<false>(
            cursor, {m.space & valid, m.newline & valid, 1}, rest,
            [&] { return nul_mask(tail, m) & valid; }, unused);
    }
    state = {static_cast<int>(chunk_tables.after_block[cursor.chunk_bytes] - 64),
             cursor.after_space != 0, cursor.past_nul != 0};
    return words;
}

// The word starts in data[0, size), given state, which it moves past them.
template <class Classify, class NulMask>
[[gnu::always_inline]] inline std::uint64_t scan_blocks(ScanState &state, const char *data,
                                                        std::size_t size, Classify classify,
                                                        NulMask nul_mask) {
    return scan_blocks_with<false>(state, data, size, classify, nul_mask, classify);
}

// The mask goes on as a plain function, like the other kernels' NUL masks, so that the
// compilers inline it at the same stage as theirs.
template <class Classify>
[[gnu::always_inline]] inline std::uint64_t scan_blocks(ScanState &state, const char *data,
                                                        std::size_t size, Classify classify,
                                                        NulMaskFromClassify) {
    return scan_blocks_with<true>(state, data, size, classify, NulMaskFromClassify::mask, classify);
}

// For a kernel whose whole NUL mask costs more than a witness on text, but less than the
// test for a NUL on binary input: classify_whole, like classify but with the whole NUL
// mask, scans the binary stretches.
template <class Classify, class NulMask, class ClassifyWhole>
[[gnu::always_inline]] inline std::uint64_t
scan_blocks(ScanState &state, const char *data, std::size_t size, Classify classify,
            NulMask nul_mask, ClassifyWhole classify_whole) {
    return scan_blocks_with<true>(state, data, size, classify, nul_mask, classify_whole);
}

} // namespace
