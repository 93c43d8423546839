#pragma once
// Input by read(), the way that works on any descriptor.

#include "word_scan.h"

#include <sys/types.h>

#include <cstddef>
#include <limits>

// How much one read asks for. Large enough that system calls cost little, small
// enough that the block stays in the core's cache while it is scanned.
constexpr std::size_t read_buffer_size = 128 * 1024;

// The largest offset of any file: Linux refuses a read or a mapping that would reach past it.
constexpr off_t largest_offset = std::numeric_limits<off_t>::max();

// read() into one buffer, again and again, to the end of the input. Returns 0 at its end,
// or the errno of the read that failed, everything before it counted. A descriptor left
// non-blocking is waited for, its flags left as they are.
int count_by_reading(int fd, WordTally &tally);

// The bytes of a file from offset at up to end, by pread() into the same buffer, which
// leaves the file's offset alone. Returns where it stopped: end, or short of it where the
// file ended first or a read failed, everything before it counted.
off_t count_range_by_reading(int fd, WordTally &tally, off_t at, off_t end);

// The rest of a file from offset at, by pread() to its end or the largest offset, and the
// file's offset left where it stopped. Returns 0, or the errno of the read that failed,
// everything before it counted.
int count_rest_by_reading(int fd, WordTally &tally, off_t at);
