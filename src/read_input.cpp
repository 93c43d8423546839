// Input by read(): large reads into one fixed buffer; the scanner carries what crosses
// from one to the next.
#include "input.h"

#include <unistd.h>

#include <cerrno>

int count_by_reading(int fd, WordTally &tally) {
    // Page-aligned: a descriptor opened with O_DIRECT reads into nothing less.
    alignas(4096) static char buffer[read_buffer_size];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            tally.add(buffer, static_cast<std::size_t>(got));
        else if (got == 0)
            return 0;
        else if (errno != EINTR)
            return errno;
    }
}
