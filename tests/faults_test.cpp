// Broken input and output are failures, reported once on stderr, never a quiet total.
#include "run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

RunResult run_with(StdinKind in, StdoutKind out, const std::string &input = "uno dos\n") {
    RunOptions options;
    options.stdin_kind = in;
    options.stdout_kind = out;
    options.input = input;
    return run_palabras(options);
}

TEST(ReadFailure, DirectoryOnStdinIsReportedAfterTheTotal) {
    RunResult r = run_with(StdinKind::directory, StdoutKind::pipe);
    EXPECT_EQ(r.out, report_line(0));
    EXPECT_EQ(r.err, "palabras: error reading standard input: Is a directory\n");
    EXPECT_EQ(r.exit_status, 1);
}

TEST(ReadFailure, ClosedStdinIsReportedAfterTheTotal) {
    RunResult r = run_with(StdinKind::closed, StdoutKind::pipe);
    EXPECT_EQ(r.out, report_line(0));
    EXPECT_EQ(r.err, "palabras: error reading standard input: Bad file descriptor\n");
    EXPECT_EQ(r.exit_status, 1);
}

TEST(WriteFailure, FullDeviceIsReported) {
    RunResult r = run_with(StdinKind::pipe, StdoutKind::dev_full);
    EXPECT_EQ(r.err, "palabras: error writing standard output: No space left on device\n");
    EXPECT_EQ(r.exit_status, 1);
}

TEST(WriteFailure, ClosedStdoutIsReported) {
    RunResult r = run_with(StdinKind::pipe, StdoutKind::closed);
    EXPECT_EQ(r.err, "palabras: error writing standard output: Bad file descriptor\n");
    EXPECT_EQ(r.exit_status, 1);
}

TEST(WriteFailure, BothFailuresAreReportedOnceEach) {
    RunResult r = run_with(StdinKind::directory, StdoutKind::dev_full);
    EXPECT_EQ(r.err, "palabras: error reading standard input: Is a directory\n"
                     "palabras: error writing standard output: No space left on device\n");
    EXPECT_EQ(r.exit_status, 1);
}

// With nobody left to read the total, the filter ends the way Unix filters do.
TEST(WriteFailure, ReaderGoneEndsBySigpipe) {
    RunResult r = run_with(StdinKind::pipe, StdoutKind::reader_gone);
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
    if (!std::ifstream("/proc/self/syscall"))
        GTEST_SKIP() << "no /proc/PID/syscall to see the program blocked in its write";
    if (program_runs_under_emulator())
        GTEST_SKIP() << "under an emulator /proc/PID/syscall shows the emulator's own system "
                        "calls, by the host's numbers, not the program's write";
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
