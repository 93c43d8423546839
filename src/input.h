#pragma once
// Getting the bytes of the input to the scanner, by the best way the descriptor allows.
// The ways: read_input.h (any descriptor), mapped_input.h (regular files). They only count
// and say what broke; what to tell the user, and the exit status, are main's.

#include "word_scan.h"

#include <sys/types.h>

// A whole file shorter than this is read: for one file the mapping, its fault and the
// unmapping cost more than the copy, up to where the copy's first touch of the buffer's
// pages costs more.
constexpr off_t least_mapped_file = 32 * 1024;

// Counts everything on fd from where it stands to the end of the input. Returns 0 when the
// input ended, or the errno of the read that failed, with everything read before it counted.
int count_input(int fd, WordTally &tally);
