#pragma once
// The hot loop, shared by every kernel: 64 bytes at a time, from the masks of the bytes
// that matter (space, newline, NUL) to the block's chunk starts and word starts, counted
// with popcount. The total is the reference's (reference_total.h): count_words over each
// chunk. What a kernel gives the loop is its traits (kernel.h); a kernel's file includes
// this inside its target region, so that the loop is compiled for its instruction set.
//
// Masks, bit i for byte i of the block. A chunk start is a byte that opens a chunk: the
// byte after a newline, or the one after max_chunk_bytes bytes that no newline ended. A
// word start is a byte that counts one: a chunk start that is not a space, or a byte after
// a space that is neither a space nor NUL, unless its chunk has had a NUL before it. A
// short block, 46 bytes of the open chunk having come before it, the last not a space:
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
// - The ScanState carries from block to block: the open chunk's length, kept unreduced
//   below carried_limit and reduced by the tables, which keeps the reduction off the
//   critical path, as every block's starts wait for it; after_space; past_nul, so that
//   nothing counts until the next chunk start.
// - A block of n bytes comes with masks that have no bits at n and above; the chunk starts
//   may have some (the table's starts for a whole block), so what is counted is cut to
//   the first n bits, and what is carried is read at bit n - 1.
// - The step has no branch but the NUL path: on prose every test would be a coin toss, so
//   conditions become bits, and shifts stay below 64. Text never takes the NUL path.
// - Every mask of a block comes from one read of its bytes, and a block is counted from one
//   read: a mapped file may change under the scan, and masks from two reads could count a
//   byte as neither of the values it had.
//
// Everything here has internal linkage, is inlined into the kernel's entry point, and
// calls only compiler builtins: a standard library template instantiated here would have
// the same name as its baseline twin in another kernel's file, and the linker would keep
// either one.
//
// The stages: loop_bits.h (bit operations), chunk_tables.h (lookups by the carried
// length), block_step.h (one block), nul_runs.h (blocks of NULs alone); below, the walk
// over a piece: stretches of text or binary bytes, then the tail.

#include "block_step.h"
#include "chunk_tables.h"
#include "kernel.h"
#include "loop_bits.h"
#include "nul_runs.h"

#include <cstddef>
#include <cstdint>

