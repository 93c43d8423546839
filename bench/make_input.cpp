// Writes deterministic benchmark input to stdout: make_input KIND BYTES.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// splitmix64: fast enough to make a GiB in seconds, and the same bytes everywhere.
std::uint64_t rng_state = 2026;
std::uint64_t rng() {
    std::uint64_t z = (rng_state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

std::size_t pick(std::size_t lo, std::size_t hi) {
    return lo + rng() % (hi - lo + 1);
}

// Words of 1 to 12 letters, single spaces between them, trimmed to the length asked for.
void append_prose(std::string &out, std::size_t length) {
    static const char letters[] = "etaoinshrdlucmfwypvbgkjqxzETAOINSHR.,;";
    const std::size_t end = out.size() + length;
    while (out.size() < end) {
        std::size_t word = pick(1, 12);
        for (std::size_t i = 0; i < word && out.size() < end; i++)
            out += letters[rng() % (sizeof letters - 1)];
        if (out.size() < end)
            out += ' ';
    }
}

void append_piece(std::string &out, const char *kind) {
    if (std::strcmp(kind, "prose") == 0) {
        append_prose(out, pick(0, 120));
        out += '\n';
    } else if (std::strcmp(kind, "long-lines") == 0) {
        append_prose(out, pick(100, 2000));
        out += '\n';
    } else if (std::strcmp(kind, "blank-lines") == 0) {
        if (rng() % 10 == 0)
            append_prose(out, pick(1, 40));
        out += '\n';
    } else if (std::strcmp(kind, "random-bytes") == 0) {
        for (int i = 0; i < 4096; i++)
            out += static_cast<char>(rng() & 0xff);
    } else if (std::strcmp(kind, "one-line") == 0) {
        append_prose(out, 4096);
        out += ' ';
    } else if (std::strcmp(kind, "zeros") == 0) {
        out.append(4096, '\0');
    } else if (std::strcmp(kind, "disk-image") == 0) {
        // A page of 4 KiB: seven in ten all zero, as the unused blocks of a disk image,
        // the others short lines of text cut at the page's end.
        const std::size_t page_end = out.size() + 4096;
        if (rng() % 10 < 7) {
            out.append(4096, '\0');
        } else {
            while (out.size() < page_end) {
                append_prose(out, pick(0, 60));
                out += '\n';
            }
            out.resize(page_end);
        }
    } else {
        std::fprintf(stderr, "make_input: unknown kind %s\n", kind);
        std::exit(2);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(
            stderr,
            "usage: make_input prose|long-lines|blank-lines|random-bytes|one-line|zeros|disk-image "
            "BYTES\n");
        return 2;
    }
    const unsigned long long total = std::strtoull(argv[2], nullptr, 10);
    std::string piece;
    unsigned long long written = 0;
    while (written < total) {
        piece.clear();
        while (piece.size() < (1 << 20))
            append_piece(piece, argv[1]);
        std::size_t n =
            static_cast<std::size_t>(std::min<unsigned long long>(piece.size(), total - written));
        if (std::fwrite(piece.data(), 1, n, stdout) != n) {
            std::perror("make_input");
            return 1;
        }
        written += n;
    }
    return std::fclose(stdout) == 0 ? 0 : 1;
}
