// Prints the name of the kernel this build's program runs on this processor, for the
// benchmark's table.
#include "kernel_registry.h"

#include <cstdio>

int main() {
    std::printf("%s\n", best_scan_kernel().name);
}
