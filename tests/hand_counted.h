/*
 * Pairs raw input bytes with their expected total and hands the pairs out as one shared table,
 * ready for a parameterized suite to iterate.
 */
#pragma once
// Inputs whose totals were counted by hand, each at an edge of the rule. The program's
// tests, the model and every kernel are held to the same table.

#include "case_names.h"

#include <cstdint>
#include <string>
#include <vector>

struct HandCounted {
    const char *name;
    std::string bytes;
    std::int64_t total;
};
using case_names::PrintTo;

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
inline const std::vector<HandCounted> &hand_counted_inputs() {
    // Totals follow from 49-byte chunks: 1000 NULs make 20 full chunks and one of 20 bytes, so 21.
    // A newline closes its chunk and ends a NUL's effect: in the row with a NUL after a, only a, d
    // and e count, giving 3.
    static const std::vector<HandCounted> inputs = {
        {"empty_input", "", 0},
        {"two_lines", "hola mundo\nadios\n", 3},
        {"three_blank_lines", "\n\n\n", 3},
        {"word_without_final_newline", "hola", 1},
        {"line_of_48_bytes", std::string(48, 'x') + "\n", 1},
        {"line_of_49_bytes_leaves_the_newline_alone", std::string(49, 'x') + "\n", 2},
        {"word_across_a_chunk_boundary_counts_twice", std::string(60, 'x') + "\n", 2},
        {"spaces_filling_a_chunk_add_nothing", std::string(49, ' ') + "hola\n", 1},
        {"word_after_a_chunk_of_spaces_without_newline", std::string(49, ' ') + "b", 1},
        {"three_chunks_of_spaces", std::string(49 * 3, ' '), 0},
        {"five_chunks_of_one_word", std::string(49 * 5, 'x'), 5},
        {"leading_nul_counts_one", std::string("\0abc\n", 5), 1},
        {"nul_hides_the_rest_of_its_chunk_only", std::string("a\0 b c\nd e\n", 11), 3},
        {"each_chunk_of_nuls_counts_one", std::string(1000, '\0'), 21},
        {"each_newline_alone_counts_one", std::string(1000, '\n'), 1000},
        {"tab_joins_words", "uno\tdos tres\n", 2},
        {"crlf_line_endings", "uno dos\r\ntres\r\n", 3},
    };
    return inputs;
}
