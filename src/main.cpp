// palabras: counts the words on standard input and prints one line with the total.
#include "input.h"
#include "kernel_registry.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

static void report_failure(const char *what, int error) {
    std::fprintf(stderr, "palabras: %s: %s\n", what, std::strerror(error));
}

// The line goes out by write() alone, carried on after an interrupted or partial write:
// stdio gives up on EINTR, which a socket with a send timeout returns on a stop.
static int write_line(int fd, const char *line, std::size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, line, size);
        if (done < 0 && errno != EINTR)
            return errno;
        if (done > 0) {
            line += done;
            size -= static_cast<std::size_t>(done);
        }
    }
    return 0;
}

int main() {
    WordTally tally{&best_scan_kernel()};
    const int read_error = count_input(STDIN_FILENO, tally);

    // The total of what was read is still reported when reading broke.
    char line[64];
    const int length = std::snprintf(line, sizeof line, "El total de palabras es: %" PRId64 "\n",
                                     static_cast<std::int64_t>(tally.words));
    const int write_error = write_line(STDOUT_FILENO, line, static_cast<std::size_t>(length));

    if (read_error != 0)
        report_failure("error reading standard input", read_error);
    if (write_error != 0)
        report_failure("error writing standard output", write_error);
    return read_error != 0 || write_error != 0;
}
