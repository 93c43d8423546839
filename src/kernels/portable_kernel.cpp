// The portable kernel: plain C++ for any processor, eight bytes at a time in a 64-bit
// word. Every build has it, as the fallback.
#include "kernel_entry_points.h"

#include "block_loop.h"

namespace {

// Eight bytes as one word, the first in the low byte, whatever the machine's byte order:
// one load, and a byte swap where the first byte lands in the high one.
inline std::uint64_t load_word(const unsigned char *bytes) {
    std::uint64_t word;
    __builtin_memcpy(&word, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

constexpr std::uint64_t low_sevens = 0x7f7f7f7f7f7f7f7f;
constexpr std::uint64_t each_byte = 0x0101010101010101;

// Byte k's bit i to byte i's bit k: an 8x8 bit transpose, in three rounds of swaps.
inline std::uint64_t transposed(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00aa00aa00aa00aa;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000cccc0000cccc;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000f0f0f0f0;
    return x ^ t ^ (t << 28);
}

// The top bit of each byte of word that differs from byte, which is below 0x80, and no other
// bit; low is word's low seven bits. They differ when their sum with 0x7f carries into the
// top bit, which stays in the byte; a top bit of its own means a byte of 0x80 or more.
inline std::uint64_t differing_bytes(std::uint64_t word, std::uint64_t low, unsigned char byte) {
    return (((low ^ (each_byte * byte)) + low_sevens) | word) & ~low_sevens;
}

// Word i's top bits go to bit i of each byte, and the transpose puts them in place, in fewer
// operations than the multiplies that gather eight bits a word: 3.0 instead of 2.6 GB/s on
// prose in memory (g++ 12.2, AMD EPYC Zen 4).
inline std::uint64_t gathered(std::uint64_t differ) {
    return ~transposed(differ);
}

// One bit per byte of the block that equals byte.
[[gnu::always_inline]] inline std::uint64_t equal_bytes(const unsigned char *block,
                                                        unsigned char byte) {
    // The words loaded again: g++ otherwise keeps the eight words of both blocks of a pair
    // live, and spills them. Text never comes here, yet without this it took 1.06 times as
    // long in memory: the loop around is compiled otherwise.
    asm volatile("" ::: "memory");
    std::uint64_t differ = 0;
    for (int i = 0; i < 8; i++) {
        const std::uint64_t word = load_word(block + 8 * i);
        differ |= differing_bytes(word, word & low_sevens, byte) >> (7 - i);
    }
    return gathered(differ);
}

// Function objects that must be inlined: as plain functions, g++ 12 called classify in
// every block.
struct Classify {
    // The three masks in one pass, sharing each word's load and low seven bits; the NULs
    // only witnessed, by the bytes' top bits of "nonzero" anded over the words: three
    // operations a word. Text in memory 1.10-1.12 times as fast as a pass for each mask,
    // random bytes 1.08 times.
    [[gnu::always_inline]] ByteMasks operator()(const unsigned char *block) const {
        std::uint64_t space_differ = 0;
        std::uint64_t newline_differ = 0;
        std::uint64_t nonzero = ~std::uint64_t{0};
        for (int i = 0; i < 8; i++) {
            const std::uint64_t word = load_word(block + 8 * i);
            const std::uint64_t low = word & low_sevens;
            // Shifted down one bit a word, word i's bits end at bit i: this way g++ needs
            // no mask of its own for each word, and the loop 3% fewer instructions.
            space_differ = (space_differ >> 1) | differing_bytes(word, low, ' ');
            newline_differ = (newline_differ >> 1) | differing_bytes(word, low, '\n');
            nonzero &= (low + low_sevens) | word;
        }
        return {gathered(space_differ), gathered(newline_differ), ~nonzero & ~low_sevens};
    }
};

struct NulMask {
    [[gnu::always_inline]] std::uint64_t operator()(const unsigned char *block, ByteMasks) const {
        return equal_bytes(block, '\0');
    }
};

} // namespace

std::uint64_t count_word_starts_portable(ScanState &state, const char *data, std::size_t size) {
    return scan_blocks(state, data, size, Classify{}, NulMask{});
}

bool portable_runs_here() {
    return true;
}
