#pragma once
// The inputs both kernel benchmarks time, the same every run: prose-like lines of 0 to 120
// bytes, and bytes of every value.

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

// Bytes of every value, as in compressed or binary files: about one block in five holds a
// NUL.
inline std::string binary(std::size_t size) {
    std::string s(size, '\0');
    std::uint64_t x = 256;
    for (char &byte : s)
        byte = static_cast<char>((x = x * 6364136223846793005u + 1442695040888963407u) >> 56);
    return s;
}
