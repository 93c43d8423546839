// palabras: counts the words on standard input and prints one line with the total.
#include "input.h"
#include "kernel_registry.h"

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
    WordTally tally{&best_scan_kernel()};
    const int read_error = count_input(STDIN_FILENO, tally);
    int write_error = 0;

    // The total of what was read is still reported when reading broke.
    if (std::printf("El total de palabras es: %" PRId64 "\n",
                    static_cast<std::int64_t>(tally.words)) < 0)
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
