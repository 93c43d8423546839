// Broken input and output are failures, reported once on stderr, never a quiet total.
#include "case_names.h"
#include "run_program.h"
#include "test_helpers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using case_names::PrintTo;

// A stream that cannot be read or written, alone or both: the line the program prints, or
// none where it cannot be written, and the one report of each failure.
struct Fault {
    const char *name;
    StdinKind stdin_kind;
    StdoutKind stdout_kind;
    std::optional<std::string> out; // none where standard output cannot be read back
    const char *err;
};

const Fault faults[] = {
    {"directory_on_stdin_is_reported_after_the_total", StdinKind::directory, StdoutKind::pipe,
     report_line(0), "palabras: error reading standard input: Is a directory\n"},
    {"closed_stdin_is_reported_after_the_total", StdinKind::closed, StdoutKind::pipe,
     report_line(0), "palabras: error reading standard input: Bad file descriptor\n"},
    {"full_device_is_reported", StdinKind::pipe, StdoutKind::dev_full, std::nullopt,
     "palabras: error writing standard output: No space left on device\n"},
    {"closed_stdout_is_reported", StdinKind::pipe, StdoutKind::closed, std::nullopt,
     "palabras: error writing standard output: Bad file descriptor\n"},
    {"both_failures_are_reported_once_each", StdinKind::directory, StdoutKind::dev_full,
     std::nullopt,
     "palabras: error reading standard input: Is a directory\n"
     "palabras: error writing standard output: No space left on device\n"},
};

class Faults : public testing::TestWithParam<Fault> {};

TEST_P(Faults, AreReportedOnceWithExitStatusOne) {
    const Fault &f = GetParam();
    RunOptions options;
    options.stdin_kind = f.stdin_kind;
    options.stdout_kind = f.stdout_kind;
    options.input = "uno dos\n";
    const RunResult r = run_palabras(options);
    if (f.out) {
        EXPECT_EQ(r.out, *f.out);
    }
    EXPECT_EQ(r.err, f.err);
    EXPECT_EQ(r.exit_status, 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, Faults, testing::ValuesIn(faults), CaseName());

// With nobody left to read the total, the filter ends the way Unix filters do.
TEST(WriteFailure, ReaderGoneEndsBySigpipe) {
    RunOptions options;
    options.stdout_kind = StdoutKind::reader_gone;
    options.input = "uno dos\n";
    RunResult r = run_palabras(options);
    EXPECT_EQ(r.signal, SIGPIPE);
    EXPECT_EQ(r.err, "");
}

TEST(WriteFailure, ReaderGoneWithSigpipeIgnoredIsABrokenPipe) {
    RunOptions options;
    options.stdout_kind = StdoutKind::reader_gone;
    options.ignore_sigpipe = true;
    RunResult r = run_palabras(options);
    EXPECT_EQ(r.err, "palabras: error writing standard output: Broken pipe\n");
    EXPECT_EQ(r.exit_status, 1);
}

// A stop and continue interrupts a write to a socket with a send timeout (EINTR, not a
// restart); the line must still arrive whole, as cat's does.
TEST(WriteFailure, StopAndContinueDuringTheWriteLosesNothing) {
    SKIP_UNLESS_PROC_SHOWS_THE_PROGRAMS_CALL("write");
    RunOptions options;
    options.stdin_kind = StdinKind::descriptor;
    options.stdin_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(options.stdin_fd, 0);
    options.stdout_kind = StdoutKind::full_socket;
    bool stopped_in_write = false;
    options.feed = [&](int, pid_t child) {
        stopped_in_write = stop_and_continue_in(child, SYS_write, STDOUT_FILENO);
    };
    RunResult r = run_palabras(options);
    close(options.stdin_fd);
    ASSERT_TRUE(stopped_in_write) << "the program was never seen stopped in its write";
    EXPECT_EQ(r, RunSucceeded{0});
}

} // namespace
