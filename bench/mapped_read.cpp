// The floor of the mapped path: the program's own way through the file on stdin, its
// windows and holes, with a kernel that only reads each 64-bit word once (their exclusive
// or is printed, so that the reads stay) and counts nothing. Its time over the bare read
// loop's is what no kernel can go below.
#include "input_test_hooks.h"
#include "mapped_input.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

std::uint64_t words_read = 0;

std::uint64_t read_words(ScanState &, const char *data, std::size_t size) {
    std::uint64_t words = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        words ^= word;
    }
    for (; i < size; ++i)
        words ^= static_cast<unsigned char>(data[i]);
    words_read ^= words;
    return 0;
}

bool runs_everywhere() {
    return true;
}

constexpr ScanKernel read_only{"read-only", read_words, runs_everywhere};

} // namespace

int main() {
    WordTally tally{&read_only};
    const int error = count_by_mapping(STDIN_FILENO, tally, map_window_size);
    std::printf("%016" PRIx64 "\n", words_read);
    return error != 0;
}
