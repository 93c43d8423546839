// libFuzzer target: every kernel, fed the bytes whole and in pieces, must give the total
// of the line-by-line reference; so must the mapped input path, over a file in memory
// counted by one-page windows from an offset the input chooses, with holes punched where
// the input says.
#include "chunk_reference.h"
#include "input_test_hooks.h"
#include "kernel_lists.h"
#include "scan_in_pieces.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The file the mapped path counts; on tmpfs, so the program itself would map it too.
static int memory_file = -1;

// Says which kernels the run holds to the reference, and which it cannot, and why.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    for (const ScanKernel *kernel : built_scan_kernels())
        std::fprintf(stderr, "fuzz_scanner: kernel %s: %s\n", kernel->name,
                     kernel->runs_here() ? "fuzzed" : "skipped, this processor cannot run it");
    memory_file = memfd_create("fuzz_scanner", MFD_CLOEXEC);
    if (memory_file < 0 || !mapping_reads_file(memory_file)) {
        std::fprintf(stderr, "fuzz_scanner: no file in memory that the mapped path takes\n");
        std::abort();
    }
    std::fprintf(stderr, "fuzz_scanner: mapped input path: fuzzed\n");
    return 0;
}

// Counts input from offset by mapped windows of a page, with a hole punched over the bytes
// [hole_at, hole_end) and a hole of tail bytes after them; aborts on a total other than the
// reference's over the bytes with those NULs, or an offset not left at the end.
static void check_mapped(std::string input, std::size_t offset, std::size_t hole_at,
                         std::size_t hole_end, std::size_t tail) {
    const off_t size = static_cast<off_t>(input.size() + tail);
    if (ftruncate(memory_file, 0) != 0 ||
        pwrite(memory_file, input.data(), input.size(), 0) != static_cast<ssize_t>(input.size()) ||
        ftruncate(memory_file, size) != 0 ||
        (hole_end > hole_at &&
         fallocate(memory_file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                   static_cast<off_t>(hole_at), static_cast<off_t>(hole_end - hole_at)) != 0) ||
        lseek(memory_file, static_cast<off_t>(offset), SEEK_SET) < 0)
        std::abort();
    input.replace(hole_at, hole_end - hole_at, hole_end - hole_at, '\0');
    input.append(tail, '\0');
    WordTally tally{&best_scan_kernel()};
    const int error = count_by_mapping(memory_file, tally, 1);
    const std::int64_t expected = reference_total(input.substr(offset));
    if (error != 0 || static_cast<std::int64_t>(tally.words) != expected ||
        lseek(memory_file, 0, SEEK_CUR) != size) {
        std::fprintf(stderr,
                     "mapped from %zu, hole [%zu, %zu), %zu more: reference %lld, counted %lld, "
                     "error %d\n",
                     offset, hole_at, hole_end, tail, static_cast<long long>(expected),
                     static_cast<long long>(tally.words), error);
        std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The first byte chooses how the rest is cut, so the fuzzer explores both.
    if (size == 0)
        return 0;
    const unsigned cut_seed = data[0];
    const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::int64_t expected = reference_total(input);

    // Piece sizes from 1 to 130, drawn until they cover the input.
    std::vector<std::size_t> cuts;
    std::uint64_t cut = cut_seed * 2654435761u + 1;
    for (std::size_t covered = 0; covered < input.size(); covered += cuts.back()) {
        cut = cut * 6364136223846793005u + 1442695040888963407u;
        cuts.push_back(1 + (cut >> 33) % 130);
    }

    // Asked once: each kernel's question to the processor costs more than a small input.
    static const std::vector<const ScanKernel *> kernels = runnable_kernels();
    for (const ScanKernel *kernel : kernels) {
        const std::int64_t whole = scan_in_pieces(*kernel, input, {input.size() + 1});
        const std::int64_t pieces = cuts.empty() ? whole : scan_in_pieces(*kernel, input, cuts);
        if (whole != expected || pieces != expected) {
            std::fprintf(stderr, "kernel %s: reference %lld, whole %lld, in pieces %lld\n",
                         kernel->name, static_cast<long long>(expected),
                         static_cast<long long>(whole), static_cast<long long>(pieces));
            std::abort();
        }
    }
    // The offset and the holes, from the same byte: page-aligned or not, the offset sometimes
    // the end, the hole over whole pages where it covers them, and sometimes three pages
    // more of hole at the end.
    const std::size_t offset = cut_seed * 37u % (input.size() + 1);
    const std::size_t hole_at = (cut_seed * 613u + input.size() / 3) % (input.size() + 1);
    const std::size_t hole_end = hole_at + cut_seed * 1499u % (input.size() - hole_at + 1);
    check_mapped(input, offset, hole_at, hole_end, cut_seed % 4 == 0 ? 3 * 4096 : 0);
    return 0;
}
