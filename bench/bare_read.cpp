// The floor the benchmark compares against: reads stdin to its end with the same
// buffer as palabras and does nothing else. A pipe is widened as palabras widens it, so
// that "vs pipe" compares the scan and not the pipe's size.
#include "read_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main() {
    // 1 MiB, or what the kernel gives; a refusal, or a file, leaves it as it is.
    fcntl(STDIN_FILENO, F_SETPIPE_SZ, 1 << 20);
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
