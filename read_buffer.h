#pragma once

#include <cstddef>

// How much one read asks for. Large enough that system calls cost little, small
// enough that the block stays in the core's cache while it is scanned.
constexpr std::size_t read_buffer_size = 128 * 1024;
