// Every kernel built against the chunk-by-chunk reference.
#include "case_names.h"
#include "chunk_model.h"
#include "chunk_reference.h"
#include "hand_counted.h"
#include "kernel_lists.h"
#include "kernel_registry.h"
#include "kernels/block_loop.h"
#include "random_input.h"
#include "scan_in_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Found by argument-dependent lookup, so it lives beside ScanKernel.
void PrintTo(const ScanKernel *kernel, std::ostream *os) {
    *os << kernel->name;
}

namespace {
// Named apart from the loop's own Kernel, the concept every kernel meets, whose edges the
// tests take from its constants.
namespace built {

constexpr std::size_t chunk = max_chunk_bytes;

// Every kernel built is a parameter, so none escapes the tests; one that this processor
// cannot run says so and skips.
class Kernel : public testing::TestWithParam<const ScanKernel *> {
  protected:
    void SetUp() override {
        if (!GetParam()->runs_here())
            GTEST_SKIP() << "the " << GetParam()->name << " kernel is built, but this processor "
                         << "cannot run it";
    }

    const ScanKernel &kernel() const { return *GetParam(); }

    void expect_reference(const std::string &input, const std::string &what) {
        const std::int64_t expected = reference_total(input);
        ASSERT_EQ(scan_in_pieces(kernel(), input, {input.size() + 1}), expected) << what;
        // Pieces that cut the blocks at odd places, one byte at a time among them.
        ASSERT_EQ(scan_in_pieces(kernel(), input, {1, 63, 64, 65, 7, 128, 3}), expected)
            << what << ", in pieces";
    }
};

TEST_P(Kernel, GivesTheHandCountedTotals) {
    for (const HandCounted &input : hand_counted_inputs()) {
        ASSERT_EQ(reference_total(input.bytes), input.total) << input.name;
        expect_reference(input.bytes, input.name);
    }
}

// One byte that matters, at every offset across several 64-byte blocks and chunks,
// over each background; then two, so that their interplay across boundaries shows.
TEST_P(Kernel, MarkedBytesAtEveryOffset) {
    const char marks[] = {' ', '\n', '\0', 'x'};
    const char backgrounds[] = {'x', ' ', '\n'};
    const std::size_t lengths[] = {63, 64, 65, 2 * chunk, 3 * chunk, 200};
    for (char background : backgrounds) {
        for (std::size_t length : lengths) {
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

// What disk images, core dumps and sparse files hold: NULs by the page, whole inputs of
// them, and text between them.
TEST_P(Kernel, CountsNulDenseInput) {
    const std::string page(4096, '\0');
    std::string pages_between_lines;
    for (int i = 0; i < 6; i++)
        pages_between_lines += page + "linea " + std::to_string(i) + " de texto\n";
    std::string pages_in_lines; // pages that cut into lines, at an odd offset each time
    for (int i = 0; i < 6; i++)
        pages_in_lines += std::string(size_t(i * 7), 'x') + " y z " + page;
    // Binary bytes hold a NUL in about one block of five, and a kernel may scan such
    // stretches another way than text or NULs alone: every change between them, both ways.
    std::mt19937_64 rng(256);
    std::string binary(6 * stretch_bytes, '\0');
    for (char &byte : binary)
        byte = static_cast<char>(rng());
    const std::string mixed_stretches = binary + pages_between_lines + binary +
                                        std::string(2 * stretch_bytes, '\0') + binary + "fin\n";
    const std::string cases[] = {
        mixed_stretches,
        page,
        std::string(chunk * 64, '\0'),
        std::string(1 << 20, '\0') + "fin\n",
        pages_between_lines,
        pages_in_lines,
        page + std::string(100, '\n') + page,
        std::string(3000, ' ') + page + std::string(3000, ' ') + "a",
    };
    for (const std::string &input : cases)
        expect_reference(input, "input of " + std::to_string(input.size()) + " bytes");
    // Blocks of NULs alone may be counted without a scan: the chunk they end in is dead, and
    // a word after a space in it must not count.
    for (std::size_t blocks = 1; blocks <= 140; blocks++)
        expect_reference(std::string(64 * blocks, '\0') + " x y\n" + page + " x y\n",
                         std::to_string(blocks) + " blocks of NULs, then words");
}

// Pieces that end in NULs after text of every length, so that a block, or a piece's short
// last block, holds NULs alone: chunk starts that would fall past its end must not count.
TEST_P(Kernel, NulsAloneAtTheEndOfAPiece) {
    for (std::size_t text = 0; text < 130; text++) {
        for (std::size_t nuls = 1; nuls <= 130; nuls++) {
            std::string input(text, 'x');
            input.append(nuls, '\0');
            expect_reference(input, std::to_string(nuls) + " NULs after " + std::to_string(text) +
                                        " bytes of text");
        }
    }
}

// A run of NULs from every offset and of lengths about a chunk and a block, over text,
// spaces and short lines, so that runs cross block and chunk boundaries and chunk starts
// fall inside them.
TEST_P(Kernel, NulRunsAcrossBoundaries) {
    const std::string backgrounds[] = {
        "ab cd ef gh ij kl mn op qr st uv wx yz ",
        " ",
        "uno dos\ntres\n\n cuatro \n",
    };
    const std::size_t lengths[] = {1,  2,  15, chunk - 1, chunk, chunk + 1,
                                   63, 64, 65, 2 * chunk, 130};
    for (const std::string &background : backgrounds) {
        std::string text;
        while (text.size() < 300)
            text += background;
        for (std::size_t at = 0; at < 140; at++) {
            for (std::size_t length : lengths) {
                std::string input = text;
                input.replace(at, length, length, '\0');
                expect_reference(input, "NULs at " + std::to_string(at) + ", " +
                                            std::to_string(length) + " of them, over \"" +
                                            background + "\"");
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
        ASSERT_EQ(scan_in_pieces(kernel(), input, pieces), expected) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Built, Kernel, testing::ValuesIn(built_kernels()), CaseName());

// The registry holds exactly the kernels that the build compiled, the portable one last.
TEST(KernelRegistry, ListsTheBuiltKernelsWithPortableAsTheFallback) {
    std::vector<std::string> names;
    for (const ScanKernel *k : built_scan_kernels())
        names.push_back(k->name);
    std::vector<std::string> built;
    for (std::string rest = PALABRAS_BUILT_KERNELS; !rest.empty();) {
        const std::size_t end = rest.find(',');
        built.push_back(rest.substr(0, end));
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
    }
    std::vector<std::string> sorted_names = names;
    std::sort(sorted_names.begin(), sorted_names.end());
    std::sort(built.begin(), built.end());
    EXPECT_EQ(sorted_names, built);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "portable");
}

// A kernel may scan stretches of binary bytes without testing each block for a NUL, once
// the stretch before held NULs in many blocks: a NUL at every byte of three blocks there,
// at a chunk start and inside a chunk, with words after it that must not count, and the
// binary bytes going on after it.
TEST_P(Kernel, CountsNulsInBinaryStretches) {
    std::mt19937_64 rng(4096);
    std::string binary(3 * stretch_bytes, '\0');
    for (char &byte : binary)
        byte = static_cast<char>(rng());
    const std::string probes[] = {std::string("\n\0 a b c\n", 9), std::string("x\0 a b c\n", 9),
                                  std::string(" \0a b\n", 6)};
    for (const std::string &probe : probes) {
        // In the third stretch, which follows two of binary bytes.
        for (std::size_t at = 2 * stretch_bytes; at < 2 * stretch_bytes + 3 * 64; at++) {
            std::string input = binary;
            // Placed so that the NUL falls at byte at.
            input.replace(at - 1, probe.size(), probe);
            expect_reference(input, "NUL at " + std::to_string(at) + " after \"" +
                                        probe.substr(0, 1) + "\" in binary bytes");
        }
    }
}

// A kernel may look for NULs ahead of its scan, checked_run_bytes at a time, and scan a run it
// found free of them without the test: a NUL at every offset across the edges of such runs
// and of the stretches, in lines whose words after it must not count, and behind
// blocks of NULs alone that move the runs off the stretches' edges.
TEST_P(Kernel, CountsANulFoundAhead) {
    std::string text;
    for (std::size_t line = 0; text.size() < 5 * stretch_bytes / 2; line++)
        text += std::string("ab cd ef gh ij kl mn op qr st uv wx yz", 8 + line * 7 % 31) + "\n";
    const std::size_t nuls_before_text[] = {0, 2 * 64, checked_run_bytes + 2 * 64};
    const std::size_t edges[] = {checked_run_bytes, 2 * checked_run_bytes, stretch_bytes,
                                 stretch_bytes + checked_run_bytes, 2 * stretch_bytes};
    for (std::size_t nuls_before : nuls_before_text) {
        for (std::size_t edge : edges) {
            for (std::size_t at = edge - 130; at < edge + 130; at++) {
                std::string input = std::string(nuls_before, '\0') + text;
                input[nuls_before + at] = '\0';
                expect_reference(input, "NUL at " + std::to_string(at) + " of text after " +
                                            std::to_string(nuls_before) + " NULs");
            }
        }
    }
}

// A kernel may count eight blocks at once and hand a group of them that holds a NUL to the
// block loop: a NUL at every offset of the first groups of text whose lines run longer than a
// chunk and shorter, so that it falls in each block of a group, at a chunk start and inside
// one, after groups counted whole.
TEST_P(Kernel, CountsANulInEachBlockOfAGroup) {
    constexpr std::size_t group_bytes = 8 * 64; // eight blocks, one to a 64-bit lane
    std::string text;
    for (std::size_t n = 0; text.size() < 4 * 1024; n++) {
        std::string line(5 + n * 23 % 97, 'x');
        line[n % 4] = ' ';
        text += line + " a b\n";
    }
    for (std::size_t at = 0; at < 3 * group_bytes + 64; at++) {
        std::string input = text;
        input[at] = '\0';
        expect_reference(input, "NUL at " + std::to_string(at) + " of text");
    }
}

// A kernel may count groups of blocks that hold NULs as it counts text, a lane at a time, and
// give them back to the text after some groups free of NULs, or to the block loop at a group
// of NULs alone: NULs from one byte in eight to one in ten groups, among spaces and lines of every
// length, between text, a page of NULs and the end, read whole and in pieces that come in past
// a NUL in the middle of a group.
TEST_P(Kernel, CountsGroupsThatHoldNuls) {
    constexpr std::size_t group_bytes = 8 * 64;
    std::mt19937_64 rng(512);
    const auto crowded = [&rng](std::size_t size, unsigned nul_every) {
        std::string bytes(size, 'x');
        for (char &byte : bytes) {
            const std::uint64_t pick = rng();
            byte = pick % nul_every == 0 ? '\0' : pick % 5 == 1 ? ' ' : pick % 47 == 1 ? '\n' : 'x';
        }
        return bytes;
    };
    std::string text;
    for (std::size_t n = 0; text.size() < 5 * 1024; n++)
        text += std::string(3 + n * 29 % 101, 'y') + " z\n";
    const std::vector<std::size_t> piece_sizes[] = {
        {group_bytes + 1}, {group_bytes - 7, 2 * group_bytes + 33}, {4 * group_bytes + 100, 61}};
    for (unsigned nul_every : {8u, 64u, 600u, 5000u}) {
        const std::string input = crowded(8 * 1024, nul_every) + text + crowded(3000, nul_every) +
                                  std::string(4096, '\0') + crowded(2 * group_bytes, nul_every) +
                                  text + crowded(1500, nul_every);
        const std::string what = "a NUL in " + std::to_string(nul_every) + " bytes";
        expect_reference(input, what);
        for (const std::vector<std::size_t> &pieces : piece_sizes)
            ASSERT_EQ(scan_in_pieces(kernel(), input, pieces), reference_total(input))
                << what << ", in pieces of " << pieces[0];
    }
}

} // namespace built
} // namespace
