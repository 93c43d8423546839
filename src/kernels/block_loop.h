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
// - It may also name a look-ahead, scan_blocks<NulAhead>(...): a type whose value, made
//   empty, takes 64 bytes at a time (take(const unsigned char *block)) and then tells
//   whether any of them was a NUL (holds_nul()). In text, the loop folds the next
//   look_ahead_bytes into it while it scans the ones before, and scans bytes known to hold
//   no NUL without any test for one. Where a NUL costs a vector minimum to look for, that
//   is cheaper than the test in each block; where it costs as much as the witness (the
//   portable kernel), a kernel names none. A kernel that names one also marks its entry
//   point [[gnu::flatten]]: with the look-ahead's code, g++ 12 stopped inlining classify.
// - And it may name the order of a pair's blocks, scan_blocks<NulAhead, PairOrder>(...):
//   the one that measures faster for it; and, for binary stretches, how far ahead their
//   bytes are asked for: PALABRAS_FETCH_AHEAD_BYTES, defined before it includes the loop.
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

// How far the look-ahead reads ahead of the scan, and so the length of the runs of blocks
// it clears: near enough that the processor has fetched the bytes already. 4 KiB ahead, the
// loads missed the caches and the scan waited for them: prose from memory took 1.08 times
// as long, though within the cache 0.82 times; 512 bytes ahead, 0.89 times from memory.
constexpr std::size_t look_ahead_bytes = 512;

// How far ahead of a pair of blocks a binary stretch asks for its bytes: far enough to
// cover the wait for memory at the scan's speed, so a kernel may set its own. From memory
// that missed the caches, the AVX-512 kernel took 0.89 times as long as without asking at
// 2 KiB, 0.93 times at 1 KiB.
#ifndef PALABRAS_FETCH_AHEAD_BYTES
#define PALABRAS_FETCH_AHEAD_BYTES 2048
#endif
constexpr std::size_t fetch_ahead_bytes = PALABRAS_FETCH_AHEAD_BYTES;

// Asks for the bytes fetch_ahead_bytes ahead of a pair of blocks of a binary stretch. There
// the step's carried values take longer through each block than in text, the processor
// runs less far ahead, and reading from memory the scan waited for the bytes; within the
// cache this costs nothing. The address may lie past the piece: a prefetch does not fault,
// and no pointer past the piece is formed.
inline void fetch_ahead(const unsigned char *block) {
    const auto at = reinterpret_cast<std::uintptr_t>(block) + fetch_ahead_bytes;
    __builtin_prefetch(reinterpret_cast<const void *>(at));
    __builtin_prefetch(reinterpret_cast<const void *>(at + 64));
}

// What a kernel that names no look-ahead gets: nothing is folded, and nothing is known.
struct NoNulAhead {
    void take(const unsigned char *) {}
    bool holds_nul() const { return true; }
};
template <class NulAhead> constexpr bool looks_ahead = true;
template <> constexpr bool looks_ahead<NoNulAhead> = false;

// What a pair of blocks starting at block asks for ahead: the blocks look_ahead_bytes on go
// into the look-ahead, and a binary stretch's bytes are fetched.
template <NulPath nul_path, class NulAhead>
[[gnu::always_inline]] inline void look_and_fetch_ahead(NulAhead &folded,
                                                        const unsigned char *block) {
    if constexpr (looks_ahead<NulAhead>) {
        folded.take(block + look_ahead_bytes);
        folded.take(block + look_ahead_bytes + 64);
    }
    if constexpr (nul_path == NulPath::always)
        fetch_ahead(block);
}

// When a pair's second block is classified, the kernel's choice: with the first, so that its
// loads and compares overlap the first block's step, or just before its own step, which
// leaves fewer masks live at once. Where masks gathered by movemask sit in general registers
// (AVX2), g++ 12 spills them the first way: prose took 0.90 times as long the second, binary
// bytes 0.95 times; AVX-512's masks, from mask registers, took 1.04 and 1.10 times, and SSE2
// and the portable kernel were no faster (HACKING.md, tuning notes).
enum class PairOrder { classified_together, classified_in_turn };

