// Input by read(): large reads into one fixed buffer; the scanner carries what crosses
// from one to the next.
#include "read_input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Page-aligned: a descriptor opened with O_DIRECT reads into nothing less.
alignas(4096) char buffer[read_buffer_size];

// By pread() from at up to end, or to the end of the file where it comes first, at moved
// past what was counted. Returns 0, or the errno of the read that failed.
int read_range(int fd, WordTally &tally, off_t &at, off_t end) {
    while (at < end) {
        const off_t left = end - at;
        const std::size_t want =
            left < off_t{sizeof buffer} ? static_cast<std::size_t>(left) : sizeof buffer;
        const ssize_t got = pread(fd, buffer, want, at);
        if (got > 0) {
            tally.add(buffer, static_cast<std::size_t>(got));
            at += got;
        } else if (got == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

} // namespace

int count_by_reading(int fd, WordTally &tally) {
    std::size_t want = sizeof buffer;
    for (;;) {
        const ssize_t got = read(fd, buffer, want);
        if (got > 0) {
            tally.add(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return 0;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Left non-blocking by whoever shares the open file: the flag is theirs, and
            // stays as it is.
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, -1) < 0 && errno != EINTR)
                return errno;
        } else if (errno == EINVAL) {
            // Refused, perhaps, for reaching past the largest offset: near it the reads ask
            // for what lies below it, and at it the file can hold no more. A refusal that
            // asking for less does not end is another fault.
            const off_t at = lseek(fd, 0, SEEK_CUR);
            if (at < 0 || largest_offset - at >= static_cast<off_t>(want))
                return EINVAL;
            if (at == largest_offset)
                return 0;
            want = static_cast<std::size_t>(largest_offset - at);
        } else if (errno != EINTR) {
            return errno;
        }
    }
}

off_t count_range_by_reading(int fd, WordTally &tally, off_t at, off_t end) {
    read_range(fd, tally, at, end);
    return at;
}

int count_rest_by_reading(int fd, WordTally &tally, off_t at) {
    const int error = read_range(fd, tally, at, largest_offset);
    if (lseek(fd, at, SEEK_SET) < 0 && error == 0)
        return errno;
    return error;
}
