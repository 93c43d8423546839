// The input at its edges: a file that another process changes while it is counted, files
// that end at or near the largest offset, a pipe that its writer widened, and standard
// streams that whoever shares them left non-blocking.
#include "case_names.h"
#include "chunk_reference.h"
#include "input.h"
#include "input_test_hooks.h"
#include "kernel_lists.h"
#include "mapped_input.h"
#include "read_input.h"
#include "run_program.h"
#include "temp_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using case_names::PrintTo;
using namespace std::chrono_literals;

// Another process, writing a byte of a file again and again, a space and a NUL by turns,
// through a shared mapping of its page, until it is ended.
class Flipper {
  public:
    Flipper(int fd, off_t at) : page(sysconf(_SC_PAGESIZE)) {
        const off_t page_start = at / static_cast<off_t>(page) * static_cast<off_t>(page);
        map = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, page_start);
        if (map == MAP_FAILED)
            throw std::runtime_error(std::string("mmap: ") + std::strerror(errno));
        volatile char *byte = static_cast<char *>(map) + (at - page_start);
        const pid_t parent = getpid();
        child = fork();
        if (child < 0) {
            munmap(map, page);
            throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
        }
        if (child == 0) {
            // Never left behind, whatever becomes of the test.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(0);
            for (;;) {
                *byte = ' ';
                *byte = '\0';
            }
        }
    }
    Flipper(const Flipper &) = delete;
    Flipper &operator=(const Flipper &) = delete;
    ~Flipper() {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        munmap(map, page);
    }

  private:
    std::size_t page;
    void *map = nullptr;
    pid_t child = -1;
};

// A byte that opens a chunk, flipped between a space and a NUL by another writer all through
// the count: each read of the file sees it as one or the other, so the total must be that
// of one of the two files. A scan that took the byte from two loads of its block, or judged
// the block free of NULs on one load and scanned another, gave a third.
TEST(FlippedByte, EveryTotalIsThatOfOneOfTheFilesStates) {
    const std::string line = "x uno dos tres cuatro cinco seis siete ocho\n";
    std::string bytes;
    while (bytes.size() < static_cast<std::size_t>(least_mapped_file))
        bytes += line;
    const std::size_t flip_at = bytes.size() / 2 / line.size() * line.size();
    bytes[flip_at] = ' ';
    const std::int64_t with_space = reference_total(bytes);
    bytes[flip_at] = '\0';
    const std::int64_t with_nul = reference_total(bytes);
    ASSERT_NE(with_space, with_nul);

    constexpr int runs = 4000;
    for (Place place : places()) {
        TempFile file(place, bytes);
        ASSERT_GE(file.fd, 0);
        const Flipper flipper(file.fd, static_cast<off_t>(flip_at));
        for (const ScanKernel *kernel : runnable_kernels()) {
            int neither = 0;
            std::uint64_t seen = 0;
            for (int run = 0; run < runs; run++) {
                WordTally tally{kernel};
                ASSERT_EQ(lseek(file.fd, 0, SEEK_SET), 0);
                ASSERT_EQ(count_by_mapping(file.fd, tally, map_window_size), 0);
                const auto total = static_cast<std::int64_t>(tally.words);
                if (total != with_space && total != with_nul) {
                    neither++;
                    seen = tally.words;
                }
            }
            EXPECT_EQ(neither, 0) << kernel->name << " on " << place_name(place) << ": " << neither
                                  << " of " << runs << " runs gave a total of " << seen
                                  << ", the file's states " << with_space << " and " << with_nul;
        }
    }
    SKIP_IF_TMPFS_WAS_LEFT_OUT();
}

