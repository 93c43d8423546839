// Input by read(): large reads into one fixed buffer; the scanner carries what crosses
// from one to the next.
#include "read_input.h"

#include <unistd.h>

#include <cerrno>

namespace {

// Page-aligned: a descriptor opened with O_DIRECT reads into nothing less.
alignas(4096) char buffer[read_buffer_size];

} // namespace

int count_by_reading(int fd, WordTally &tally) {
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

off_t count_range_by_reading(int fd, WordTally &tally, off_t at, off_t end) {
    while (at < end) {
        const off_t left = end - at;
        const std::size_t want =
            left < off_t{sizeof buffer} ? static_cast<std::size_t>(left) : sizeof buffer;
        const ssize_t got = pread(fd, buffer, want, at);
        if (got > 0) {
            tally.add(buffer, static_cast<std::size_t>(got));
            at += got;
        } else if (got == 0 || errno != EINTR) {
            return at;
        }
    }
    return at;
}
