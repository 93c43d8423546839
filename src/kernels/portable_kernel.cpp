// The portable kernel: plain C++ for any processor, eight bytes at a time in a 64-bit
// word. Every build has it, as the fallback.
#include "kernel.h"

#include "block_loop.h"

namespace {

bool portable_runs_here() {
    return true;
}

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
// operations than the multiplies that gather eight bits a word.
inline std::uint64_t gathered(std::uint64_t differ) {
    return ~transposed(differ);
}

// The three masks in one pass, sharing each word's load and low seven bits; the NULs only
// witnessed, by the bytes' top bits of "nonzero" anded over the words, unless whole.
// Shifted down one bit a word, word i's bits end at bit i, which spares a mask a word.
template <bool whole_nul_mask>
[[gnu::always_inline]] inline ByteMasks classify_words(const unsigned char *block) {
    std::uint64_t space_differ = 0;
    std::uint64_t newline_differ = 0;
    std::uint64_t nul_differ = 0;
    std::uint64_t nonzero = ~std::uint64_t{0};
    for (int i = 0; i < 8; i++) {
        const std::uint64_t word = load_word(block + 8 * i);
        const std::uint64_t low = word & low_sevens;
        space_differ = (space_differ >> 1) | differing_bytes(word, low, ' ');
        newline_differ = (newline_differ >> 1) | differing_bytes(word, low, '\n');
        if constexpr (whole_nul_mask)
            nul_differ = (nul_differ >> 1) | differing_bytes(word, low, '\0');
        else
            nonzero &= (low + low_sevens) | word;
    }
    return {gathered(space_differ), gathered(newline_differ),
            whole_nul_mask ? gathered(nul_differ) : ~nonzero & ~low_sevens};
}

struct Portable {
    static constexpr const char *name = "portable";
    static constexpr auto runs_here = portable_runs_here;
    // The witness costs as much to fold as the test for a NUL costs.
    using NulFold = NoNulFold;
    [[gnu::always_inline]] static ByteMasks classify(const unsigned char *block, NulFold &) {
        return classify_words<false>(block);
    }
    [[gnu::always_inline]] static ByteMasks classify_whole(const unsigned char *block) {
        return classify_words<true>(block);
    }
    static constexpr bool nul_mask_in_classify = false;
    // Binary bytes by the whole mask, which spares their blocks with a NUL the copy.
    static constexpr bool binary_stretches = true;
    static constexpr PairOrder pair_order = PairOrder::classified_together;
    // A scan this slow leaves the processor time to fetch the bytes on its own.
    static constexpr std::size_t fetch_ahead_bytes = 0;
    static constexpr std::size_t text_fetch_ahead_bytes = 0;
    static constexpr bool popcount_instruction = baseline_has_popcount;
};

} // namespace

extern const ScanKernel portable_kernel = kernel_of<Portable>();
