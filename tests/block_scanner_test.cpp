// Every kernel of the block scanner against the chunk-by-chunk reference.
#include "block_scanner.h"
#include "chunk_model.h"
#include "chunk_reference.h"
#include "random_input.h"
#include "scan_in_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so it lives beside ScanKernel.
void PrintTo(ScanKernel kernel, std::ostream *os) {
    *os << scan_kernel_name(kernel);
}

namespace {

class Kernel : public testing::TestWithParam<ScanKernel> {
  protected:
    void expect_reference(const std::string &input, const std::string &what) {
        const std::int64_t expected = reference_total(input);
        ASSERT_EQ(scan_in_pieces(GetParam(), input, {input.size() + 1}), expected) << what;
        // Pieces that cut the blocks at odd places, one byte at a time among them.
        ASSERT_EQ(scan_in_pieces(GetParam(), input, {1, 63, 64, 65, 7, 128, 3}), expected)
            << what << ", in pieces";
    }
};

TEST_P(Kernel, CountsEveryChunkEdge) {
    const std::string cases[] = {
        "",
        "hola mundo\nadios\n",
        "\n\n\n",
        std::string(48, 'x') + "\n",
        std::string(49, 'x') + "\n",
        std::string(60, 'x') + "\n",
        std::string(49, ' ') + "hola\n",
        std::string("\0abc\n", 5),
        std::string("a\0 b c\nd e\n", 11),
        std::string(49 * 3, ' '),
        std::string(49 * 5, 'x'),
        std::string(1000, '\0'),
        std::string(1000, '\n'),
    };
    for (const std::string &input : cases)
        expect_reference(input, "input of " + std::to_string(input.size()) + " bytes");
}

// One byte that matters, at every offset across several 64-byte blocks and chunks,
// over each background; then two, so that their interplay across boundaries shows.
TEST_P(Kernel, MarkedBytesAtEveryOffset) {
    const char marks[] = {' ', '\n', '\0', 'x'};
    const char backgrounds[] = {'x', ' ', '\n'};
    for (char background : backgrounds) {
        for (std::size_t length : {63u, 64u, 65u, 98u, 147u, 200u}) {
            for (char mark : marks) {
                for (std::size_t at = 0; at < length; at++) {
                    std::string input(length, background);
                    input[at] = mark;
                    expect_reference(input, "mark " + std::to_string(int(mark)) + " at " +
                                                std::to_string(at) + " of " +
                                                std::to_string(length));
                }
            }
        }
    }
    for (char first : marks) {
        for (char second : marks) {
            for (std::size_t a = 40; a < 140; a++) {
                for (std::size_t b = a + 1; b < 150; b += 3) {
                    std::string input(160, 'x');
                    input[a] = first;
                    input[b] = second;
                    expect_reference(input,
                                     "marks at " + std::to_string(a) + " and " + std::to_string(b));
                }
            }
        }
    }
}

// A line of every length from every offset, so that each chunk boundary of a line falls
// at each place in a block, ending on a word byte, a space or the newline itself.
TEST_P(Kernel, LinesOfEveryLengthAtEveryOffset) {
    for (char filler : {'x', ' '}) {
        for (std::size_t offset = 0; offset < 130; offset++) {
            for (std::size_t length = 0; length < 130; length++) {
                std::string input(offset, 'x');
                input += '\n';
                input.append(length, filler);
                if (length > 0)
                    input[input.size() - 1] = 'y';
                input += "\nz z\n";
                expect_reference(input, "line of " + std::to_string(length) + " after " +
                                            std::to_string(offset));
            }
        }
    }
}

TEST_P(Kernel, MatchesReferenceOnRandomInputInRandomPieces) {
    std::mt19937_64 rng(49);
    for (int round = 0; round < 300; round++) {
        std::size_t length = round < 200 ? rng() % 700 : rng() % (300 * 1024);
        std::string input = random_input(rng, length);
        std::vector<std::size_t> pieces;
        for (int i = 0; i < 16; i++)
            pieces.push_back(1 + rng() % (round % 2 ? 200 : 5000));
        const std::int64_t expected = reference_total(input);
        ASSERT_EQ(expected, model_total(input)) << "round " << round;
        ASSERT_EQ(scan_in_pieces(GetParam(), input, pieces), expected) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Available, Kernel, testing::ValuesIn(available_kernels()),
                         [](const auto &info) {
                             return std::string(scan_kernel_name(info.param));
                         });

} // namespace
