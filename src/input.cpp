// The choice of how to read the input.
#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

// A pipe as large as the system allows, so that the writer runs further ahead of the
// scan and both wait on each other less. Failing changes nothing but that.
void widen_pipe(int fd) {
    int largest = 1 << 20;
    if (std::FILE *limit = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
        if (std::fscanf(limit, "%d", &largest) != 1)
            largest = 1 << 20;
        std::fclose(limit);
    }
    fcntl(fd, F_SETPIPE_SZ, largest);
}

} // namespace

int count_input(int fd, WordTally &tally) {
    if (mapping_reads_file(fd))
        return count_by_mapping(fd, tally, map_window_size);
    struct stat file {};
    if (fstat(fd, &file) == 0 && S_ISFIFO(file.st_mode))
        widen_pipe(fd);
    return count_by_reading(fd, tally);
}
