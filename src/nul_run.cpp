// The running total's count of a run of NULs, beside the arithmetic, out of line: that has
// internal linkage, which an inline member may not call.
#include "nul_run.h"

#include "word_scan.h"

void WordTally::add_nul_run(std::uint64_t bytes) {
    words += count_nul_run_words(state, bytes);
}
