#pragma once
// Input by mapping: a regular file scanned where it lies in the page cache, window by
// window, its holes counted without being read.

#include "window_hook.h"
#include "word_scan.h"

#include <sys/types.h>

#include <cstddef>

// How much of a file one mapping covers. Each window costs a mapping, and its pages are
// resident while it is mapped: smaller ones were slower, larger ones no faster.
constexpr std::size_t map_window_size = 2 * 1024 * 1024;

// Data shorter than this between two holes is read rather than mapped: a mapping costs
// more than the copy it saves on so little.
constexpr off_t least_mapped_data = 256 * 1024;

// A regular file of the given size, from fd's offset: its holes counted as the NULs they
// read as, without reading them; its data by mapped windows of window_size bytes (rounded
// up to pages), or read where there is little of it between holes, up to that size; then
// by read() to the end, leaving the offset there. A window the file shrank under is counted
// again by read(); a mapping that fails, or a SIGBUS that cannot be caught, leaves the rest
// to read().
int count_mapped_file(int fd, WordTally &tally, off_t size, std::size_t window_size,
                      const WindowHook &before_scan = {});
