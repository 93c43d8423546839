// palabras with the mapped windows of another size, for choosing map_window_size:
//   mapped_window BYTES < FILE
#include "input_test_hooks.h"
#include "kernel_registry.h"
#include "mapped_input.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mapped_window BYTES < FILE\n");
        return 2;
    }
    WordTally tally{&best_scan_kernel()};
    const int error = count_by_mapping(STDIN_FILENO, tally, std::strtoull(argv[1], nullptr, 0));
    std::printf("El total de palabras es: %" PRIu64 "\n", tally.words);
    return error != 0;
}
