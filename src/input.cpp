// The choice of how to read the input.
#include "input.h"

int count_input(int fd, WordTally &tally) {
    if (mapping_reads_file(fd))
        return count_by_mapping(fd, tally, map_window_size);
    return count_by_reading(fd, tally);
}
