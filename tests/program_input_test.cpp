// The program on its input, end to end: the pipe it widens, the files it opens, a read
// interrupted by a signal, an offset shared with the next program, and O_DIRECT.
#include "chunk_model.h"
#include "kernel_registry.h"
#include "mapped_input.h"
#include "random_input.h"
#include "read_input.h"
#include "run_program.h"
#include "temp_file.h"
#include "test_helpers.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

// The size a pipe has when it is made, before anyone widens it; 0 if none can be made.
int new_pipe_size() {
    int ends[2];
    if (pipe(ends) != 0)
        return 0;
    const int size = fcntl(ends[0], F_GETPIPE_SZ);
    close(ends[0]);
    close(ends[1]);
    return size;
}

// The pipe is widened, as the writer's end sees it while the program runs.
TEST(Pipe, WidenedWhileCounted) {
    long largest = 0;
    if (std::FILE *limit = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
        if (std::fscanf(limit, "%ld", &largest) != 1)
            largest = 0;
        std::fclose(limit);
    }
    if (geteuid() != 0 && largest < (1 << 20))
        GTEST_SKIP() << "this system grants an unprivileged process pipes of " << largest
                     << " bytes at most, less than the 1 MiB the program asks for";
    const int made = new_pipe_size();
    ASSERT_GT(made, 0);
    int seen = 0;
    RunOptions options;
    options.feed = [&](int fd, pid_t) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 10000 && (seen = fcntl(fd, F_GETPIPE_SZ)) <= made; i++)
            std::this_thread::sleep_for(1ms);
        write_all(fd, "uno dos\n", 8);
    };
    EXPECT_EQ(run_palabras(options), RunSucceeded{2});
    EXPECT_GT(seen, made) << "the pipe was made " << made << " bytes wide";
}

// The program is built as the tests are.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool built_with_sanitizers = true;
#elif defined(__has_feature)
constexpr bool built_with_sanitizers =
    __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer);
#else
constexpr bool built_with_sanitizers = false;
#endif

// The path of a program on the PATH, or empty.
std::string on_path(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, end - at) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = end + 1;
    }
    return {};
}

// No file is opened beyond the loader's, on a pipe, on a file, on a socket: strace says
// which the program opens.
TEST(Program, OpensNoFile) {
    if (program_runs_under_emulator())
        GTEST_SKIP() << "under an emulator strace sees the emulator's files, not the program's";
    if (built_with_sanitizers)
        GTEST_SKIP() << "the sanitizers' runtime reads files of its own in the program";
    const std::string strace = on_path("strace");
    if (strace.empty())
        GTEST_SKIP() << "no strace on the PATH to see which files the program opens";
    const std::string log = temp_dir() + "/palabras_opened_" + std::to_string(getpid());
    TempFile file(Place::temp_dir, "uno dos\ntres\n");
    for (StdinKind kind : {StdinKind::pipe, StdinKind::descriptor, StdinKind::socket}) {
        RunOptions options;
        options.wrapper = {strace, "-f", "-q", "-e", "trace=open,openat,openat2", "-o", log};
        options.stdin_kind = kind;
        options.stdin_fd = file.fd;
        options.input = "uno dos\ntres\n";
        ASSERT_EQ(lseek(file.fd, 0, SEEK_SET), 0);
        const RunResult r = run_palabras(options);
        std::ifstream opened(log);
        bool traced = false; // strace writes how the program exited, once it traced it
        for (std::string line; std::getline(opened, line);) {
            if (line.find("+++ exited with") != std::string::npos) {
                traced = true;
                continue;
            }
            // The loader's, where the program is linked dynamically.
            EXPECT_TRUE(line.find("/etc/ld.so.") != std::string::npos ||
                        line.find(".so") != std::string::npos)
                << line;
        }
        unlink(log.c_str());
        if (!traced)
            GTEST_SKIP() << "strace cannot trace here: " << r.err;
        EXPECT_EQ(r, RunSucceeded{3});
    }
}

// A read from a socket with a receive timeout, stopped and continued, returns EINTR; the
// program reads on and loses nothing.
TEST(Program, ReadInterruptedBySignalReadsOn) {
    SKIP_UNLESS_PROC_SHOWS_THE_PROGRAMS_CALL("read");
    std::mt19937_64 rng(137);
    const std::string input = random_input(rng, 300 * 1024);
    bool stopped_in_read = false;
    RunOptions options;
    options.stdin_kind = StdinKind::socket;
    options.feed = [&](int fd, pid_t child) {
        const std::size_t half = input.size() / 2;
        write_all(fd, input.data(), half);
        stopped_in_read = stop_and_continue_in(child, SYS_read, STDIN_FILENO);
        write_all(fd, input.data() + half, input.size() - half);
    };
    const RunResult r = run_palabras(options);
    ASSERT_TRUE(stopped_in_read) << "the program was never seen stopped in its read";
    EXPECT_EQ(r, RunSucceeded{model_total(input)});
}

// Standard input shared with the next program, as in `{ palabras; cat; } < file`: the
// count starts at the offset the file was left at and leaves it at the end, page-aligned
// or not, on disk and on tmpfs.
TEST(Program, StartsAtTheSharedOffsetAndLeavesItAtTheEnd) {
    std::mt19937_64 rng(99);
    const std::string bytes = random_input(rng, 2 * map_window_size + 5555);
    for (Place place : places()) {
        TempFile file(place, bytes);
        ASSERT_GE(file.fd, 0);
        for (off_t from : {off_t{0}, off_t{4096}, off_t{5000}}) {
            ASSERT_EQ(lseek(file.fd, from, SEEK_SET), from);
            EXPECT_EQ(run_palabras_on(file.fd),
                      RunSucceeded{model_total(bytes.substr(static_cast<std::size_t>(from)))})
                << place_name(place) << " from " << from;
            EXPECT_EQ(offset_of(file.fd), static_cast<off_t>(bytes.size())) << place_name(place);
            EXPECT_EQ(read_rest(file.fd), "") << place_name(place);
        }
    }
    SKIP_IF_TMPFS_WAS_LEFT_OUT();
}

// A descriptor opened with O_DIRECT reads only into page-aligned memory.
TEST(Program, ReadsAFileOpenedForDirectInput) {
    std::mt19937_64 rng(512);
    const std::string bytes = random_input(rng, 3 * read_buffer_size + 1000);
    TempFile file(Place::temp_dir, bytes, O_DIRECT);
    if (file.fd < 0 && errno == EINVAL)
        GTEST_SKIP() << temp_dir() << " does not support O_DIRECT";
    ASSERT_GE(file.fd, 0) << std::strerror(errno);

    WordTally tally{&best_scan_kernel()};
    EXPECT_EQ(count_by_reading(file.fd, tally), 0);
    EXPECT_EQ(static_cast<std::int64_t>(tally.words), model_total(bytes));

    ASSERT_EQ(lseek(file.fd, 0, SEEK_SET), 0);
    EXPECT_EQ(run_palabras_on(file.fd), RunSucceeded{model_total(bytes)});
}

} // namespace
