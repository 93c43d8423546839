// The AVX-512 kernel for text by lanes: eight blocks of 64 bytes at once, one in each 64-bit
// lane of a register, so that the step the block loop takes once a block is taken once for
// eight. Each block's place in its chunk comes from the last line start before it, a maximum
// over the lanes below it, and only that place and whether the last byte was a space carry
// from one group of eight blocks to the next. Groups that hold NULs, as binary bytes do, take
// a step of their own with the NUL mask. A group of NULs alone and the bytes short of a whole
// group go to the avx512 kernel's block loop, which it needs, and which the build builds
// beside it.
#include "chunk_size.h"
#include "target_region.h"
#include "word_scan.h"
#include "x86_features.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

extern const ScanKernel avx512_kernel;

namespace {

bool avx512lanes_runs_here() {
    const X86Features &f = x86_features();
    return avx512_kernel.runs_here() && f.avx512cd && f.avx512dq && f.avx512vpopcntdq;
}

} // namespace

// Everything from here on is compiled for AVX-512 with the leading-zero and bit-count
// instructions on lanes; it runs only after the processor and the operating system said yes.
PALABRAS_TARGET_REGION_BEGIN(
    "avx512f,avx512bw,avx512cd,avx512dq,avx512vpopcntdq,bmi,bmi2,lzcnt,popcnt")

// g++ 12's AVX-512 headers pass a deliberately undefined register to the builtins of most
// lane operations, and once inlined it warns about that register.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

constexpr std::size_t group_bytes = 512;
// Groups that hold NULs are counted by the binary groups, which give them back to the text
// groups after clean_groups_back in a row without one.
constexpr unsigned clean_groups_back = 8;
// What the block loop takes at a group of NULs alone, which it counts without a scan: long
// enough for a run of them, short enough that text after it soon comes back. Twice as much
// each time the lanes take less than text_bytes in between, as in a disk image, where each
// hand-off starts the block loop over on its stretches.
constexpr std::size_t handed_off_bytes = 64 << 10;
constexpr std::size_t text_bytes = 4096;
// The lanes run ahead of what the processor fetches on its own.
constexpr std::size_t fetch_ahead_bytes = 2048;

// A block opens at most two chunks by length alone, and one after a line start in it.
static_assert(max_chunk_bytes >= 32 && max_chunk_bytes < 64,
              "the lanes find chunk starts for chunks of 32 to 63 bytes only");

// x mod max_chunk_bytes by a multiplication, for the x the lanes reduce: below two groups.
constexpr std::uint64_t reciprocal = (std::uint64_t{1} << 16) / max_chunk_bytes + 1;
constexpr bool reduces_exactly() {
    for (std::uint64_t x = 0; x < 2 * group_bytes; x++)
        if (((x * reciprocal) >> 16) != x / max_chunk_bytes)
            return false;
    return true;
}
static_assert(reduces_exactly(), "the reciprocal reduces every value the lanes take");

// The values the groups take from registers: made once, and held there by an empty asm,
// without which g++ makes most of them again in every group.
struct Constants {
    __m512i one = _mm512_set1_epi64(1);
    __m512i after_chunk = _mm512_set1_epi64(std::int64_t{1} << max_chunk_bytes);
    __m512i reciprocal_lanes = _mm512_set1_epi64(reciprocal);
    __m512i chunk = _mm512_set1_epi64(max_chunk_bytes);
    __m512i highest_bit = _mm512_set1_epi64(63);
    __m512i group = _mm512_set1_epi64(group_bytes);
    __m512i lane_7 = _mm512_set1_epi64(7);
    // One past lane j's last byte, in the group.
    __m512i lane_end = _mm512_set_epi64(512, 448, 384, 320, 256, 192, 128, 64);
    // A multiple of max_chunk_bytes at least the farthest a lane lies from its chunk's
    // opening, less the lane's first byte: the distance to the lane's next chunk start by
    // length is this plus the opening, reduced.
    __m512i to_next_start = _mm512_set_epi64(above - 448, above - 384, above - 320, above - 256,
                                             above - 192, above - 128, above - 64, above);
    // Line starts in a lane's bytes 1 to 63 - max_chunk_bytes, whose chunk runs its full
    // length inside the lane.
    __m512i early_lines = _mm512_set1_epi64((std::int64_t{1} << (64 - max_chunk_bytes)) - 1);
    // Below any chunk's opening: a lane without a newline.
    __m512i no_line = _mm512_set1_epi64(-64);
    __m512i space = _mm512_set1_epi8(' ');
    __m512i newline = _mm512_set1_epi8('\n');

    static constexpr long long above = (group_bytes / max_chunk_bytes + 1) * max_chunk_bytes;

