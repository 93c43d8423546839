/*
 * Checks count_words on one chunk at a time, each table row pairing the bytes with the expected
 * count. The parameterized test passes only a pointer, so the string's NUL is what ends the scan.
 */
#include "case_names.h"
#include "count_words.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using case_names::PrintTo;

struct ChunkCase {
    const char *name;
    std::string chunk; // may hold NULs; count_words sees it up to the first
    int words;
};

std::string repeat(const std::string &piece, int times) {
    std::string s;
    for (int i = 0; i < times; i++)
        s += piece;
    return s;
}

class CountWords : public testing::TestWithParam<ChunkCase> {};

TEST_P(CountWords, CountsRunsOfNonSpaceBytes) {
    // GetParam gives a const row; a local copy makes data() a writable pointer.
    std::string chunk = GetParam().chunk;
    EXPECT_EQ(count_words(chunk.data()), GetParam().words);
}

// Rows with an inner NUL state their length, since construction from the literal alone would stop
// there. In the last row, 24 pairs of letter and space plus one letter make 49 bytes and 25 words.
const ChunkCase chunk_cases[] = {
    {"two_words_and_newline", "hola mundo\n", 2},
    {"one_word_without_newline", "hola", 1},
    {"blank_line_is_a_word", "\n", 1},
    {"newline_after_spaces_starts_a_word", "   \n", 1},
    {"newline_after_trailing_space_starts_a_word", "hola \n", 2},
    {"spaces_only", "    ", 0},
    {"leading_and_repeated_spaces_add_nothing", "   hola      mundo", 2},
    {"tab_is_not_a_separator", "hola\tmundo\n", 1},
    {"carriage_return_and_high_bytes_are_word_bytes", "\r \x80\xff \x01", 3},
    {"empty_string_counts_one", "", 1},
    {"scan_ends_at_first_nul", std::string("ab\0c d\n", 7), 1},
    {"nul_after_space_ends_the_scan", std::string("a \0b c", 6), 1},
    {"forty_nine_spaces", std::string(49, ' '), 0},
    {"largest_count_of_a_chunk", repeat("a ", 24) + "a", 25},
};

INSTANTIATE_TEST_SUITE_P(Table, CountWords, testing::ValuesIn(chunk_cases), CaseName());

} // namespace
