// The input at its edges: a file that another process changes while it is counted.
#include "case_names.h"
#include "chunk_reference.h"
#include "input_test_hooks.h"
#include "kernel_lists.h"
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

} // namespace