    // A 32-bit build has eight vector registers, too few to hold them there.
    Constants() {
#if defined(__x86_64__)
        asm(""
            : "+v"(one), "+v"(after_chunk), "+v"(reciprocal_lanes), "+v"(chunk), "+v"(highest_bit),
              "+v"(group), "+v"(lane_7), "+v"(lane_end), "+v"(to_next_start), "+v"(early_lines),
              "+v"(no_line), "+v"(space), "+v"(newline));
#endif
    }
};

inline __m512i reduced(__m512i x, const Constants &c) {
    const __m512i quotient = _mm512_srli_epi64(_mm512_mul_epu32(x, c.reciprocal_lanes), 16);
    return _mm512_sub_epi64(x, _mm512_mul_epu32(quotient, c.chunk));
}

// Lane j takes lane j - by, and the lowest lanes take fill's highest.
template <int by> inline __m512i lanes_up(__m512i x, __m512i fill) {
    return _mm512_alignr_epi64(x, fill, 8 - by);
}

inline __m512i through_lowest(__m512i x, const Constants &c) {
    return _mm512_xor_si512(x, _mm512_sub_epi64(x, c.one));
}

inline __m512i lane_7_everywhere(__m512i x, const Constants &c) {
    return _mm512_permutexvar_epi64(c.lane_7, x);
}

// What carries from group to group: in every lane, the bytes of the open chunk, negated,
// which is where the chunk opened relative to the group's first byte; in lane 7, the last
// byte's space bit.
struct Lanes {
    __m512i chunk_origin;
    __m512i after_space;
};

// The block loaded once and held in a register: folded into every compare, the load would
// read the bytes again for each mask.
inline __m512i load(const unsigned char *block) {
    __m512i v = _mm512_loadu_si512(block);
    asm("" : "+v"(v));
    return v;
}

inline __m512i lane_masks(const __m512i (&v)[8], __m512i match) {
    return _mm512_set_epi64(static_cast<long long>(_mm512_cmpeq_epi8_mask(v[7], match)),
                            static_cast<long long>(_mm512_cmpeq_epi8_mask(v[6], match)),
                            static_cast<long long>(_mm512_cmpeq_epi8_mask(v[5], match)),
                            static_cast<long long>(_mm512_cmpeq_epi8_mask(v[4], match)),
                            static_cast<long long>(_mm512_cmpeq_epi8_mask(v[3], match)),
                            static_cast<long long>(_mm512_cmpeq_epi8_mask(v[2], match)),
                            static_cast<long long>(_mm512_cmpeq_epi8_mask(v[1], match)),
                            static_cast<long long>(_mm512_cmpeq_epi8_mask(v[0], match)));
}

// A group's eight blocks, loaded once each and held in registers.
struct Group {
    __m512i v[8];
};

inline Group load_group(const unsigned char *at) {
    Group g;
    for (int j = 0; j < 8; j++)
        g.v[j] = load(at + 64 * j);
    return g;
}

// Asks for the bytes fetch_ahead_bytes past the group at at. A prefetch past the piece does
// not fault, and no pointer past it is formed.
inline void fetch_ahead(const unsigned char *at) {
    const auto ahead = reinterpret_cast<std::uintptr_t>(at) + fetch_ahead_bytes;
    for (int j = 0; j < 8; j++)
        __builtin_prefetch(reinterpret_cast<const void *>(ahead + 64 * j));
}

// What a group's step gives: each lane's chunk starts and the bytes that follow a space,
// with the space mask, from which its word starts come.
struct GroupStarts {
    __m512i starts;
    __m512i after_space;
    __m512i space;
};

