// Sparse files: their holes counted as the NULs they read as, without reading them, at
// every phase of a chunk, on tmpfs and under $TMPDIR, and files past 2 GiB and 4 GiB on
// every build, 32-bit ones too.
#include "chunk_model.h"
#include "chunk_reference.h"
#include "input.h"
#include "input_test_hooks.h"
#include "kernel_registry.h"
#include "random_input.h"
#include "run_program.h"
#include "temp_file.h"
#include "test_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Holes are whole blocks of the file system: 64 KiB is whole blocks and pages everywhere.
constexpr off_t unit = 64 * 1024;

// Every phase of a chunk and every state it carries, before runs of NULs of lengths around
// the chunk's: add_nul_run leaves the tally where adding the NULs themselves leaves it.
TEST(NulRun, CountsAsTheNulsThemselvesOnEveryPhase) {
    const std::vector<std::string> suffixes = {"", "a b\nc", " x", std::string("\0y z", 4)};
    for (int phase = 0; phase <= 49; phase++) {
        for (const char last : {'x', ' ', '\0'}) {
            std::string before = "uno dos\n" + std::string(phase, 'w');
            if (phase > 0)
                before.back() = last;
            for (std::uint64_t bytes : {0, 1, 2, 47, 48, 49, 50, 97, 98, 99, 4096, 100000}) {
                for (const std::string &after : suffixes) {
                    const std::string nuls(bytes, '\0');
                    WordTally by_run{&best_scan_kernel()};
                    by_run.add(before.data(), before.size());
                    by_run.add_nul_run(bytes);
                    WordTally by_bytes{&best_scan_kernel()};
                    by_bytes.add(before.data(), before.size());
                    by_bytes.add(nuls.data(), nuls.size());
                    const auto where = "phase " + std::to_string(phase) + ", last byte " +
                                       std::to_string(int(last)) + ", " + std::to_string(bytes) +
                                       " NULs";
                    EXPECT_EQ(by_run.state.chunk_bytes, by_bytes.state.chunk_bytes) << where;
                    EXPECT_EQ(by_run.state.after_space, by_bytes.state.after_space) << where;
                    EXPECT_EQ(by_run.state.past_nul, by_bytes.state.past_nul) << where;
                    by_run.add(after.data(), after.size());
                    EXPECT_EQ(static_cast<std::int64_t>(by_run.words),
                              reference_total(before + nuls + after))
                        << where;
                }
            }
        }
    }
}

// The file's bytes from offset from on, by the reference: a hole of n bytes counts as one of
// n - 49k and k more, since every 49 bytes of NULs open one chunk more and leave the same
// state, so that files of many GiB need not be read.
std::int64_t expected_total(const std::vector<Piece> &pieces, off_t size, off_t from) {
    std::string bytes;
    std::int64_t more = 0;
    const auto hole = [&](off_t n) {
        if (n >= 98) {
            more += n / 49 - 1;
            n -= (n / 49 - 1) * 49;
        }
        bytes.append(static_cast<std::size_t>(std::max<off_t>(n, 0)), '\0');
    };
    off_t at = from;
    for (const Piece &p : pieces) {
        const off_t end = p.at + static_cast<off_t>(p.bytes.size());
        if (end <= at)
            continue;
        hole(p.at - at);
        bytes += p.bytes.substr(static_cast<std::size_t>(std::max<off_t>(at - p.at, 0)));
        at = end;
    }
    hole(size - at);
    return reference_total(bytes) + more;
}

struct Layout {
    std::string name;
    std::vector<Piece> pieces; // in order, apart
    off_t size;
};

