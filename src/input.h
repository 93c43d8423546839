#pragma once
// Getting the bytes of the input to the scanner. These only count and say what broke;
// what to tell the user, and the exit status, are main's.

#include "word_scan.h"

#include <cstddef>

// How much one read asks for. Large enough that system calls cost little, small
// enough that the block stays in the core's cache while it is scanned.
constexpr std::size_t read_buffer_size = 128 * 1024;

// Counts everything on fd from where it stands to the end of the input, by the best way
// the descriptor allows. Returns 0 when the input ended, or the errno of the read that
// failed, with everything read before it counted.
int count_input(int fd, WordTally &tally);

// The way that works on any descriptor: read() into one buffer, again and again.
int count_by_reading(int fd, WordTally &tally);