// The chunk starts and what follows a space, in each lane, and lanes moved past the group.
[[gnu::always_inline]] inline GroupStarts group_starts(const Group &g, Lanes &lanes,
                                                       const Constants &c) {
    const __m512i space = lane_masks(g.v, c.space);
    const __m512i newline = lane_masks(g.v, c.newline);

    // Where each lane's last line opened in the group, and where the chunk open at
    // each lane's first byte opened: the latest of the line starts below it, or the
    // one carried in.
    __m512i last_line = _mm512_sub_epi64(c.lane_end, _mm512_lzcnt_epi64(newline));
    last_line =
        _mm512_mask_mov_epi64(last_line, _mm512_testn_epi64_mask(newline, newline), c.no_line);
    // The group's own line starts first, and the carried opening last, so that the
    // chain from group to group is one maximum and a reduction.
    __m512i lines_below = lanes_up<1>(last_line, c.no_line);
    lines_below = _mm512_max_epi64(lines_below, lanes_up<1>(lines_below, c.no_line));
    lines_below = _mm512_max_epi64(lines_below, lanes_up<2>(lines_below, c.no_line));
    lines_below = _mm512_max_epi64(lines_below, lanes_up<4>(lines_below, c.no_line));
    const __m512i last_in_group = lane_7_everywhere(_mm512_max_epi64(lines_below, last_line), c);
    const __m512i origin = _mm512_max_epi64(lines_below, lanes.chunk_origin);
    const __m512i group_origin = _mm512_max_epi64(last_in_group, lanes.chunk_origin);

    // The chunk starts, as the block loop finds them: every max_chunk_bytes from the
    // chunk open at the lane's first byte up to the lane's first line start; each line
    // start; and max_chunk_bytes after the last line start early in the lane, unless a
    // later one comes first. Shifts of 64 and more give nothing.
    const __m512i next_start = reduced(_mm512_add_epi64(origin, c.to_next_start), c);
    const __m512i by_length = _mm512_or_si512(_mm512_sllv_epi64(c.one, next_start),
                                              _mm512_sllv_epi64(c.after_chunk, next_start));
    const __m512i line_starts = _mm512_slli_epi64(newline, 1);
    const __m512i early = _mm512_and_si512(line_starts, c.early_lines);
    const __m512i late = _mm512_andnot_si512(c.early_lines, line_starts);
    // The chunk start after the last early line start, none when there is none: its
    // shift is then -1.
    const __m512i after_early = _mm512_sllv_epi64(
        c.after_chunk, _mm512_sub_epi64(c.highest_bit, _mm512_lzcnt_epi64(early)));
    __m512i starts =
        _mm512_or_si512(line_starts, _mm512_and_si512(by_length, through_lowest(line_starts, c)));
    starts = _mm512_or_si512(starts, _mm512_and_si512(after_early, through_lowest(late, c)));

    const __m512i space_out = _mm512_srli_epi64(space, 63);
    const __m512i after_space =
        _mm512_or_si512(_mm512_slli_epi64(space, 1), lanes_up<1>(space_out, lanes.after_space));

    lanes.chunk_origin = _mm512_sub_epi64(_mm512_setzero_si512(),
                                          reduced(_mm512_sub_epi64(c.group, group_origin), c));
    lanes.after_space = space_out;
    return {starts, after_space, space};
}

inline Lanes lanes_from(const ScanState &cursor) {
    return {_mm512_set1_epi64(-static_cast<long long>(cursor.chunk_bytes)),
            _mm512_set1_epi64(static_cast<long long>(cursor.after_space))};
}

// Lanes back into the cursor. Both fit in the low 32 bits, which a 32-bit build can move out.
inline void lanes_into(ScanState &cursor, const Lanes &lanes, const Constants &c) {
    cursor.chunk_bytes =
        static_cast<std::uint64_t>(-_mm_cvtsi128_si32(_mm512_castsi512_si128(lanes.chunk_origin)));
    cursor.after_space = static_cast<std::uint64_t>(
        _mm_cvtsi128_si32(_mm512_castsi512_si128(lane_7_everywhere(lanes.after_space, c))));
}

// Counts the groups from block on while they hold no NUL and a whole group is left, with the
// cursor not past a NUL; moves block past them.
inline std::uint64_t count_groups(ScanState &cursor, const unsigned char *&block,
                                  const unsigned char *end) {
    const Constants c;
    const unsigned char *at = block;
    Lanes lanes = lanes_from(cursor);
    __m512i counts = _mm512_setzero_si512();
    for (; end - at >= static_cast<std::ptrdiff_t>(group_bytes); at += group_bytes) {
        const Group g = load_group(at);
        const __m512i smallest = _mm512_min_epu8(
            _mm512_min_epu8(_mm512_min_epu8(g.v[0], g.v[1]), _mm512_min_epu8(g.v[2], g.v[3])),
            _mm512_min_epu8(_mm512_min_epu8(g.v[4], g.v[5]), _mm512_min_epu8(g.v[6], g.v[7])));
        if (_mm512_test_epi8_mask(smallest, smallest) != ~std::uint64_t{0})
            break;
        fetch_ahead(at);
        const GroupStarts s = group_starts(g, lanes, c);
        // (starts | after_space) & ~space
        const __m512i word_starts =
            _mm512_ternarylogic_epi64(s.starts, s.after_space, s.space, 0x54);
        counts = _mm512_add_epi64(counts, _mm512_popcnt_epi64(word_starts));
    }
    lanes_into(cursor, lanes, c);
    block = at;
    return static_cast<std::uint64_t>(_mm512_reduce_add_epi64(counts));
}