std::vector<Layout> layouts() {
    std::vector<Layout> all = {
        {"hole_at_the_start", {{2 * unit, text(3000)}}, 2 * unit + 3000},
        {"ends_in_a_hole", {{0, text(3000)}}, 3 * unit},
        {"one_byte_between_two_holes",
         {{0, text(100)}, {2 * unit, "x"}, {4 * unit, text(100)}},
         4 * unit + 100},
        {"only_a_hole", {}, 3 * unit + 5},
        {"much_data_between_holes",
         {{unit, text(10 * unit + 123)}, {14 * unit, text(1000)}},
         16 * unit},
    };
    // Holes that open at every phase of a chunk, 0 and 49 after a chunk that ends exactly at
    // the block's end, and close at every phase too (a unit is 23 more than a multiple of 49),
    // on data that opens with a space, a NUL, a newline or a word.
    Layout phases{"every_phase", {}, 0};
    const std::string openings[] = {" a", std::string("\0b", 2), "\nc", "d"};
    for (int phase = 0; phase <= 49; phase++) {
        std::string data = openings[phase % 4] + text(unit - 100) + "\n";
        data += std::string(static_cast<std::size_t>(unit) - data.size() - phase, 'y');
        data += std::string(static_cast<std::size_t>(phase), phase % 2 ? ' ' : 'z');
        phases.pieces.push_back({2 * phase * unit, data});
    }
    phases.size = 100 * unit + 17;
    phases.pieces.push_back({phases.size - 17, text(17)});
    all.push_back(phases);
    // Data of any length anywhere, so that holes also open inside a block of data zeros.
    std::mt19937_64 rng(65536);
    for (int round = 0; round < 4; round++) {
        Layout random{"random_" + std::to_string(round), {}, 0};
        off_t at = static_cast<off_t>(rng() % 3) * unit;
        for (int i = 0; i < 6; i++) {
            const std::size_t n = 1 + rng() % (2 * unit);
            random.pieces.push_back({at + static_cast<off_t>(rng() % 5000), random_input(rng, n)});
            at = (random.pieces.back().at + static_cast<off_t>(n)) / unit * unit +
                 static_cast<off_t>(1 + rng() % 3) * unit;
        }
        const Piece &last = random.pieces.back();
        random.size = std::max(last.at + static_cast<off_t>(last.bytes.size()),
                               at - static_cast<off_t>(rng() % unit));
        all.push_back(random);
    }
    return all;
}

// Whether the file has a hole before its end, as its file system tells.
bool has_holes(int fd, off_t size) {
    return lseek(fd, 0, SEEK_HOLE) < size || lseek(fd, 0, SEEK_DATA) > 0;
}

// Every layout from several offsets, inside holes and inside data, by the choice, by
// windows smaller than the data, and through the program: the reference's total and the
// offset left at the end.
TEST(SparseFile, HolesCountAsTheirNuls) {
    std::string without_holes;
    for (Place place : places()) {
        for (const Layout &l : layouts()) {
            TempFile file(place, l.pieces, l.size);
            ASSERT_GE(file.fd, 0);
            if (!has_holes(file.fd, l.size) && without_holes.empty())
                without_holes = place == Place::tmpfs ? "tmpfs" : temp_dir();
            for (off_t from : {off_t{0}, off_t{1}, off_t{4096}, unit + 7, l.size - 1}) {
                from = std::clamp<off_t>(from, 0, l.size);
                const std::int64_t expected = expected_total(l.pieces, l.size, from);
                const auto where =
                    l.name + " on " + place_name(place) + " from " + std::to_string(from);
                for (int way = 0; way < 3; way++) {
                    ASSERT_EQ(lseek(file.fd, from, SEEK_SET), from);
                    if (way < 2) {
                        WordTally tally{&best_scan_kernel()};
                        const int error = way == 0 ? count_input(file.fd, tally)
                                                   : count_by_mapping(file.fd, tally, 3 * 4096);
                        EXPECT_EQ(error, 0) << where;
                        EXPECT_EQ(static_cast<std::int64_t>(tally.words), expected)
                            << where << (way == 0 ? " chosen" : " by small windows");
                    } else {
                        EXPECT_EQ(run_palabras_on(file.fd), RunSucceeded{expected}) << where;
                    }
                    EXPECT_EQ(offset_of(file.fd), l.size) << where;
                }
            }
        }
    }
    if (!without_holes.empty())
        GTEST_SKIP() << "the file system of " << without_holes
                     << " tells no holes: its files were counted as dense ones";
    SKIP_IF_TMPFS_WAS_LEFT_OUT();
}

