#pragma once
// For the tests and the benchmark tools: the choice and the mapped way on their own, each
// with the fstat that count_input makes once.

#include "window_hook.h"
#include "word_scan.h"

#include <cstddef>

// Whether fd is a regular file on a file system where a mapping reads the file's bytes.
bool mapping_reads_file(int fd);

// count_mapped_file with the size fd's file has now.
int count_by_mapping(int fd, WordTally &tally, std::size_t window_size,
                     const WindowHook &before_scan = {});
