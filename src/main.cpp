// palabras: counts the words on standard input and prints one line with the total.
#include "input.h"
#include "kernel_registry.h"

#include <poll.h>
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
// stdio gives up on EINTR, which a socket with a send timeout returns on a stop. A
// descriptor left non-blocking by whoever shares it is waited for, its flags untouched. A
// write of nothing would be retried forever; it is taken as a full device, as GNU does.
static int write_line(int fd, const char *line, std::size_t size) {
    while (size > 0) {
        const ssize_t done = write(fd, line, size);
        if (done > 0) {
            line += done;
            size -= static_cast<std::size_t>(done);
        } else if (done == 0) {
            return ENOSPC;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd ready{fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return errno;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int main() {
    WordTally tally{&best_scan_kernel()};
    const int read_error = count_input(STDIN_FILENO, tally);

    // The total of what was read is still reported when reading broke.
    char line[64];
    const int length =
        std::snprintf(line, sizeof line, "El total de palabras es: %" PRIu64 "\n", tally.words);
    const int write_error = write_line(STDOUT_FILENO, line, static_cast<std::size_t>(length));

    if (read_error != 0)
        report_failure("error reading standard input", read_error);
    if (write_error != 0)
        report_failure("error writing standard output", write_error);
    return read_error != 0 || write_error != 0;
}
