// Times whole commands on one input, alternating them run by run after one untimed round,
// and prints for each the median wall time and the largest peak resident set seen:
//   measure RUNS INPUT file|pipe COMMAND [-- COMMAND ...]
// A command is words up to the next "--". In pipe mode the input reaches the command
// through `cat INPUT |`, and the time is that of the whole pipeline.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char *what) {
    std::perror(what);
    std::exit(1);
}

struct Sample {
    double seconds;
    long max_rss_kib;
};

pid_t spawn(const std::vector<std::string> &command, int in_fd, int out_fd) {
    pid_t pid = fork();
    if (pid < 0)
        fail("fork");
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        std::vector<char *> argv;
        for (const auto &word : command)
            argv.push_back(const_cast<char *>(word.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

long reap(pid_t pid) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0)
        fail("wait4");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "measure: a command failed (status %d)\n", status);
        std::exit(1);
    }
    return usage.ru_maxrss;
}

Sample run_once(const std::vector<std::string> &command, const char *input, bool through_pipe) {
    int null_out = open("/dev/null", O_WRONLY);
    if (null_out < 0)
        fail("/dev/null");
    const auto start = std::chrono::steady_clock::now();
    long rss;
    if (through_pipe) {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe");
        int null_in = open("/dev/null", O_RDONLY);
        pid_t cat = spawn({"cat", input}, null_in, fds[1]);
        close(fds[1]);
        pid_t reader = spawn(command, fds[0], null_out);
        close(fds[0]);
        close(null_in);
        rss = reap(reader);
        reap(cat);
    } else {
        int in = open(input, O_RDONLY);
        if (in < 0)
            fail(input);
        rss = reap(spawn(command, in, null_out));
        close(in);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(null_out);
    return {seconds, rss};
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: measure RUNS INPUT file|pipe COMMAND [-- COMMAND ...]\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char *input = argv[2];
    const bool through_pipe = std::string(argv[3]) == "pipe";
    std::vector<std::vector<std::string>> commands(1);
    for (int i = 4; i < argc; i++) {
        if (std::string(argv[i]) == "--")
            commands.emplace_back();
        else
            commands.back().push_back(argv[i]);
    }

    // One untimed round first, so that no command is timed while the input or the command
    // itself is still being brought into memory.
    for (const auto &command : commands)
        run_once(command, input, through_pipe);
    std::vector<std::vector<Sample>> samples(commands.size());
    for (int run = 0; run < runs; run++)
        for (std::size_t c = 0; c < commands.size(); c++)
            samples[c].push_back(run_once(commands[c], input, through_pipe));

    for (auto &s : samples) {
        std::sort(s.begin(), s.end(), [](auto a, auto b) { return a.seconds < b.seconds; });
        long rss = 0;
        for (auto x : s)
            rss = std::max(rss, x.max_rss_kib);
        std::printf("%.6f %ld\n", s[s.size() / 2].seconds, rss);
    }
    return 0;
}