off_t allocated_bytes(int fd) {
    struct stat file {};
    return fstat(fd, &file) == 0 ? static_cast<off_t>(file.st_blocks) * 512 : -1;
}

// A read-only count allocates nothing for the holes of a file on tmpfs, where a mapping of
// a hole, or a read fault on it, would take memory for it and keep it there.
TEST(SparseFile, HolesOnTmpfsStayUnallocated) {
    if (const std::string why = why_no_tmpfs(); !why.empty())
        GTEST_SKIP() << why;
    const off_t size = 256 * unit;
    const std::vector<Piece> pieces = {{0, text(5000)}, {100 * unit + 3, text(70000)}};
    TempFile file(Place::tmpfs, pieces, size);
    const off_t before = allocated_bytes(file.fd);
    ASSERT_LT(before, size / 4);
    WordTally tally{&best_scan_kernel()};
    EXPECT_EQ(count_input(file.fd, tally), 0);
    EXPECT_EQ(static_cast<std::int64_t>(tally.words), expected_total(pieces, size, 0));
    EXPECT_EQ(allocated_bytes(file.fd), before);
    ASSERT_EQ(lseek(file.fd, 0, SEEK_SET), 0);
    EXPECT_EQ(run_palabras_on(file.fd), RunSucceeded{expected_total(pieces, size, 0)});
    EXPECT_EQ(allocated_bytes(file.fd), before);
}

// Files around 2 GiB and 4 GiB, all hole but for text at the start, across a page edge
// near the end and up to the last byte: 32-bit builds once overflowed in the last window.
// The total and the offset left at the end, by the choice and through the program.
TEST(SparseFile, PastTwoAndFourGibibytes) {
    constexpr off_t gib2 = off_t{1} << 31;
    constexpr off_t gib4 = off_t{1} << 32;
    for (off_t size :
         {gib2 - 100, gib2 - 4095, gib2 - 1, gib2, gib2 + 4097, gib4 - 100, gib4, gib4 + 5}) {
        const off_t page_edge = (size - 200) / 4096 * 4096;
        const std::vector<Piece> pieces = {{0, "uno dos\ntres "},
                                           {page_edge - 20, " cuarenta y dos\n  en dos paginas"},
                                           {size - 2, "x\n"}};
        TempFile file(Place::temp_dir, pieces, size);
        ASSERT_GE(file.fd, 0);
        for (off_t from : {off_t{0}, off_t{1}, off_t{4096}}) {
            const std::int64_t expected = expected_total(pieces, size, from);
            const auto where = "size " + std::to_string(size) + " from " + std::to_string(from);
            ASSERT_EQ(lseek(file.fd, from, SEEK_SET), from);
            WordTally tally{&best_scan_kernel()};
            EXPECT_EQ(count_input(file.fd, tally), 0) << where;
            EXPECT_EQ(static_cast<std::int64_t>(tally.words), expected) << where;
            EXPECT_EQ(offset_of(file.fd), size) << where;
            ASSERT_EQ(lseek(file.fd, from, SEEK_SET), from);
            EXPECT_EQ(run_palabras_on(file.fd), RunSucceeded{expected}) << where;
            EXPECT_EQ(offset_of(file.fd), size) << where;
        }
    }
}

// Standard input open for writing alone: nothing can be read, so not even a hole counts.
TEST(SparseFile, WriteOnlyDescriptorCountsNothing) {
    TempFile file(Place::temp_dir, {{3 * unit, "uno dos\n"}}, 4 * unit);
    ASSERT_GE(file.fd, 0);
    const int write_only = open(file.path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(write_only, 0);
    const RunResult r = run_palabras_on(write_only);
    close(write_only);
    EXPECT_EQ(r.out, report_line(0));
    EXPECT_EQ(r.err, "palabras: error reading standard input: Bad file descriptor\n");
    EXPECT_EQ(r.exit_status, 1);
}

} // namespace