namespace {

// The loop decides how to scan once a stretch, from how many of the stretch before's
// blocks held a NUL.
constexpr std::size_t stretch_bytes = 4096;
constexpr unsigned blocks_per_stretch = stretch_bytes / 64;
// Binary input holds a NUL in about one block of five, and there the test for one costs
// more than the NUL path; text has none, and a stretch of NULs alone goes by the test fast.
constexpr unsigned binary_least_blocks_with_nul = 5;
constexpr unsigned binary_most_blocks_with_nul = blocks_per_stretch - 5;
// Text is checked for NULs by runs of this many bytes, where a kernel checks by run: short
// enough that a run scanned again where a NUL turns up costs little.
constexpr std::size_t checked_run_bytes = 512;
static_assert(stretch_bytes % checked_run_bytes == 0 && checked_run_bytes % 128 == 0,
              "stretches and runs are whole pairs of blocks");

inline bool binary_stretch(unsigned blocks_with_nul) {
    return blocks_with_nul >= binary_least_blocks_with_nul &&
           blocks_with_nul <= binary_most_blocks_with_nul;
}

// Keeps the compiler from reading what was copied to bytes from where it was copied from.
inline void held_in_memory(unsigned char *bytes) {
    asm volatile("" : : "r"(bytes) : "memory");
}

// The masks of a block for the NUL path: the whole NUL mask, and the others from the same
// read. A witness tells only that there is a NUL, so its block is copied and classified
// again from the copy, which nobody else can change. Out of line: text never
// comes here, and inlined, the copy's registers crowded the text loop's.
template <Kernel K> [[gnu::noinline]] ByteMasks classify_copy(const unsigned char *block) {
    unsigned char copy[64];
    __builtin_memcpy(copy, block, 64);
    held_in_memory(copy);
    return K::classify_whole(copy);
}

template <Kernel K>
[[gnu::always_inline]] inline ByteMasks whole_masks(const unsigned char *block, ByteMasks m) {
    if constexpr (!K::nul_mask_in_classify) {
        if (__builtin_expect(m.nul != 0, 0))
            return classify_copy<K>(block);
    }
    return m;
}

// How a stretch's blocks are scanned: tested for a NUL each; unchecked, their bytes folded
// for the caller to check; or binary, with the whole NUL mask and no test.
enum class BlockScan { tested, unchecked, binary };

template <Kernel K, BlockScan scan>
[[gnu::always_inline]] inline ByteMasks classify_for(const unsigned char *block,
                                                     typename K::NulFold &fold) {
    if constexpr (scan == BlockScan::binary)
        return K::classify_whole(block);
    else
        return K::classify(block, fold);
}

template <Kernel K, BlockScan scan>
[[gnu::always_inline]] inline std::uint64_t starts_of_one(ScanState &cursor,
                                                          const unsigned char *block, ByteMasks m,
                                                          unsigned &blocks_with_nul) {
    if constexpr (scan == BlockScan::binary)
        return block_word_starts<NulPath::always>(cursor, m, 64, blocks_with_nul);
    else if constexpr (scan == BlockScan::unchecked)
        return block_word_starts<NulPath::never>(cursor, m, 64, blocks_with_nul);
    else
        return block_word_starts<NulPath::tested>(cursor, whole_masks<K>(block, m), 64,
                                                  blocks_with_nul);
}

// The word starts of a pair, counted: with the instruction, a count a block; inline, one
// count for both.
template <Kernel K>
[[gnu::always_inline]] inline unsigned count_pair(std::uint64_t first, std::uint64_t second) {
    if constexpr (K::popcount_instruction)
        return popcount<true>(first) + popcount<true>(second);
    else
        return popcount_sum(first, second);
}

// Asks for the bytes distance ahead of the pair at block: in a binary stretch the carried
// values take longer through each block than in text, and the processor runs less far ahead
// on its own. A prefetch past the piece does not fault, and no pointer past it is formed. A
// distance of 0 asks for nothing.
template <std::size_t distance> inline void fetch_ahead(const unsigned char *block) {
    if constexpr (distance > 0) {
        const auto at = reinterpret_cast<std::uintptr_t>(block) + distance;
        __builtin_prefetch(reinterpret_cast<const void *>(at));
        __builtin_prefetch(reinterpret_cast<const void *>(at + 64));
    }
}

// Scans the pairs of blocks from block to end, a whole number of pairs away, folding their
// bytes into fold, and gives back how many of them held a NUL. It moves the caller's block
// itself: with a copy moved instead, both compilers laid the loop out otherwise, and binary
// input took longer.
template <Kernel K, BlockScan scan>
[[gnu::always_inline]] inline unsigned scan_pairs(ScanState &cursor, const unsigned char *&block,
                                                  const unsigned char *end, std::uint64_t &words,
                                                  typename K::NulFold &fold) {
    unsigned blocks_with_nul = 0;
    // A copy in a register: the bytes read could alias the caller's.
    typename K::NulFold folded = fold;
    for (; block != end; block += 128) {
        const ByteMasks first = classify_for<K, scan>(block, folded);
        if constexpr (scan == BlockScan::binary)
            fetch_ahead<K::fetch_ahead_bytes>(block);
        else
            fetch_ahead<K::text_fetch_ahead_bytes>(block);
        // Two bodies, not one that moves the second classify: g++ compiled one otherwise.
        if constexpr (K::pair_order == PairOrder::classified_together) {
            const ByteMasks second = classify_for<K, scan>(block + 64, folded);
            const std::uint64_t starts =
                starts_of_one<K, scan>(cursor, block, first, blocks_with_nul);
            words += count_pair<K>(
                starts, starts_of_one<K, scan>(cursor, block + 64, second, blocks_with_nul));
        } else {
            const std::uint64_t starts =
                starts_of_one<K, scan>(cursor, block, first, blocks_with_nul);
            const ByteMasks second = classify_for<K, scan>(block + 64, folded);
            words += count_pair<K>(
                starts, starts_of_one<K, scan>(cursor, block + 64, second, blocks_with_nul));
        }
    }
    fold = folded;
    return blocks_with_nul;
}

// Counts the blocks of NULs alone from block on, up to end, without a scan: a page of a disk
// image or a sparse file is one such run; elsewhere it costs a look at one block. An even
// number, so that what is left is whole pairs.
inline std::uint64_t count_leading_nul_blocks(ScanState &cursor, const unsigned char *&block,
                                              const unsigned char *end) {
    const std::size_t nul_run = leading_nul_blocks(block, end) & ~std::size_t{1};
    block += 64 * nul_run;
    return count_nul_run_words(cursor, 64 * nul_run);
}

// A stretch of text. A kernel that checks by run scans each run without the test for a NUL
// when the run before held none and the cursor is not past one, folding its bytes, and
// checks the fold at the run's end; where it holds a NUL, the run is scanned again, tested,
// after the blocks of NULs alone that open it. clean says whether the last run held no NUL.
// Gives back the blocks that held one.
template <Kernel K>
[[gnu::always_inline]] inline unsigned scan_text(ScanState &cursor, const unsigned char *&block,
                                                 const unsigned char *end, std::uint64_t &words,
                                                 bool &clean) {
    typename K::NulFold unused{};
    if constexpr (!checks_by_run<K>) {
        words += count_leading_nul_blocks(cursor, block, end);
        return scan_pairs<K, BlockScan::tested>(cursor, block, end, words, unused);
    } else {
        // Not while the text runs clean: the look is the first touch of each page, and the
        // scan would wait for it there.
        if (!clean)
            words += count_leading_nul_blocks(cursor, block, end);
        unsigned blocks_with_nul = 0;
        while (block != end) {
            const std::size_t rest = static_cast<std::size_t>(end - block);
            const auto *run_end = block + (rest < checked_run_bytes ? rest : checked_run_bytes);
            if (clean && cursor.past_nul == 0) {
                const ScanState cursor_before = cursor;
                const std::uint64_t words_before = words;
                const unsigned char *run = block;
                typename K::NulFold fold{};
                scan_pairs<K, BlockScan::unchecked>(cursor, block, run_end, words, fold);
                if (!fold.holds_nul())
                    continue;
                cursor = cursor_before;
                words = words_before;
                block = run;
                words += count_leading_nul_blocks(cursor, block, end);
                clean = false;
                continue;
            }
            const unsigned run_nul =
                scan_pairs<K, BlockScan::tested>(cursor, block, run_end, words, unused);
            blocks_with_nul += run_nul;
            clean = run_nul == 0;
        }
        return blocks_with_nul;
    }
}

// A stretch of binary bytes, after the blocks of NULs alone that open it: with the whole NUL
// mask and no test where the kernel's mask is cheap enough, else tested like text.
template <Kernel K>
[[gnu::always_inline]] inline unsigned scan_binary(ScanState &cursor, const unsigned char *&block,
                                                   const unsigned char *end, std::uint64_t &words) {
    words += count_leading_nul_blocks(cursor, block, end);
    typename K::NulFold unused{};
    if constexpr (K::binary_stretches)
        return scan_pairs<K, BlockScan::binary>(cursor, block, end, words, unused);
    else
        return scan_pairs<K, BlockScan::tested>(cursor, block, end, words, unused);
}

// The whole blocks from block to last_full, a whole number of pairs, by stretches, each
// scanned as the one before calls for.
template <Kernel K>
[[gnu::always_inline]] inline std::uint64_t
scan_stretches(ScanState &cursor, const unsigned char *&block, const unsigned char *last_full) {
    // Without binary stretches or runs, the count of blocks with a NUL is left unused.
    constexpr bool tells_binary = K::binary_stretches || checks_by_run<K>;
    std::uint64_t words = 0;
    bool binary = false;
    bool clean = true;
    while (block != last_full) {
        const std::size_t left = static_cast<std::size_t>(last_full - block);
        const auto *end = block + (left < stretch_bytes ? left : stretch_bytes);
        unsigned blocks_with_nul = 0;
        if (binary) {
            blocks_with_nul = scan_binary<K>(cursor, block, end, words);
            clean = false;
        } else {
            blocks_with_nul = scan_text<K>(cursor, block, end, words, clean);
        }
        if constexpr (tells_binary)
            binary = binary_stretch(blocks_with_nul);
    }
    return words;
}

// One block on its own, tested for a NUL.
template <Kernel K>
[[gnu::always_inline]] inline std::uint64_t count_tested_block(ScanState &cursor,
                                                               const unsigned char *block) {
    unsigned unused = 0;
    typename K::NulFold fold{};
    return count_block<NulPath::tested, K::popcount_instruction>(
        cursor, whole_masks<K>(block, K::classify(block, fold)), 64, unused);
}

// The last rest bytes (1..63), copied into a block padded with NULs, whose masks are cut
// to them.
template <Kernel K>
[[gnu::always_inline]] inline std::uint64_t count_tail(ScanState &cursor,
                                                       const unsigned char *block, int rest) {
    unsigned char tail[64] = {};
    __builtin_memcpy(tail, block, static_cast<std::size_t>(rest));
    held_in_memory(tail);
    const ByteMasks m = K::classify_whole(tail);
    const std::uint64_t valid = bits_through(rest - 1);
    unsigned unused = 0;
    return count_block<NulPath::tested, K::popcount_instruction>(
        cursor, {m.space & valid, m.newline & valid, m.nul & valid}, rest, unused);
}

// The word starts in data[0, size), given state, which it moves past them: an odd block
// first, as the stretches go two blocks a turn, then the stretches, then the tail.
template <Kernel K>
[[gnu::flatten]] std::uint64_t count_word_starts(ScanState &state, const char *data,
                                                 std::size_t size) {
    // A copy in registers: the bytes read could alias the caller's state, which would then
    // go back to memory after each block.
    ScanState cursor = state;
    const auto *block = reinterpret_cast<const unsigned char *>(data);
    const auto *last_full = block + (size - size % 64);
    std::uint64_t words = 0;
    if ((size / 64) % 2 != 0) {
        words += count_tested_block<K>(cursor, block);
        block += 64;
    }
    words += scan_stretches<K>(cursor, block, last_full);
    if (const int rest = static_cast<int>(size % 64); rest > 0)
        words += count_tail<K>(cursor, block, rest);
    cursor.chunk_bytes %= max_chunk_bytes;
    state = cursor;
    return words;
}

// The kernel's row in the registry.
template <Kernel K> constexpr ScanKernel kernel_of() {
    return {K::name, count_word_starts<K>, K::runs_here};
}

} // namespace
