// The choice of how to read the input.
#include "input.h"

int count_input(int fd, WordTally &tally) {
    return count_by_reading(fd, tally);
}
