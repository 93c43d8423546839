// The running total's count of a run of NULs, out of line: the arithmetic has internal
// linkage, which an inline member may not call.
#include "word_scan.h"
#include "nul_run.h"

void WordTally::add_nul_run(std::uint64_t bytes) {
    words += count_nul_run_words(state, bytes);
}
