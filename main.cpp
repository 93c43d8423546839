// palabras: counts the words on standard input and prints one line with the total.
#include "count_words.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

static void report_failure(const char *what, int error) {
    std::fprintf(stderr, "palabras: %s: %s\n", what, std::strerror(error));
}

int main() {
    char buffer[50];
    std::int64_t total_words = 0;
    int status = 0;

    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr)
        total_words += count_words(buffer);
    const int read_error = std::ferror(stdin) ? errno : 0;

    // The total of what was read is still reported when reading broke.
    int write_error = 0;
    if (std::printf("El total de palabras es: %" PRId64 "\n", total_words) < 0)
        write_error = errno;
    // Closing flushes: a full disk or a closed descriptor often shows only here.
    if (std::fclose(stdout) != 0 && write_error == 0)
        write_error = errno;

    if (read_error != 0) {
        report_failure("error reading standard input", read_error);
        status = 1;
    }
    if (write_error != 0) {
        report_failure("error writing standard output", write_error);
        status = 1;
    }
    return status;
}
