#pragma once

#include <cstddef>
#include <random>
#include <string>

// Seeded inputs that crowd the bytes the counting rule cares about: spaces,
// newlines, tabs, NULs and high bytes, in runs long and short.
inline std::string random_input(std::mt19937_64 &rng, std::size_t length) {
    static const char alphabet[] = {' ', ' ', ' ',    '\n',   '\t', '\0',
                                    'a', 'b', '\x80', '\xff', '\r'};
    std::string s;
    s.reserve(length);
    // Each input leans on its own mix, so some are mostly spaces, some mostly newlines.
    std::discrete_distribution<int> pick(
        {double(rng() % 8 + 1), double(rng() % 4), double(rng() % 4), double(rng() % 3),
         double(rng() % 2), double(rng() % 2), double(rng() % 8 + 1), double(rng() % 4),
         double(rng() % 2), double(rng() % 2), double(rng() % 2)});
    std::uniform_int_distribution<int> run(1, 80);
    while (s.size() < length) {
        // Long runs of one byte push chunk boundaries into the middle of words and gaps.
        char c = alphabet[pick(rng)];
        std::size_t n = rng() % 4 == 0 ? std::size_t(run(rng)) : 1;
        s.append(std::min(n, length - s.size()), c);
    }
    return s;
}
