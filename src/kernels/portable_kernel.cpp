// The portable kernel: plain C++ for any processor, eight bytes at a time in a 64-bit
// word. Every build has it, as the fallback.
#include "kernel_entry_points.h"

#include "block_loop.h"

namespace {

// Eight bytes as one word, the first in the low byte, whatever the machine's byte order.
std::uint64_t load_word(const unsigned char *bytes) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; i++)
        word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

// The top bit of each byte of word that is zero, and no other bit.
std::uint64_t zero_bytes(std::uint64_t word) {
    constexpr std::uint64_t low_seven = 0x7f7f7f7f7f7f7f7f;
    return ~(((word & low_seven) + low_seven) | word | low_seven);
}

// One bit per byte of word that equals byte, in byte order: eight bytes compared at once.
std::uint64_t match_eight(std::uint64_t word, unsigned char byte) {
    return ((zero_bytes(word ^ (0x0101010101010101 * byte)) >> 7) * 0x0102040810204080) >> 56;
}

// Each word is loaded once for all three bytes. NULs are only witnessed, as the zero
// bytes' top bits, which need no gathering into a mask.
ByteMasks classify_portable(const unsigned char *block) {
    ByteMasks m{0, 0, 0};
    for (int i = 0; i < 8; i++) {
        const std::uint64_t word = load_word(block + 8 * i);
        m.space |= match_eight(word, ' ') << (8 * i);
        m.newline |= match_eight(word, '\n') << (8 * i);
        m.nul |= zero_bytes(word);
    }
    return m;
}

std::uint64_t nul_mask_portable(const unsigned char *block, ByteMasks) {
    std::uint64_t mask = 0;
    for (int i = 0; i < 8; i++)
        mask |= match_eight(load_word(block + 8 * i), '\0') << (8 * i);
    return mask;
}

} // namespace

std::uint64_t count_word_starts_portable(ScanState &state, const char *data, std::size_t size) {
    return scan_blocks(state, data, size, classify_portable, nul_mask_portable);
}

bool portable_runs_here() {
    return true;
}
