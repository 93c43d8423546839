// The references against totals counted by hand, and the built program against an
// independent model of the chunk rule on seeded random input.
#include "chunk_model.h"
#include "chunk_reference.h"
#include "hand_counted.h"
#include "random_input.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The two references of the other tests, the model and fgets with count_words, against
// the totals counted by hand.
class References : public testing::TestWithParam<HandCounted> {};

TEST_P(References, GiveTheHandCountedTotal) {
    EXPECT_EQ(model_total(GetParam().bytes), GetParam().total);
    EXPECT_EQ(reference_total(GetParam().bytes), GetParam().total);
}

INSTANTIATE_TEST_SUITE_P(HandCounted, References, testing::ValuesIn(hand_counted_inputs()),
                         CaseName());

TEST(Differential, ProgramMatchesModelOnRandomInput) {
    std::mt19937_64 rng(20261220);
    for (int round = 0; round < 60; round++) {
        // Lengths cluster around multiples of 49, with a few up to a few hundred KiB.
        std::size_t length =
            round < 40 ? 49 * (1 + rng() % 40) + rng() % 5 - 2 : rng() % (400 * 1024);
        std::string input = random_input(rng, length);
        RunResult r = run_palabras(input);
        ASSERT_EQ(r, RunSucceeded{model_total(input)}) << "round " << round;
    }
}

} // namespace
