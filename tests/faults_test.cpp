// Broken input and output are failures, reported once on stderr, never a quiet total.
#include "run_program.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <string>

namespace {

RunResult run_with(StdinKind in, StdoutKind out, const std::string &input = "uno dos\n") {
    RunOptions options;
    options.stdin_kind = in;
    options.stdout_kind = out;
    options.feed = [&input](int fd, pid_t) { write_all(fd, input.data(), input.size()); };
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

} // namespace
