// The input paths on files: by read() and by mapped windows, from any offset, on files
// that grow or shrink while counted, and on files that only read() can be trusted with.
#include "case_names.h"
#include "chunk_model.h"
#include "chunk_reference.h"
#include "input.h"
#include "input_test_hooks.h"
#include "kernel_registry.h"
#include "mapped_input.h"
#include "random_input.h"
#include "read_input.h"
#include "run_program.h"
#include "temp_file.h"
#include "test_helpers.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using case_names::PrintTo;

constexpr off_t w = small_window;

struct Path {
    const char *name;
    std::function<int(int fd, WordTally &tally)> count;
};

const Path paths[] = {
    {"reading", count_by_reading},
    {"mapping", [](int fd, WordTally &t) { return count_by_mapping(fd, t, small_window); }},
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
    std::vector<FileCase> cases = {
        {"empty", ""},
        {"one_window", random(small_window)},
        {"one_byte_less", random(small_window - 1)},
        {"one_byte_more", random(small_window + 1)},
        {"two_windows_one_byte_less", random(2 * small_window - 1)},
        {"three_windows_and_a_bit", random(3 * small_window + 17)},
        {"spaces_only", std::string(2 * small_window + 5, ' ')},
        // Either side of the size from which the choice maps a file rather than reads it.
        {"just_short_of_mapped", random(least_mapped_file - 1)},
        {"just_long_enough_to_map", random(least_mapped_file)},
    };
    // A word, an open chunk, and a NUL's shadow, each across the first window's edge.
    std::string word = text(small_window - 30) + std::string(60, 'x') + text(small_window);
    cases.push_back({"word_across_the_edge", word});
    std::string chunk =
        text(small_window - 21) + "\n" + std::string(20, 'y') + " z" + text(small_window);
    cases.push_back({"chunk_across_the_edge", chunk});
    std::string nul = text(small_window - 11) + "\n" + std::string(9, 'a') + '\0' + " b c d\ne f" +
                      text(small_window);
    cases.push_back({"nul_before_the_edge_hides_words_after_it", nul});
    std::string nul_on_edge =
        text(small_window - 5) + "\nab " + '\0' + "cd e\nf" + text(small_window);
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
    off_t change_at; // the small_window, by the offset it is scanned from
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
        const int error = count_by_mapping(file.fd, tally, small_window, [&](off_t at) {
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
    const std::string bytes = random_input(rng, 3 * small_window + 100);
    const std::string more = random_input(rng, 2 * small_window + 33);
    TempFile file(Place::temp_dir, bytes);
    ASSERT_GE(file.fd, 0);
    bool grown = false;
    WordTally tally{&best_scan_kernel()};
    const int error = count_by_mapping(file.fd, tally, small_window, [&](off_t at) {
        if (at == w && !grown)
            grown = pwrite(file.fd, more.data(), more.size(), static_cast<off_t>(bytes.size())) ==
                    static_cast<ssize_t>(more.size());
    });
    ASSERT_TRUE(grown);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(static_cast<std::int64_t>(tally.words), model_total(bytes + more));
    EXPECT_EQ(offset_of(file.fd), static_cast<off_t>(bytes.size() + more.size()));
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

} // namespace
