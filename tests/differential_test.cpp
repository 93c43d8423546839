// The built program against an independent model of the chunk rule, on seeded random input.
#include "chunk_model.h"
#include "random_input.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(ChunkModel, AgreesWithHandCountedStreams) {
    EXPECT_EQ(model_total(""), 0);
    EXPECT_EQ(model_total("hola mundo\nadios\n"), 3);
    EXPECT_EQ(model_total(std::string(60, 'x') + "\n"), 2);
    EXPECT_EQ(model_total(std::string(49, 'x') + "\n"), 2);
    EXPECT_EQ(model_total(std::string("a\0 b c\nd e\n", 11)), 3);
    EXPECT_EQ(model_total(std::string(49, ' ') + "b"), 1);
}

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