// Scans the pairs of blocks from block to end, which is a whole number of pairs away, and
// gives back how many of the blocks held a NUL. It moves the caller's block itself: with a
// copy moved instead, both compilers lay the loop out otherwise, and binary input took up to
// 5% longer (HACKING.md, tuning notes). Each block look_ahead_bytes further on goes into
// ahead, which the caller makes sure lies in the piece when it looks ahead.
template <NulPath nul_path, PairOrder order = PairOrder::classified_together, class Classify,
          class NulMask, class NulAhead>
[[gnu::always_inline]] inline unsigned
scan_pairs(Cursor &cursor, const unsigned char *&block, const unsigned char *end,
           std::uint64_t &words, Classify classify, NulMask nul_mask, NulAhead &ahead) {
    unsigned blocks_with_nul = 0;
    // A copy in a register: the bytes read could alias the caller's, so it would go back to
    // memory after each block.
    NulAhead folded = ahead;
    for (; block != end; block += 128) {
        const ByteMasks first = classify(block);
        // Two bodies, not one that moves the second classify: with one, g++ 12 compiled the
        // kernels that keep the first order otherwise (the portable kernel 1.02 times as long).
        if constexpr (order == PairOrder::classified_together) {
            const ByteMasks second = classify(block + 64);
            look_and_fetch_ahead<nul_path>(folded, block);
            words += count_block<nul_path>(
                cursor, first, 64, [&] { return nul_mask(block, first); }, blocks_with_nul);
            words += count_block<nul_path>(
                cursor, second, 64, [&] { return nul_mask(block + 64, second); }, blocks_with_nul);
        } else {
            look_and_fetch_ahead<nul_path>(folded, block);
            words += count_block<nul_path>(
                cursor, first, 64, [&] { return nul_mask(block, first); }, blocks_with_nul);
            const ByteMasks second = classify(block + 64);
            words += count_block<nul_path>(
                cursor, second, 64, [&] { return nul_mask(block + 64, second); }, blocks_with_nul);
        }
    }
    ahead = folded;
    return blocks_with_nul;
}

// Binary input holds a NUL in about one block of five, and the test for one then costs more
// than the NUL path; text has none, and there the test is free. So each stretch is scanned
// the way the one before it calls for.
inline bool binary_stretch(unsigned blocks_with_nul) {
    return blocks_with_nul > 4 && blocks_with_nul < 60;
}

