#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Runs the built palabras the way a shell would, with its standard streams set up
// as a test needs, and collects everything it left behind.

// socket: a stream socket with a receive timeout, which makes a read that a stop and
// continue interrupt return EINTR instead of restarting; feed writes to its other end.
enum class StdinKind { pipe, directory, closed, descriptor, socket };
// full_socket: a stream socket with a send timeout, its buffer filled before the program
// starts, so that the program's write waits until the feed has returned and the test
// reads; what filled it is not part of RunResult::out.
enum class StdoutKind { pipe, dev_full, closed, reader_gone, full_socket };

struct RunOptions {
    std::vector<std::string> args;
    StdinKind stdin_kind = StdinKind::pipe;
    StdoutKind stdout_kind = StdoutKind::pipe;
    int stdin_fd = -1;           // for StdinKind::descriptor: the test's own, shared with the child
    bool ignore_sigpipe = false; // as a parent that ignores SIGPIPE leaves it to the child
    std::vector<int> blocked_signals; // as a parent that blocked them leaves them to the child
    // Words before the program's on its command line, as of a tracer that runs it.
    std::vector<std::string> wrapper;
    // What the child reads on a pipe or socket when there is no feed.
    std::string input;
    // Writes the child's input to the write end of its stdin pipe, which is closed
    // after it returns. Runs on its own thread so that output is drained meanwhile.
    std::function<void(int fd, pid_t child)> feed;
};

struct RunResult {
    std::string out;
    std::string err;
    int exit_status = -1; // -1 when the child did not exit normally
    int signal = 0;       // the signal that ended the child, if one did
    struct rusage usage {};
};

RunResult run_palabras(const RunOptions &options);
RunResult run_palabras(const std::string &input, std::vector<std::string> args = {});
// With fd, the test's own, as standard input, shared with the child as a shell shares it.
RunResult run_palabras_on(int fd, RunOptions options = {});

// Whether the program runs under an emulator, as a cross build's does: its system calls are
// then the emulator's, as /proc shows them.
bool program_runs_under_emulator();

// Waits until pid is blocked in the system call number on fd, as /proc/PID/syscall shows
// it, then stops it and continues it once it is seen stopped. False if it never was.
bool stop_and_continue_in(pid_t pid, long number, int fd);

// Writes all of data to fd; false if the reader went away.
bool write_all(int fd, const char *data, size_t size);

std::string report_line(long long total);

// A run that printed just the report line with this total, left stderr empty and exited 0.
struct RunSucceeded {
    long long total;
};
bool operator==(const RunResult &r, RunSucceeded expected);
void PrintTo(const RunResult &r, std::ostream *os);
void PrintTo(RunSucceeded expected, std::ostream *os);
