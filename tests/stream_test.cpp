// Input that arrives unevenly, a reader that is stopped, a writer that dies: the total is
// always that of the bytes that arrived.
#include "chunk_model.h"
#include "random_input.h"
#include "read_input.h"
#include "run_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::string sample_input() {
    std::mt19937_64 rng(4321);
    return random_input(rng, 600 * 1024);
}

TEST(Stream, PiecesWithPausesGiveTheSameTotal) {
    const std::string input = sample_input();
    RunOptions options;
    options.feed = [&input](int fd, pid_t) {
        std::mt19937_64 rng(7);
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t n = std::min<std::size_t>(1 + rng() % 5000, input.size() - at);
            ASSERT_TRUE(write_all(fd, input.data() + at, n));
            at += n;
            if (rng() % 8 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2000));
        }
    };
    RunResult r = run_palabras(options);
    EXPECT_EQ(r, RunSucceeded{model_total(input)});
}

TEST(Stream, StoppedAndContinuedMidStream) {
    const std::string input = sample_input();
    RunOptions options;
    options.feed = [&input](int fd, pid_t child) {
        const std::size_t half = input.size() / 2;
        ASSERT_TRUE(write_all(fd, input.data(), half));
        kill(child, SIGSTOP);
        // Less than a pipe holds, so the write cannot wait on the stopped reader.
        ASSERT_TRUE(write_all(fd, input.data() + half, 1000));
        std::this_thread::sleep_for(50ms);
        kill(child, SIGCONT);
        ASSERT_TRUE(write_all(fd, input.data() + half + 1000, input.size() - half - 1000));
    };
    RunResult r = run_palabras(options);
    EXPECT_EQ(r, RunSucceeded{model_total(input)});
}

TEST(Stream, WriterKilledPartWayCountsWhatArrived) {
    const std::string input = sample_input();
    const std::size_t arrived = 300 * 1024 + 17;
    RunOptions options;
    options.feed = [&](int fd, pid_t) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // The writer process: its part, word to the test, then it waits to be killed.
            write_all(fd, input.data(), arrived);
            if (write(ready[1], "k", 1) != 1)
                _exit(1); // the test's read then sees the end and fails
            for (;;)
                pause();
        }
        close(ready[1]);
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    };
    RunResult r = run_palabras(options);
    EXPECT_EQ(r, RunSucceeded{model_total(input.substr(0, arrived))});
}

// Lengths at and around the read size and the 64-byte blocks, through the program itself.
TEST(Stream, LengthsAroundTheReadSize) {
    std::mt19937_64 rng(131072);
    for (std::size_t base : {std::size_t{64}, read_buffer_size, 2 * read_buffer_size}) {
        for (std::size_t length = base - 50; length <= base + 50; length += 7) {
            const std::string input = random_input(rng, length);
            RunResult r = run_palabras(input);
            ASSERT_EQ(r, RunSucceeded{model_total(input)}) << "length " << length;
        }
    }
}

} // namespace
