// The floor of the mapped path: maps the file on stdin in the program's windows and reads
// each of its 64-bit words once (their exclusive or is printed, so that the reads stay),
// with no scan. Its time over the bare read loop's is what no kernel can go below.
#include "input.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

int main() {
    struct stat file {};
    if (fstat(STDIN_FILENO, &file) != 0 || !S_ISREG(file.st_mode)) {
        std::fprintf(stderr, "usage: mapped_read < FILE (a regular file)\n");
        return 2;
    }
    std::uint64_t words = 0;
    for (off_t at = 0; at < file.st_size; at += static_cast<off_t>(map_window_size)) {
        const std::size_t length = file.st_size - at < static_cast<off_t>(map_window_size)
                                       ? static_cast<std::size_t>(file.st_size - at)
                                       : map_window_size;
        void *map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, STDIN_FILENO, at);
        if (map == MAP_FAILED) {
            std::perror("mapped_read: mmap");
            return 1;
        }
        const unsigned char *bytes = static_cast<const unsigned char *>(map);
        std::size_t i = 0;
        for (; i + 8 <= length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            words ^= word;
        }
        for (; i < length; ++i)
            words ^= bytes[i];
        munmap(map, length);
    }
    std::printf("%016" PRIx64 "\n", words);
    return 0;
}
