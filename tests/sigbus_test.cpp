// A SIGBUS while a window is scanned: the fault of a file shrunk under it caught whatever
// the parent left the signal's mask, and one that a process sends left to do what it does.
#include "chunk_model.h"
#include "input_test_hooks.h"
#include "kernel_registry.h"
#include "random_input.h"
#include "run_program.h"
#include "temp_file.h"
#include "test_helpers.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr off_t w = small_window;

// The mapped count from offset 0 to the end, in the child process of a death test, under
// the signal mask and the action for SIGBUS that a parent left it: whether the total and
// the offset are those of a reading program, saying on stderr what differed.
bool counts_as_reading(int fd, off_t size, const std::string &expected_bytes,
                       const WindowHook &before_scan) {
    WordTally tally{&best_scan_kernel()};
    const int error = lseek(fd, 0, SEEK_SET) == 0
                          ? count_by_mapping(fd, tally, small_window, before_scan)
                          : errno;
    const std::int64_t expected = model_total(expected_bytes);
    const off_t offset = offset_of(fd);
    if (error == 0 && static_cast<std::int64_t>(tally.words) == expected && offset == size)
        return true;
    std::fprintf(stderr, "error %d, total %lld of %lld, offset %lld of %lld\n", error,
                 static_cast<long long>(tally.words), static_cast<long long>(expected),
                 static_cast<long long>(offset), static_cast<long long>(size));
    return false;
}

void block_sigbus() {
    sigset_t bus;
    sigemptyset(&bus);
    sigaddset(&bus, SIGBUS);
    sigprocmask(SIG_BLOCK, &bus, nullptr);
}

bool sigbus_blocked() {
    sigset_t mask;
    return sigprocmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, SIGBUS) == 1;
}

bool sigbus_pending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGBUS) == 1;
}

// A parent that blocked SIGBUS: the fault of a window that the file shrank under must still
// be caught, and the mask the parent left be back afterwards.
TEST(SigbusDeathTest, FaultCaughtWhereTheParentLeftSigbusBlocked) {
    std::mt19937_64 rng(135);
    const std::string bytes = random_input(rng, 4 * small_window);
    for (Place place : places()) {
        TempFile file(place, bytes);
        ASSERT_GE(file.fd, 0);
        const off_t new_size = w + 1000;
        const auto truncate = [&](off_t at) {
            if (at == w && ftruncate(file.fd, new_size) != 0)
                std::exit(2);
        };
        EXPECT_EXIT(
            {
                block_sigbus();
                const bool counted =
                    counts_as_reading(file.fd, new_size, bytes.substr(0, new_size), truncate);
                std::exit(counted && sigbus_blocked() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << place_name(place);
    }
    SKIP_IF_TMPFS_WAS_LEFT_OUT();
}

// A SIGBUS that a process sends is not the program's business: it ends the program by the
// default action, or waits where the parent left it blocked, as for any program.
TEST(SigbusDeathTest, SentSigbusDoesWhatItDoesToAnyProgram) {
    std::mt19937_64 rng(136);
    const std::string bytes = random_input(rng, 4 * small_window);
    TempFile file(Place::temp_dir, bytes);
    ASSERT_GE(file.fd, 0);
    const off_t size = static_cast<off_t>(bytes.size());
    const auto send_sigbus = [](off_t at) {
        if (at == w)
            kill(getpid(), SIGBUS);
    };
    // SIGBUS as exec leaves it, whatever handler the tests run under (a sanitizer's).
    EXPECT_EXIT(
        {
            signal(SIGBUS, SIG_DFL);
            std::exit(counts_as_reading(file.fd, size, bytes, send_sigbus) ? 0 : 1);
        },
        testing::KilledBySignal(SIGBUS), "");
    EXPECT_EXIT(
        {
            block_sigbus();
            const bool counted = counts_as_reading(file.fd, size, bytes, send_sigbus);
            // qemu-user (7.2) reports no blocked SIGBUS as pending, even one raised there.
            const bool waits = sigbus_pending() || program_runs_under_emulator();
            std::exit(counted && sigbus_blocked() && waits ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
