#pragma once
// Getting the bytes of the input to the scanner. These only count and say what broke;
// what to tell the user, and the exit status, are main's.

#include "word_scan.h"

#include <sys/types.h>

#include <cstddef>
#include <type_traits>

// How much one read asks for. Large enough that system calls cost little, small
// enough that the block stays in the core's cache while it is scanned.
constexpr std::size_t read_buffer_size = 128 * 1024;

// How much of a file one mapping covers. Each window costs a mapping, and its pages are
// resident while it is mapped: smaller ones were slower, larger ones no faster.
constexpr std::size_t map_window_size = 2 * 1024 * 1024;

// Counts everything on fd from where it stands to the end of the input, by the best way
// the descriptor allows. Returns 0 when the input ended, or the errno of the read that
// failed, with everything read before it counted.
int count_input(int fd, WordTally &tally);

// The way that works on any descriptor: read() into one buffer, again and again.
int count_by_reading(int fd, WordTally &tally);

// The bytes of a file from offset at up to end, by pread() into the same buffer, which
// leaves the file's offset alone. Returns where it stopped: end, or short of it where the
// file ended first or a read failed, everything before it counted.
off_t count_range_by_reading(int fd, WordTally &tally, off_t at, off_t end);

// Data shorter than this between two holes is read rather than mapped: a mapping costs
// more than the copy it saves on so little. For 128 MiB of prose in pieces between holes
// as long, reading took 0.40 times as long as mapping at 16 KiB pieces and 0.73 at 64 KiB,
// and mapping 0.71 times as long as reading at 256 KiB (AMD EPYC Zen 4, page cache).
constexpr off_t least_mapped_data = 256 * 1024;

// A whole file shorter than this is read: for one file the mapping, its fault and the
// unmapping cost more than the copy, up to where the copy's first touch of the buffer's
// pages costs more. The program on a file of 100 bytes, read, took 0.96-0.99 times as long
// as mapped, start-up included; 8 KiB 0.98, 16 KiB 0.99, 32 KiB 1.00, 64 KiB 1.03.
constexpr off_t least_mapped_file = 32 * 1024;

// Called with the offset a window is scanned from, once it is mapped and before it is
// scanned, so that a test can change the file at a known point. It refers to a callable
// made where it is passed, as an argument, and must not outlive it. Not std::function,
// which would bring the C++ runtime's exceptions into the program, and with them the
// loading of libstdc++ at every start of a build that links it as a shared library.
class WindowHook {
  public:
    WindowHook() = default;
    template <class Hook>
    requires(!std::is_same_v<std::remove_cvref_t<Hook>, WindowHook>)
        WindowHook(Hook &&hook) // implicit: a test passes a lambda
        : hook(const_cast<void *>(static_cast<const void *>(&hook))),
          call([](void *h, off_t at) { (*static_cast<std::remove_reference_t<Hook> *>(h))(at); }) {}
    explicit operator bool() const { return call != nullptr; }
    void operator()(off_t at) const { call(hook, at); }

  private:
    void *hook = nullptr;
    void (*call)(void *, off_t) = nullptr;
};

// A regular file of the given size, from fd's offset: its holes counted as the NULs they
// read as, without reading them; its data by mapped windows of window_size bytes (rounded
// up to pages), or read where there is little of it between holes, up to that size; then by read()
// to the end, leaving the offset there. A window the file shrank under is counted again by read();
// a mapping that fails, or a SIGBUS that cannot be caught, leaves the rest to read().
int count_mapped_file(int fd, WordTally &tally, off_t size, std::size_t window_size,
                      const WindowHook &before_scan = {});

// Test hooks, for the tests and the benchmark tools: the choice and the mapped way on their
// own, each with the fstat that count_input makes once.

// Whether fd is a regular file on a file system where a mapping reads the file's bytes.
bool mapping_reads_file(int fd);

// count_mapped_file with the size fd's file has now.
int count_by_mapping(int fd, WordTally &tally, std::size_t window_size,
                     const WindowHook &before_scan = {});
