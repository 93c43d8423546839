// The program as a user meets it: bytes in, one line out, an exit status.
#include "case_names.h"
#include "hand_counted.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using case_names::PrintTo;

class HandCountedInput : public testing::TestWithParam<HandCounted> {};

TEST_P(HandCountedInput, PrintsOnlyTheTotalAndSucceeds) {
    // The bytes go in as a std::string, so rows with inner NULs reach the helper at full length.
    RunResult r = run_palabras(GetParam().bytes);
    EXPECT_EQ(r, RunSucceeded{GetParam().total});
}

// CaseName makes each row's name part of a test name, so names must be unique in the table and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, HandCountedInput, testing::ValuesIn(hand_counted_inputs()),
                         CaseName());

struct ArgumentsCase {
    const char *name;
    std::vector<std::string> args;
};

class Arguments : public testing::TestWithParam<ArgumentsCase> {};

// The input counts 2: uno opens the chunk, dos follows a space, and the newline after a letter
// adds nothing.
TEST_P(Arguments, AreIgnored) {
    RunResult r = run_palabras("uno dos\n", GetParam().args);
    EXPECT_EQ(r, RunSucceeded{2});
}

const ArgumentsCase arguments_cases[] = {
    {"options_and_a_file_name", {"-w", "--help", "/etc/passwd"}},
    {"empty_argument", {""}},
};

INSTANTIATE_TEST_SUITE_P(Table, Arguments, testing::ValuesIn(arguments_cases), CaseName());

} // namespace
