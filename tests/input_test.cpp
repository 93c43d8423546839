// The input paths on files: by read() and by mapped windows, from any offset, on files
// that grow or shrink while counted, and on files that only read() can be trusted with.
#include "case_names.h"
#include "chunk_model.h"
#include "chunk_reference.h"
#include "input_test_hooks.h"
#include "kernel_registry.h"
#include "random_input.h"
#include "run_program.h"
#include "temp_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using case_names::PrintTo;

// Small windows, so that a few KiB of input cross several of them.
constexpr std::size_t window = 2 * 4096;
constexpr off_t w = window;

// All of fd from its offset, by read().
std::string read_rest(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

off_t offset_of(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

struct Path {
    const char *name;
    std::function<int(int fd, WordTally &tally)> count;
};

const Path paths[] = {
    {"reading", count_by_reading},
    {"mapping", [](int fd, WordTally &t) { return count_by_mapping(fd, t, window); }},
    {"mapping_by_pages", [](int fd, WordTally &t) { return count_by_mapping(fd, t, 1); }},
    {"chosen", count_input},
};

// Bytes whose features sit on the edges of the small windows.
struct FileCase {
    std::string name;
    std::string bytes;
};

std::vector<FileCase> file_cases() {
    std::mt19937_64 rng(8192);
    auto random = [&rng](std::size_t n) { return random_input(rng, n); };
    auto text = [](std::size_t n) {
        std::string s;
        while (s.size() < n)
            s += "uno dos tres\ncuatro  cinco ";
        return s.substr(0, n);
    };
    std::vector<FileCase> cases = {
        {"empty", ""},
        {"one_window", random(window)},
        {"one_byte_less", random(window - 1)},
        {"one_byte_more", random(window + 1)},
        {"two_windows_one_byte_less", random(2 * window - 1)},
        {"three_windows_and_a_bit", random(3 * window + 17)},
        {"spaces_only", std::string(2 * window + 5, ' ')},
        // Either side of the size from which the choice maps a file rather than reads it.
        {"just_short_of_mapped", random(least_mapped_file - 1)},
        {"just_long_enough_to_map", random(least_mapped_file)},
    };
    // A word, an open chunk, and a NUL's shadow, each across the first window's edge.
    std::string word = text(window - 30) + std::string(60, 'x') + text(window);
    cases.push_back({"word_across_the_edge", word});
    std::string chunk = text(window - 21) + "\n" + std::string(20, 'y') + " z" + text(window);
    cases.push_back({"chunk_across_the_edge", chunk});
    std::string nul =
        text(window - 11) + "\n" + std::string(9, 'a') + '\0' + " b c d\ne f" + text(window);
    cases.push_back({"nul_before_the_edge_hides_words_after_it", nul});
    std::string nul_on_edge = text(window - 5) + "\nab " + '\0' + "cd e\nf" + text(window);
    cases.push_back({"nul_on_the_edge", nul_on_edge});
    return cases;
}

struct OffsetCase {
    const char *name;
    off_t offset;
};

const OffsetCase offsets[] = {
    {"start", 0},
    {"one_page", 4096},
    {"one_byte", 1},
    {"a_page_less_one", 4095},
    {"window_less_one", w - 1},
    {"one_window", w},
    {"past_a_window", w + 4097},
};

class Paths : public testing::TestWithParam<Path> {};

// Every case from every offset, by every path: the reference's total of the bytes from
// the offset on, and the offset left at the end of the file.
TEST_P(Paths, CountFromTheOffsetToTheEnd) {
    for (const FileCase &c : file_cases()) {
        TempFile file(Place::temp_dir, c.bytes);
        ASSERT_GE(file.fd, 0);
        for (const OffsetCase &o : offsets) {
            const off_t from = std::min<off_t>(o.offset, static_cast<off_t>(c.bytes.size()));
            const std::string rest = c.bytes.substr(static_cast<std::size_t>(from));
            ASSERT_EQ(lseek(file.fd, from, SEEK_SET), from);
            WordTally tally{&best_scan_kernel()};
            ASSERT_EQ(GetParam().count(file.fd, tally), 0) << c.name << " from " << o.name;
            ASSERT_EQ(static_cast<std::int64_t>(tally.words), reference_total(rest))
                << c.name << " from " << o.name;
            ASSERT_EQ(static_cast<std::int64_t>(tally.words), model_total(rest));
            ASSERT_EQ(offset_of(file.fd), static_cast<off_t>(c.bytes.size()))
                << c.name << " from " << o.name;
        }
    }
}

// Large enough for the program's own windows, on disk and on tmpfs.
TEST_P(Paths, CountAFileOfSeveralFullWindows) {
    std::mt19937_64 rng(2024);
    const std::string bytes = random_input(rng, 2 * map_window_size + 4096 + 123);
    for (Place place : places()) {
        TempFile file(place, bytes);
        ASSERT_GE(file.fd, 0) << place_name(place);
        ASSERT_EQ(lseek(file.fd, 777, SEEK_SET), 777);
        WordTally tally{&best_scan_kernel()};
        ASSERT_EQ(GetParam().count(file.fd, tally), 0) << place_name(place);
        EXPECT_EQ(static_cast<std::int64_t>(tally.words), model_total(bytes.substr(777)))
            << place_name(place);
        EXPECT_EQ(offset_of(file.fd), static_cast<off_t>(bytes.size())) << place_name(place);
    }
    SKIP_IF_TMPFS_WAS_LEFT_OUT();
}

INSTANTIATE_TEST_SUITE_P(Input, Paths, testing::ValuesIn(paths), CaseName());

// A file changed while the windows are counted, at a known window.
struct ChangeCase {
    const char *name;
    off_t file_size;
    off_t start;     // where the count starts
    off_t change_at; // the window, by the offset it is scanned from
    off_t new_size;
};

// A file truncated under a window: below the position, the scan of the window faults; in
// its last page, past the new end, it reads zeros. Either way the total is what read()
// gives, and the offset is left where a reading program leaves it.
const ChangeCase truncations[] = {
    {"within_the_window_faults", 4 * w, 0, w, w + 1000},
    {"within_the_last_page_reads_zeros", 2 * w + 3000, 0, 2 * w, 2 * w + 1000},
    {"to_the_position", 4 * w, 0, w, w},
    {"below_the_position", 4 * w, 0, 2 * w, 100},
    {"to_empty", 3 * w, 0, w, 0},
    {"in_the_first_window", 3 * w, 0, 0, 3000},
    {"in_the_first_window_from_an_odd_offset", 3 * w, 1001, 1001, 2000},
    {"by_a_byte", 3 * w + 5, 0, 3 * w, 3 * w + 4},
};

class Truncated : public testing::TestWithParam<ChangeCase> {};

TEST_P(Truncated, CountsWhatReadingGives) {
    const ChangeCase &c = GetParam();
    std::mt19937_64 rng(77);
    const std::string bytes = random_input(rng, static_cast<std::size_t>(c.file_size));
    for (Place place : places()) {
        TempFile file(place, bytes);
        ASSERT_GE(file.fd, 0);
        ASSERT_EQ(lseek(file.fd, c.start, SEEK_SET), c.start);
        bool changed = false;
        WordTally tally{&best_scan_kernel()};
        const int error = count_by_mapping(file.fd, tally, window, [&](off_t at) {
            if (at == c.change_at && !changed)
                changed = ftruncate(file.fd, c.new_size) == 0;
        });
        ASSERT_TRUE(changed) << place_name(place);
        EXPECT_EQ(error, 0);
        // A reading program read up to the window, then on to the new end, if any is left.
        const off_t end = std::max(c.change_at, c.new_size);
        const auto counted = static_cast<std::size_t>(end - c.start);
        EXPECT_EQ(
            static_cast<std::int64_t>(tally.words),
            model_total(std::string_view(bytes).substr(static_cast<std::size_t>(c.start), counted)))
            << place_name(place);
        EXPECT_EQ(offset_of(file.fd), end) << place_name(place);
    }
    SKIP_IF_TMPFS_WAS_LEFT_OUT();
}

INSTANTIATE_TEST_SUITE_P(Input, Truncated, testing::ValuesIn(truncations), CaseName());

TEST(Grown, CountsToTheNewEnd) {
    std::mt19937_64 rng(78);
    const std::string bytes = random_input(rng, 3 * window + 100);
    const std::string more = random_input(rng, 2 * window + 33);
    TempFile file(Place::temp_dir, bytes);
    ASSERT_GE(file.fd, 0);
    bool grown = false;
    WordTally tally{&best_scan_kernel()};
    const int error = count_by_mapping(file.fd, tally, window, [&](off_t at) {
        if (at == w && !grown)
            grown = pwrite(file.fd, more.data(), more.size(), static_cast<off_t>(bytes.size())) ==
                    static_cast<ssize_t>(more.size());
    });
    ASSERT_TRUE(grown);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(static_cast<std::int64_t>(tally.words), model_total(bytes + more));
    EXPECT_EQ(offset_of(file.fd), static_cast<off_t>(bytes.size() + more.size()));
}

// The mapped count from offset 0 to the end, in the child process of a death test, under
// the signal mask and the action for SIGBUS that a parent left it: whether the total and
// the offset are those of a reading program, saying on stderr what differed.
bool counts_as_reading(int fd, off_t size, const std::string &expected_bytes,
                       const WindowHook &before_scan) {
    WordTally tally{&best_scan_kernel()};
    const int error =
        lseek(fd, 0, SEEK_SET) == 0 ? count_by_mapping(fd, tally, window, before_scan) : errno;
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
    const std::string bytes = random_input(rng, 4 * window);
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
    const std::string bytes = random_input(rng, 4 * window);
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

// The pipe is widened to 1 MiB, as the writer's end sees it while the program runs.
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
    int seen = 0;
    RunOptions options;
    options.feed = [&seen](int fd, pid_t) {
        using namespace std::chrono_literals;
        for (int i = 0; i < 10000 && (seen = fcntl(fd, F_GETPIPE_SZ)) != 1 << 20; i++)
            std::this_thread::sleep_for(1ms);
        write_all(fd, "uno dos\n", 8);
    };
    EXPECT_EQ(run_palabras(options), RunSucceeded{2});
    EXPECT_EQ(seen, 1 << 20);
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
    if (!std::ifstream("/proc/self/syscall"))
        GTEST_SKIP() << "no /proc/PID/syscall to see the program blocked in its read";
    if (program_runs_under_emulator())
        GTEST_SKIP() << "under an emulator /proc/PID/syscall shows the emulator's own system "
                        "calls, by the host's numbers, not the program's read";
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

// Where mapping is not the file's bytes, or not a file: only read() is used.
TEST(Choice, MapsOnlyRegularFilesOnKnownFileSystems) {
    for (Place place : places()) {
        TempFile file(place, "uno\n");
        EXPECT_TRUE(mapping_reads_file(file.fd)) << place_name(place);
    }

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    EXPECT_FALSE(mapping_reads_file(pipe_ends[0]));
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    for (const char *path : {"/dev/null", "/dev/zero", "/", "/proc/self/status"}) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path;
        EXPECT_FALSE(mapping_reads_file(fd)) << path;
        close(fd);
    }
    SKIP_IF_TMPFS_WAS_LEFT_OUT();
}

// Files of procfs and sysfs, by the choice and through the program: what read() gives.
TEST(Choice, KernelFilesCountWhatReadingGives) {
    int tried = 0;
    for (const char *path :
         {"/proc/version", "/proc/self/cmdline", "/proc/self/status",
          "/sys/kernel/mm/transparent_hugepage/enabled", "/sys/devices/system/cpu/online",
          "/sys/kernel/mm/transparent_hugepage/hpage_pmd_size"}) {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        tried++;
        // Under qemu-user some /proc/self files are the emulator's own copies, on tmpfs; a
        // file that procfs or sysfs really serves is never mapped.
        struct statfs fs {};
        ASSERT_EQ(fstatfs(fd, &fs), 0) << path;
        if (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC) {
            EXPECT_FALSE(mapping_reads_file(fd)) << path;
        }
        const std::string bytes = read_rest(fd);
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0) << path;
        // The status of a running process changes; the two reads are not held to each other.
        if (std::string(path) != "/proc/self/status") {
            WordTally tally{&best_scan_kernel()};
            EXPECT_EQ(count_input(fd, tally), 0) << path;
            EXPECT_EQ(static_cast<std::int64_t>(tally.words), model_total(bytes)) << path;
            ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0) << path;
        }
        const RunResult r = run_palabras_on(fd);
        if (std::string(path) != "/proc/self/status")
            EXPECT_EQ(r, RunSucceeded{model_total(bytes)}) << path;
        else
            EXPECT_EQ(r.exit_status, 0) << path;
        close(fd);
    }
    if (tried == 0)
        GTEST_SKIP() << "none of the procfs and sysfs files tried exists here";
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