off_t offset_of(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

// A file of holes but for some text near its end, at or just below the largest size.
struct NearTheLargestSize {
    const char *name;
    off_t size;
    off_t text_before_end; // where the text starts, counted back from the end
};

const std::string near_end_text = "hola mundo que tal";

// The last page below the largest offset cannot be mapped; a read that asks past it is
// refused; what is left below it is less than one read asks for.
const NearTheLargestSize near_largest[] = {
    {"of_the_largest_size", largest_offset, 100},
    {"a_byte_below_it", largest_offset - 1, 100},
    {"its_last_bytes_text", largest_offset, static_cast<off_t>(near_end_text.size())},
    {"text_across_the_last_page_edge", largest_offset, 4095 + 9},
    {"less_than_a_read_below_it", largest_offset - 100 * 1024, 100},
};

// The bytes of such a file from offset from, by the reference: a run of n NULs counts as
// n - 49k of them and k words more, since every 49 NULs open one chunk more, which counts,
// and leave the same state behind.
std::int64_t expected_near_end_total(const NearTheLargestSize &c, off_t from) {
    const off_t text_at = c.size - c.text_before_end;
    std::string bytes;
    std::int64_t more = 0;
    const auto nuls = [&](off_t n) {
        if (n >= 98) {
            const off_t fewer = (n / 49 - 1) * 49;
            more += fewer / 49;
            n -= fewer;
        }
        bytes.append(static_cast<std::size_t>(n), '\0');
    };
    nuls(text_at - from);
    bytes += near_end_text;
    nuls(c.size - text_at - static_cast<off_t>(near_end_text.size()));
    return reference_total(bytes) + more;
}

class NearTheLargest : public testing::TestWithParam<NearTheLargestSize> {};

struct InProcessPath {
    const char *name;
    int (*count)(int fd, WordTally &tally);
    bool reads_holes; // and so is started near the end alone
};

const InProcessPath in_process_paths[] = {
    {"chosen", count_input, false},
    {"reading", count_by_reading, true},
};

// Counted whole, up to the size and no further, with the offset left there: from the start,
// where the holes are counted without being read, and from a MiB before the end, by the
// choice, by read() and by the program, which has nothing to say on stderr.
TEST_P(NearTheLargest, CountsToTheEnd) {
    const NearTheLargestSize &c = GetParam();
    int counted_on = 0;
    std::string refused;
    for (Place place : places()) {
        std::unique_ptr<TempFile> file;
        try {
            file = std::make_unique<TempFile>(
                place, std::vector<Piece>{{c.size - c.text_before_end, near_end_text}}, c.size);
        } catch (const std::runtime_error &e) {
            refused += std::string("; ") + e.what();
            continue;
        }
        counted_on++;
        const int fd = file->fd;
        for (const off_t from : {off_t{0}, c.size - (off_t{1} << 20)}) {
            const std::int64_t expected = expected_near_end_total(c, from);
            const std::string where =
                std::string(place_name(place)) + " from " + std::to_string(from);
            for (const InProcessPath &path : in_process_paths) {
                if (path.reads_holes && from == 0)
                    continue;
                ASSERT_EQ(lseek(fd, from, SEEK_SET), from);
                WordTally tally{&best_scan_kernel()};
                const int error = path.count(fd, tally);
                EXPECT_EQ(error, 0) << path.name << " " << where << ": " << std::strerror(error);
                EXPECT_EQ(static_cast<std::int64_t>(tally.words), expected)
                    << path.name << " " << where;
                EXPECT_EQ(offset_of(fd), c.size) << path.name << " " << where;
            }
            ASSERT_EQ(lseek(fd, from, SEEK_SET), from);
            EXPECT_EQ(run_palabras_on(fd), RunSucceeded{expected}) << "program " << where;
            EXPECT_EQ(offset_of(fd), c.size) << "program " << where;
        }
    }
    if (counted_on == 0)
        GTEST_SKIP() << "no place here holds a file of " << c.size << " bytes" << refused;
}

INSTANTIATE_TEST_SUITE_P(InputEdges, NearTheLargest, testing::ValuesIn(near_largest), CaseName());

// A writer that made its pipe wider than the program would has its reasons: the pipe is
// never narrowed.
TEST(Pipe, WidenedByItsWriterStaysSo) {
    constexpr int wide = 4 << 20;
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    if (fcntl(ends[1], F_SETPIPE_SZ, wide) < 0) {
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        GTEST_SKIP() << "no pipe of " << wide << " bytes here: " << std::strerror(error);
    }
    ASSERT_TRUE(write_all(ends[1], "uno dos\n", 8));
    close(ends[1]);
    EXPECT_EQ(run_palabras_on(ends[0]), RunSucceeded{2});
    EXPECT_GE(fcntl(ends[0], F_GETPIPE_SZ), wide);
    close(ends[0]);
}

// Long enough that the program meets the stream before it is ready.
constexpr auto later = 200ms;

// Standard input shared with a parent that made it non-blocking, empty when the program
// starts and again halfway: the program waits for it, and leaves its flags as it found them.
TEST(NonBlocking, EmptyStandardInputIsWaitedFor) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK), 0);
    const int flags = fcntl(ends[0], F_GETFL);
    RunOptions options;
    options.feed = [&](int, pid_t) {
        std::this_thread::sleep_for(later);
        write_all(ends[1], "uno dos ", 8);
        std::this_thread::sleep_for(later);
        write_all(ends[1], "tres\n", 5);
        close(ends[1]);
    };
    EXPECT_EQ(run_palabras_on(ends[0], options), RunSucceeded{3});
    EXPECT_EQ(fcntl(ends[0], F_GETFL), flags);
    close(ends[0]);
}

// Standard output shared with a parent that made it non-blocking, full when the program
// writes: the line arrives whole once the reader drains the pipe, the flags as they were.
TEST(NonBlocking, FullStandardOutputIsWaitedFor) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    const int flags = fcntl(ends[1], F_GETFL);
    // Full to the last byte, so that even a line too short to need a page of its own waits.
    std::size_t filled = 0;
    const std::string page(4096, 'f');
    for (std::size_t piece : {page.size(), std::size_t{1}})
        for (ssize_t n; (n = write(ends[1], page.data(), piece)) > 0;)
            filled += static_cast<std::size_t>(n);
    ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << std::strerror(errno);

    std::string drained;
    std::thread reader([&] {
        std::this_thread::sleep_for(later);
        char chunk[4096];
        for (ssize_t n; (n = read(ends[0], chunk, sizeof chunk)) > 0;)
            drained.append(chunk, static_cast<std::size_t>(n));
    });
    // The test's pipe reaches the program as its standard input, which the shell turns into
    // its standard output, with the file as its input.
    TempFile input(Place::temp_dir, "uno dos\n");
    RunOptions options;
    options.wrapper = {"/bin/sh", "-c", "input=$1; shift; exec \"$@\" >&0 <\"$input\"", "sh",
                       input.path};
    const RunResult r = run_palabras_on(ends[1], options);
    EXPECT_EQ(fcntl(ends[1], F_GETFL), flags);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 0);
    ASSERT_GE(drained.size(), filled);
    EXPECT_EQ(drained.substr(filled), report_line(2));
}

} // namespace
