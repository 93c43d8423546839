// More than 2^31 words through a pipe, generated on the fly: the total stays exact past
// the 32-bit limit, and the peak memory does not grow with the input.
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// "a a ... a \n": 48 bytes and a newline make one chunk of 25 words, the newline after
// the last space being a word of its own.
constexpr std::int64_t words_per_line = 25;
constexpr std::size_t line_bytes = 49;

std::string line() {
    std::string s;
    for (int i = 0; i < 24; i++)
        s += "a ";
    return s + "\n";
}

RunResult run_lines(std::int64_t lines) {
    RunOptions options;
    options.feed = [lines](int fd, pid_t) {
        std::string block;
        const std::int64_t lines_per_block = (1 << 20) / line_bytes;
        for (std::int64_t i = 0; i < lines_per_block; i++)
            block += line();
        std::int64_t left = lines;
        while (left > 0) {
            const std::int64_t now = std::min(left, lines_per_block);
            if (!write_all(fd, block.data(), static_cast<std::size_t>(now) * line_bytes))
                return;
            left -= now;
        }
    };
    return run_palabras(options);
}

TEST(LongStream, TotalPastTwoToTheThirtyOneIsExactInConstantMemory) {
    const std::int64_t lines = 88'000'000; // 4.3 GB, just over 4 GiB: 2.2 billion words
    const std::int64_t expected = lines * words_per_line;

    RunResult big = run_lines(lines);
    EXPECT_EQ(big, RunSucceeded{expected});

    if (program_runs_under_emulator()) {
        std::printf("peak resident set not compared: under an emulator it is the emulator's\n");
        return;
    }
    RunResult small = run_lines((16 << 20) / line_bytes); // 16 MiB
    EXPECT_EQ(small.exit_status, 0);
    // ru_maxrss is in KiB. On a loaded machine the peak has moved by a few hundred KiB
    // from one run to the next; growth with the input would be hundreds of MiB.
    EXPECT_LE(big.usage.ru_maxrss, small.usage.ru_maxrss + 512)
        << "peak resident set: " << big.usage.ru_maxrss << " KiB on 4 GiB, "
        << small.usage.ru_maxrss << " KiB on 16 MiB";
}

} // namespace
