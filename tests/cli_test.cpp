// The program as a user meets it: bytes in, one line out, an exit status.
#include "run_program.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct CliCase {
    const char *name;
    std::string input;
    long long total;
    std::vector<std::string> args = {};
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CliCase &c, std::ostream *os) {
    *os << c.name;
}

class Cli : public testing::TestWithParam<CliCase> {};

TEST_P(Cli, PrintsOnlyTheTotalAndSucceeds) {
    const CliCase &c = GetParam();
    RunResult r = run_palabras(c.input, c.args);
    EXPECT_EQ(r, RunSucceeded{c.total});
}

std::string letters(size_t n) {
    return std::string(n, 'x');
}

const CliCase cli_cases[] = {
    {"empty_input", "", 0},
    {"two_lines", "hola mundo\nadios\n", 3},
    {"three_blank_lines", "\n\n\n", 3},
    {"word_without_final_newline", "hola", 1},
    {"line_of_48_bytes", letters(48) + "\n", 1},
    {"line_of_49_bytes_leaves_the_newline_alone", letters(49) + "\n", 2},
    {"word_across_a_chunk_boundary_counts_twice", letters(60) + "\n", 2},
    {"spaces_filling_a_chunk_add_nothing", std::string(49, ' ') + "hola\n", 1},
    {"leading_nul_counts_one", std::string("\0abc\n", 5), 1},
    {"nul_hides_the_rest_of_its_chunk_only", std::string("a\0 b c\nd e\n", 11), 3},
    {"tab_joins_words", "uno\tdos tres\n", 2},
    {"crlf_line_endings", "uno dos\r\ntres\r\n", 3},
    {"arguments_are_ignored", "uno dos\n", 2, {"-w", "--help", "/etc/passwd"}},
    {"empty_argument_is_ignored", "", 0, {""}},
};

INSTANTIATE_TEST_SUITE_P(Table, Cli, testing::ValuesIn(cli_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
