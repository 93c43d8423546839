#pragma once
// Helpers that more than one test file needs: prose to fill files with, a descriptor's
// offset and the rest of its bytes, and the skip of a test that watches the program in a
// system call.

#include "run_program.h"

#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>

// n bytes of words, spaces and lines: text with no byte the rule treats apart.
inline std::string text(std::size_t n) {
    std::string s;
    while (s.size() < n)
        s += "uno dos tres\ncuatro  cinco ";
    return s.substr(0, n);
}

// Windows for count_by_mapping small enough that a few KiB of input cross several of them.
constexpr std::size_t small_window = 2 * 4096;

inline off_t offset_of(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

// All of fd from its offset, by read().
inline std::string read_rest(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// Ends a test as skipped where /proc/PID/syscall cannot show that the program is blocked in
// its call, a "read" or a "write": without the file, or under an emulator, where it shows
// the emulator's own system calls, by the host's numbers.
#define SKIP_UNLESS_PROC_SHOWS_THE_PROGRAMS_CALL(call)                                             \
    do {                                                                                           \
        if (!std::ifstream("/proc/self/syscall"))                                                  \
            GTEST_SKIP() << "no /proc/PID/syscall to see the program blocked in its " call;        \
        if (program_runs_under_emulator())                                                         \
            GTEST_SKIP() << "under an emulator /proc/PID/syscall shows the emulator's own "        \
                            "system calls, by the host's numbers, not the program's " call;        \
    } while (false)