// The walk over a piece: the odd block, stretches of 4 KiB, the tail. With binary_stretches,
// binary stretches skip the test for a NUL, with classify_whole making the whole NUL mask.
// With a look-ahead, text that it found without a NUL skips the test as well; a binary
// stretch goes without it, whatever the kernel, since it would find a NUL in every run (SSE2
// on random bytes from a file, against no look-ahead at all: 1.01 times as long with it in
// every stretch, 0.95 times with it in text alone).
template <bool binary_stretches, PairOrder order, class NulAhead, class Classify, class NulMask,
          class ClassifyWhole>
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
        words += count_block<NulPath::tested>(
            cursor, m, 64, [&] { return nul_mask(block, m); }, unused);
        block += 64;
    }
    // By stretches of 4 KiB, each counting the blocks of NULs alone that open it without a
    // scan: a page of a disk image or a sparse file is one such run; elsewhere it costs a
    // look at one block.
    bool mixed = false;
    bool nul_free = false; // the look-ahead found no NUL in the next look_ahead_bytes
    NoNulAhead no_ahead;
    while (block != last_full) {
        const std::size_t left = static_cast<std::size_t>(last_full - block);
        const auto *end = block + (left < 4096 ? left : 4096);
        if (!nul_free) {
            // An even number, so that what is left is whole pairs.
            const std::size_t nul_run = leading_nul_blocks(block, end) & ~std::size_t{1};
            words += count_nul_run(cursor, 64 * nul_run);
            block += 64 * nul_run;
        }
        if constexpr (looks_ahead<NulAhead>) {
            if (!mixed) {
                // Text, by runs of look_ahead_bytes, each scanned while the next is folded
                // into the look-ahead when it lies in the piece; a run found free of NULs
                // is scanned without the test, unless a NUL before it left its chunk dead.
                unsigned blocks_with_nul = 0;
                while (block != end) {
                    const std::size_t rest = static_cast<std::size_t>(end - block);
                    const auto *run_end =
                        block + (rest < look_ahead_bytes ? rest : look_ahead_bytes);
                    const bool fold =
                        static_cast<std::size_t>(run_end - block) == look_ahead_bytes &&
                        static_cast<std::size_t>(last_full - run_end) >= look_ahead_bytes;
                    NulAhead ahead{};
                    if (!fold)
                        blocks_with_nul += scan_pairs<NulPath::tested, order>(
                            cursor, block, run_end, words, classify, nul_mask, no_ahead);
                    else if (nul_free && cursor.past_nul == 0)
                        scan_pairs<NulPath::never, order>(cursor, block, run_end, words, classify,
                                                          nul_mask, ahead);
                    else
                        blocks_with_nul += scan_pairs<NulPath::tested, order>(
                            cursor, block, run_end, words, classify, nul_mask, ahead);
                    nul_free = fold && !ahead.holds_nul();
                }
                mixed = binary_stretch(blocks_with_nul);
                continue;
            }
        }
        nul_free = false;
        if constexpr (!binary_stretches) {
            const unsigned blocks_with_nul = scan_pairs<NulPath::tested, order>(
                cursor, block, end, words, classify, nul_mask, no_ahead);
            // Counted only for the look-ahead: without one, the count is left out of the loop.
            if constexpr (looks_ahead<NulAhead>)
                mixed = binary_stretch(blocks_with_nul);
        } else {
            const unsigned blocks_with_nul =
                mixed
                    ? scan_pairs<NulPath::always, order>(cursor, block, end, words, classify_whole,
                                                         NulMaskFromClassify::mask, no_ahead)
                    : scan_pairs<NulPath::tested, order>(cursor, block, end, words, classify,
                                                         nul_mask, no_ahead);
            mixed = binary_stretch(blocks_with_nul);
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
        words += count_block<NulPath::tested>(
            cursor, {m.space & valid, m.newline & valid, 1}, rest,
            [&] { return nul_mask(tail, m) & valid; }, unused);
    }
    state = {static_cast<int>(chunk_tables.after_block[cursor.chunk_bytes] - 64),
             cursor.after_space != 0, cursor.past_nul != 0};
    return words;
}

// The word starts in data[0, size), given state, which it moves past them.
template <class NulAhead = NoNulAhead, PairOrder order = PairOrder::classified_together,
          class Classify, class NulMask>
[[gnu::always_inline]] inline std::uint64_t scan_blocks(ScanState &state, const char *data,
                                                        std::size_t size, Classify classify,
                                                        NulMask nul_mask) {
    return scan_blocks_with<false, order, NulAhead>(state, data, size, classify, nul_mask,
                                                    classify);
}

// The mask goes on as a plain function, like the other kernels' NUL masks, so that the
// compilers inline it at the same stage as theirs.
template <class NulAhead = NoNulAhead, PairOrder order = PairOrder::classified_together,
          class Classify>
[[gnu::always_inline]] inline std::uint64_t scan_blocks(ScanState &state, const char *data,
                                                        std::size_t size, Classify classify,
                                                        NulMaskFromClassify) {
    return scan_blocks_with<true, order, NulAhead>(state, data, size, classify,
                                                   NulMaskFromClassify::mask, classify);
}

// For a kernel whose whole NUL mask costs more than a witness on text, but less than the
// test for a NUL on binary input: classify_whole, like classify but with the whole NUL
// mask, scans the binary stretches.
template <class NulAhead = NoNulAhead, PairOrder order = PairOrder::classified_together,
          class Classify, class NulMask, class ClassifyWhole>
[[gnu::always_inline]] inline std::uint64_t
scan_blocks(ScanState &state, const char *data, std::size_t size, Classify classify,
            NulMask nul_mask, ClassifyWhole classify_whole) {
    return scan_blocks_with<true, order, NulAhead>(state, data, size, classify, nul_mask,
                                                   classify_whole);
}

} // namespace
