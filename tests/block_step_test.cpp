// The loop's step over one block, and its count of a run of NULs, on their own: included as
// a kernel includes them and held to the model's step on random blocks, cursors and
// lengths, with the NUL mask from classify or a witness, tested for or not, and without the
// NUL path on blocks known to hold none.
#include "case_names.h"
#include "chunk_model.h"
#include "kernels/block_loop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace {

using case_names::PrintTo;

// The model's step over a block's bytes.
std::uint64_t model_step_over(ModelState &state, const unsigned char *bytes, std::size_t n) {
    return model_step(state, std::string_view(reinterpret_cast<const char *>(bytes), n));
}

std::uint64_t mask_of(const unsigned char *bytes, int n, unsigned char byte) {
    std::uint64_t mask = 0;
    for (int i = 0; i < n; i++)
        mask |= std::uint64_t{bytes[i] == byte} << i;
    return mask;
}

// A block whose bytes lean on a mix of its own, so that some are mostly NULs or spaces.
void random_block(std::mt19937_64 &rng, unsigned char (&block)[64]) {
    static const unsigned char alphabet[] = {' ', '\n', '\0', 'a'};
    std::discrete_distribution<int> pick(
        {double(rng() % 6), double(rng() % 3), double(rng() % 4), double(rng() % 6 + 1)});
    for (unsigned char &byte : block)
        byte = alphabet[pick(rng)];
    // Blocks of NULs alone, as disk images give them.
    if (rng() % 16 == 0)
        for (unsigned char &byte : block)
            byte = '\0';
}

enum class NulMode { witness, from_classify };

// A kernel whose classify gives a witness, as the loop sees one: the NUL path takes its
// whole masks from a copy of the block.
struct WitnessKernel {
    static constexpr const char *name = "witness";
    static bool runs_here() { return true; }
    // The witness costs as much to fold as the test for a NUL costs.
    using NulFold = NoNulFold;
    static ByteMasks classify(const unsigned char *bytes, NulFold &) {
        const std::uint64_t nul = mask_of(bytes, 64, '\0');
        return {mask_of(bytes, 64, ' '), mask_of(bytes, 64, '\n'),
                nul != 0 ? std::uint64_t{1} << 63 : 0};
    }
    static ByteMasks classify_whole(const unsigned char *bytes) {
        return {mask_of(bytes, 64, ' '), mask_of(bytes, 64, '\n'), mask_of(bytes, 64, '\0')};
    }
    static constexpr bool nul_mask_in_classify = false;
    static constexpr bool binary_stretches = false;
    static constexpr PairOrder pair_order = PairOrder::classified_together;
    static constexpr std::size_t fetch_ahead_bytes = 0;
    static constexpr std::size_t text_fetch_ahead_bytes = 0;
    static constexpr bool popcount_instruction = false;
};
static_assert(Kernel<WitnessKernel>);

// count_block from the cursor, with the block's masks as the loop gives them to it: a whole
// block of a witness kernel through whole_masks, any other with the whole NUL mask.
template <NulPath nul_path>
unsigned step(ScanState &cursor, const unsigned char *bytes, int n, NulMode mode) {
    ByteMasks m{mask_of(bytes, n, ' '), mask_of(bytes, n, '\n'), mask_of(bytes, n, '\0')};
    NoNulFold fold;
    if (mode == NulMode::witness && n == 64 && nul_path != NulPath::always)
        m = whole_masks<WitnessKernel>(bytes, WitnessKernel::classify(bytes, fold));
    unsigned blocks_with_nul = 0;
    return count_block<nul_path, false>(cursor, m, n, blocks_with_nul);
}

struct StepMode {
    const char *name;
    NulPath nul_path;
    NulMode nul_mode;
};

class BlockStep : public testing::TestWithParam<StepMode> {};

TEST_P(BlockStep, MatchesTheByteByByteModel) {
    const StepMode mode = GetParam();
    std::mt19937_64 rng(64);
    for (int round = 0; round < 50000; round++) {
        unsigned char block[64];
        random_block(rng, block);
        const int n = round % 2 == 0 ? 64 : 1 + static_cast<int>(rng() % 64);
        // Any length below the limit is a cursor the loop may carry, reduced or not.
        const int carried = static_cast<int>(rng() % carried_limit);
        ScanState cursor{static_cast<std::uint64_t>(carried), rng() % 2, rng() % 2};
        // Without the NUL path only what the loop gives it: no NUL, nor a chunk past one.
        if (mode.nul_path == NulPath::never) {
            for (unsigned char &byte : block)
                byte = byte == '\0' ? 'a' : byte;
            cursor.past_nul = 0;
        }
        ModelState model{carried % max_chunk_bytes, cursor.after_space != 0, cursor.past_nul != 0};
        const std::uint64_t expected = model_step_over(model, block, static_cast<std::size_t>(n));
        const unsigned words = mode.nul_path == NulPath::always
                                   ? step<NulPath::always>(cursor, block, n, mode.nul_mode)
                               : mode.nul_path == NulPath::tested
                                   ? step<NulPath::tested>(cursor, block, n, mode.nul_mode)
                                   : step<NulPath::never>(cursor, block, n, mode.nul_mode);
        const std::string where = "round " + std::to_string(round) + ", " + std::to_string(n) +
                                  " bytes after " + std::to_string(carried);
        ASSERT_EQ(words, expected) << where;
        ASSERT_LT(cursor.chunk_bytes, std::uint64_t{carried_limit}) << where;
        ASSERT_EQ(static_cast<int>(cursor.chunk_bytes % max_chunk_bytes), model.chunk_bytes)
            << where;
        ASSERT_EQ(cursor.after_space != 0, model.after_space) << where;
        ASSERT_EQ(cursor.past_nul != 0, model.past_nul) << where;
    }
}

const StepMode step_modes[] = {
    {"witness_tested", NulPath::tested, NulMode::witness},
    {"witness_always", NulPath::always, NulMode::witness},
    {"mask_from_classify_tested", NulPath::tested, NulMode::from_classify},
    {"mask_from_classify_always", NulPath::always, NulMode::from_classify},
    {"known_free_of_nuls", NulPath::never, NulMode::from_classify},
};

INSTANTIATE_TEST_SUITE_P(Modes, BlockStep, testing::ValuesIn(step_modes), CaseName());

TEST(NulRun, MatchesTheByteByByteModel) {
    const unsigned char nuls[64 * 8] = {};
    std::mt19937_64 rng(4096);
    for (int round = 0; round < 20000; round++) {
        const int carried = static_cast<int>(rng() % carried_limit);
        const std::size_t blocks = 1 + rng() % 8;
        ScanState cursor{static_cast<std::uint64_t>(carried), rng() % 2, rng() % 2};
        ModelState model{carried % max_chunk_bytes, cursor.after_space != 0, cursor.past_nul != 0};
        const std::uint64_t expected = model_step_over(model, nuls, 64 * blocks);
        const std::string where =
            std::to_string(blocks) + " blocks of NULs after " + std::to_string(carried);
        ASSERT_EQ(count_nul_run_words(cursor, 64 * blocks), expected) << where;
        ASSERT_EQ(static_cast<int>(cursor.chunk_bytes % max_chunk_bytes), model.chunk_bytes)
            << where;
        ASSERT_EQ(cursor.after_space != 0, model.after_space) << where;
        ASSERT_EQ(cursor.past_nul != 0, model.past_nul) << where;
    }
}

} // namespace