// Counts the groups from block on that hold NULs, as binary bytes do, while a whole group is
// left, up to a group of NULs alone, which the block loop counts without a scan, or
// clean_groups_back in a row free of NULs, which the text groups count faster; moves block
// past them. The cursor may come in past a NUL.
//
// Each lane as the block step goes through a NUL, with one change: the step seeds byte 0
// when the chunk came in past its NUL, and the addition clears from there to the lane's
// first chunk start; here the lanes clear that prefix straight from the lane below. A lane
// holds a chunk start in every 64 bytes, as a chunk is shorter, so whether its last byte is
// past a NUL comes from its own bytes, and nothing chains from lane to lane.
inline std::uint64_t count_binary_groups(ScanState &cursor, const unsigned char *&block,
                                         const unsigned char *end, bool &back_to_text) {
    const Constants c;
    const __m512i all = _mm512_set1_epi64(-1);
    const unsigned char *at = block;
    Lanes lanes = lanes_from(cursor);
    // Lane 7: whether the group's last byte was past a NUL.
    __m512i past_nul = _mm512_set1_epi64(static_cast<long long>(cursor.past_nul));
    __m512i counts = _mm512_setzero_si512();
    unsigned clean = 0;
    for (; end - at >= static_cast<std::ptrdiff_t>(group_bytes) && clean < clean_groups_back;
         at += group_bytes) {
        const Group g = load_group(at);
        const __m512i nul = lane_masks(g.v, _mm512_setzero_si512());
        if (_mm512_cmpeq_epi64_mask(nul, all) == 0xff)
            break;
        fetch_ahead(at);
        const GroupStarts s = group_starts(g, lanes, c);
        clean = _mm512_test_epi64_mask(nul, nul) == 0 ? clean + 1 : 0;

        // The bytes from each NUL, and the byte after a NUL at a chunk start, to the next
        // chunk start, as in the block step.
        const __m512i inside = _mm512_ternarylogic_epi64(s.starts, s.starts, s.starts, 0x0f);
        // (nul | nul << 1) & inside
        const __m512i seeds =
            _mm512_ternarylogic_epi64(nul, _mm512_slli_epi64(nul, 1), inside, 0xa8);
        // (inside & ~(inside + seeds)) | seeds
        const __m512i past_own =
            _mm512_ternarylogic_epi64(inside, _mm512_add_epi64(inside, seeds), seeds, 0xba);
        // The bytes below a lane's first chunk start, cleared where the lane below ended
        // past a NUL.
        const __m512i before_first =
            _mm512_andnot_si512(s.starts, _mm512_sub_epi64(s.starts, c.one));
        const __m512i past_out = _mm512_srli_epi64(_mm512_or_si512(past_own, nul), 63);
        const __m512i past_in = lanes_up<1>(past_out, past_nul);
        past_nul = past_out;
        const __m512i past = _mm512_mask_or_epi64(
            past_own, _mm512_test_epi64_mask(past_in, past_in), past_own, before_first);
        // (starts | after_space) & ~space & ~past
        const __m512i candidates =
            _mm512_ternarylogic_epi64(s.starts, s.after_space, s.space, 0x54);
        const __m512i word_starts = _mm512_andnot_si512(past, candidates);
        counts = _mm512_add_epi64(counts, _mm512_popcnt_epi64(word_starts));
    }
    back_to_text = clean == clean_groups_back;
    lanes_into(cursor, lanes, c);
    cursor.past_nul = static_cast<std::uint64_t>(
        _mm_cvtsi128_si32(_mm512_castsi512_si128(lane_7_everywhere(past_nul, c))));
    block = at;
    return static_cast<std::uint64_t>(_mm512_reduce_add_epi64(counts));
}

std::uint64_t count_word_starts(ScanState &state, const char *data, std::size_t size) {
    ScanState cursor = state;
    const auto *at = reinterpret_cast<const unsigned char *>(data);
    const auto *end = at + size;
    std::uint64_t words = 0;
    std::size_t stretch = handed_off_bytes;
    for (;;) {
        const auto *lanes_from = at;
        if (cursor.past_nul == 0)
            words += count_groups(cursor, at, end);
        bool back_to_text = false;
        words += count_binary_groups(cursor, at, end, back_to_text);
        if (back_to_text)
            continue;
        if (at - lanes_from >= static_cast<std::ptrdiff_t>(text_bytes))
            stretch = handed_off_bytes;
        const std::size_t left = static_cast<std::size_t>(end - at);
        const std::size_t handed_off = left < stretch ? left : stretch;
        words +=
            avx512_kernel.count_word_starts(cursor, reinterpret_cast<const char *>(at), handed_off);
        at += handed_off;
        if (at == end)
            break;
        stretch *= 2;
    }
    state = cursor;
    return words;
}

} // namespace

extern const ScanKernel avx512lanes_kernel = {"avx512lanes", count_word_starts,
                                              avx512lanes_runs_here};

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

PALABRAS_TARGET_REGION_END()
