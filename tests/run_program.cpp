/*
 * Runs the program under test as a child process and gathers its output, exit status and resource
 * usage. The child's standard descriptors are set up before the fork and put in place after it,
 * then a thread feeds the input while the caller's thread drains both outputs, and the child is
 * reaped once they have closed. The other helpers catch a child inside a chosen system call, stop
 * and continue it there, and compare or print a result against the expected report.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

void must(bool ok, const char *what) {
    if (!ok)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// Only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_child(const RunOptions &options, int in_read, int out_write, int err_write,
                             const std::vector<char *> &argv) {
    // An ignored signal stays ignored across exec, and the parent ignores SIGPIPE, so the default
    // has to be put back explicitly.
    signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : options.blocked_signals)
        sigaddset(&blocked, s);
    // The mask survives exec too, so the program starts with these signals already blocked.
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    switch (options.stdin_kind) {
    case StdinKind::pipe:
    case StdinKind::socket:
        dup2(in_read, 0);
        break;
    case StdinKind::directory: {
        int dir = open("/", O_RDONLY | O_DIRECTORY);
        dup2(dir, 0);
        break;
    }
    case StdinKind::closed:
        close(0);
        break;
    case StdinKind::descriptor:
        dup2(options.stdin_fd, 0);
        break;
    }
    switch (options.stdout_kind) {
    case StdoutKind::pipe:
    case StdoutKind::reader_gone:
    case StdoutKind::full_socket:
        dup2(out_write, 1);
        break;
    case StdoutKind::dev_full: {
        int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
        break;
    }
    case StdoutKind::closed:
        close(1);
        break;
    }
    dup2(err_write, 2);
    // Runs after the dup2 calls, whose sources lie in this range. The copies on 0, 1 and 2 do not
    // inherit close-on-exec, so they stay open in the program.
    for (int fd = 3; fd < 1024; fd++)
        close(fd);
    execv(argv[0], argv.data());
    // Reached only if execv fails; the caller then sees exit status 127. Unlike exit, _exit leaves
    // the parent's inherited exit handlers and stdio buffers alone.
    _exit(127);
}

// Reads both streams together, so the child cannot block on one while the parent waits on the
// other. Takes over both descriptors and closes each at its end or on a read error.
void drain(int out_fd, int err_fd, std::string &out, std::string &err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string *sinks[2] = {&out, &err};
    int open_count = 2;
    char chunk[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            must(errno == EINTR, "poll");
            continue;
        }
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream no longer wakes the loop.
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
}

} // namespace

// Carries on after short writes and interruptions. False means that some of the data may already
// have been written, with errno telling why the rest was not.
bool write_all(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool program_runs_under_emulator() {
    const std::vector<std::string> emulator{PALABRAS_EMULATOR};
    return !emulator.empty();
}

RunResult run_palabras(const RunOptions &options) {
    // Writing to a child that has already ended must not end the test.
    signal(SIGPIPE, SIG_IGN);

    // Through the emulator, where the build names one, as CMake runs the tests themselves.
    // PALABRAS_UNDER_TEST names another program to hold to the suite, an installed one.
    const char *under_test = std::getenv("PALABRAS_UNDER_TEST");
    const char *program = under_test && *under_test ? under_test : PALABRAS_BINARY;
    // The order is wrapper, emulator, program, arguments, so a wrapper such as strace starts
    // everything after it.
    std::vector<std::string> words = options.wrapper;
    for (const char *word : {PALABRAS_EMULATOR program})
        words.push_back(word);
    words.insert(words.end(), options.args.begin(), options.args.end());
    // Points into the strings of words, which must not change from here until the child has called
    // execv.
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int in[2], out[2], err[2];
    if (options.stdin_kind == StdinKind::socket) {
        must(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) == 0, "socketpair");
        const timeval timeout{30, 0};
        must(setsockopt(in[0], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) == 0,
             "setsockopt");
    } else {
        must(pipe2(in, O_CLOEXEC) == 0, "pipe");
    }
    must(pipe2(err, O_CLOEXEC) == 0, "pipe");
    std::size_t filler = 0;
    if (options.stdout_kind == StdoutKind::full_socket) {
        must(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) == 0, "socketpair");
        // The timeout is what makes a stopped write return EINTR instead of restarting.
        const timeval timeout{30, 0};
        const int small = 4096;
        must(setsockopt(out[1], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) == 0 &&
                 setsockopt(out[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small) == 0,
             "setsockopt");
        // Fills the socket until a send would block, so that the program's first write has to
        // wait. The bytes are counted because they come out ahead of the program's own output.
        const char bytes[256] = {};
        for (ssize_t n; (n = send(out[1], bytes, sizeof bytes, MSG_DONTWAIT)) > 0;)
            filler += static_cast<std::size_t>(n);
        must(errno == EAGAIN || errno == EWOULDBLOCK, "send");
    } else {
        must(pipe2(out, O_CLOEXEC) == 0, "pipe");
    }
    pid_t child = fork();
    must(child >= 0, "fork");
    if (child == 0)
        exec_child(options, in[0], out[1], err[1], argv);

    // The parent must drop its copies of the child's ends: with a write end still open here, drain
    // would never see the end of the output. With no reader left on the input, the feeder's write
    // fails instead of blocking for good.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (options.stdout_kind == StdoutKind::reader_gone) {
        close(out[0]);
        must(pipe(out) == 0, "pipe"); // a stand-in, so the drain loop stays uniform
        close(out[1]);
    }

    // Runs beside drain, since input and output may both exceed what a pipe holds. Closing in[1]
    // is what gives the program its end of input.
    std::thread feeder([&] {
        if (options.feed)
            options.feed(in[1], child);
        else
            write_all(in[1], options.input.data(), options.input.size());
        close(in[1]);
    });
    RunResult result;
    // The feed must finish while the socket is still full, because draining would release the
    // blocked write it may want to interrupt.
    if (options.stdout_kind == StdoutKind::full_socket)
        feeder.join();
    drain(out[0], err[0], result.out, result.err);
    if (feeder.joinable())
        feeder.join();
    if (options.stdout_kind == StdoutKind::full_socket) {
        if (result.out.size() < filler)
            throw std::runtime_error("the socket gave back less than it was filled with");
        result.out.erase(0, filler);
    }

    int status = 0;
    while (wait4(child, &status, 0, &result.usage) < 0)
        must(errno == EINTR, "wait4");
    if (WIFEXITED(status))
        result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

RunResult run_palabras(const std::string &input, std::vector<std::string> args) {
    RunOptions options;
    options.args = std::move(args);
    options.input = input;
    return run_palabras(options);
}

RunResult run_palabras_on(int fd, RunOptions options) {
    options.stdin_kind = StdinKind::descriptor;
    options.stdin_fd = fd;
    return run_palabras(options);
}

namespace {

// Whether pid is blocked in the system call number on fd: "NUMBER 0xFD ..." in /proc.
bool in_system_call(pid_t pid, long number, int fd) {
    // When the process is not blocked the file holds no number, so the extraction fails and first
    // stays empty, which never equals expected. Descriptor 0 is looked for as "0x0".
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long now = -1;
    std::string first;
    in >> now >> first;
    char expected[32];
    std::snprintf(expected, sizeof expected, "0x%x", fd);
    return now == number && first == expected;
}

char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself contain ") ", so the last one is
    // taken: "12 (a) b) S 1" gives 'S'.
    const auto after_name = stat.rfind(") ");
    return after_name == std::string::npos ? '?' : stat[after_name + 2];
}

} // namespace

// Polls about once a millisecond, up to 10000 times for each wait. Returns false without sending a
// signal if the call is never seen; otherwise SIGCONT is sent even when the stop was not observed,
// so the child is not left stopped.
bool stop_and_continue_in(pid_t pid, long number, int fd) {
    using namespace std::chrono_literals;
    for (int i = 0; i < 10000 && !in_system_call(pid, number, fd); i++)
        std::this_thread::sleep_for(1ms);
    if (!in_system_call(pid, number, fd))
        return false;
    kill(pid, SIGSTOP);
    for (int i = 0; i < 10000 && process_state(pid) != 'T'; i++)
        std::this_thread::sleep_for(1ms);
    const bool stopped = process_state(pid) == 'T';
    kill(pid, SIGCONT);
    return stopped;
}

std::string report_line(long long total) {
    return "El total de palabras es: " + std::to_string(total) + "\n";
}

bool operator==(const RunResult &r, RunSucceeded expected) {
    return r.out == report_line(expected.total) && r.err.empty() && r.exit_status == 0;
}

void PrintTo(const RunResult &r, std::ostream *os) {
    *os << "stdout \"" << r.out << "\", stderr \"" << r.err << "\", exit status " << r.exit_status
        << ", signal " << r.signal;
}

void PrintTo(RunSucceeded expected, std::ostream *os) {
    *os << "a clean run with total " << expected.total;
}
