#pragma once
// The input both kernel benchmarks time: prose-like lines of 0 to 120 bytes, the same every run.

#include <cstddef>
#include <cstdint>
#include <string>

inline std::string prose(std::size_t size) {
    std::string s;
    std::uint64_t x = 49;
    auto next = [&x] { return x = x * 6364136223846793005u + 1442695040888963407u, x >> 33; };
    while (s.size() < size) {
        std::size_t line = next() % 121;
        for (std::size_t i = 0; i < line; i++)
            s += next() % 7 == 0 ? ' ' : static_cast<char>('a' + next() % 26);
        s += '\n';
    }
    s.resize(size);
    return s;
}
