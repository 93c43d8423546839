// palabras: counts the words on standard input and prints one line with the total.
#include "block_scanner.h"
#include "read_buffer.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

static void report_failure(const char *what, int error) {
    std::fprintf(stderr, "palabras: %s: %s\n", what, std::strerror(error));
}

int main() {
    // Large reads into one fixed buffer; the scanner carries what crosses from one to the next.
    alignas(64) static char buffer[read_buffer_size];
    const ScanKernel kernel = best_scan_kernel();
    ScanState scan;
    std::int64_t total_words = 0;
    int read_error = 0;
    int write_error = 0;

    for (;;) {
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            total_words += static_cast<std::int64_t>(
                count_word_starts(kernel, scan, buffer, static_cast<std::size_t>(got)));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            read_error = errno;
            break;
        }
    }

    // The total of what was read is still reported when reading broke.
    if (std::printf("El total de palabras es: %" PRId64 "\n", total_words) < 0)
        write_error = errno;
    // Closing flushes: a full disk or a closed descriptor often shows only here.
    if (std::fclose(stdout) != 0 && write_error == 0)
        write_error = errno;

    if (read_error != 0)
        report_failure("error reading standard input", read_error);
    if (write_error != 0)
        report_failure("error writing standard output", write_error);
    return read_error != 0 || write_error != 0;
}
