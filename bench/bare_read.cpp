// The floor the benchmark compares against: reads stdin to its end with the same
// buffer as palabras and does nothing else.
#include "input.h"

#include <unistd.h>

#include <cstdio>

int main() {
    alignas(4096) static char buffer[read_buffer_size];
    unsigned long long bytes = 0;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes += static_cast<unsigned long long>(got);
    }
    std::printf("%llu\n", bytes);
    return 0;
}
