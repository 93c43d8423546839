// Drops files' pages from the page cache, so that the next read brings them in from the disk
// as a user's first count of a file that was not just written does:
//   drop_pages FILE...
// Dirty pages are written back first, since the kernel keeps those; a page still cached
// afterwards is an error, so that a table never calls a cached file read back.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool fail(const char *file, const char *what, int error) {
    std::fprintf(stderr, "palabras-bench: %s: %s: %s\n", file, what, std::strerror(error));
    return false;
}

// The pages of the file still in the page cache, by mincore over a mapping of it.
bool count_cached(int fd, const char *file, std::size_t size, std::size_t &cached) {
    cached = 0;
    if (size == 0)
        return true;
    void *map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED)
        return fail(file, "mmap", errno);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    const bool ok = mincore(map, size, resident.data()) == 0 || fail(file, "mincore", errno);
    munmap(map, size);
    for (unsigned char bits : resident)
        cached += bits & 1;
    return ok;
}

bool drop(const char *file) {
    const int fd = open(file, O_RDONLY);
    if (fd < 0)
        return fail(file, "open", errno);
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 || fail(file, "fstat", errno);
    ok = ok && (fdatasync(fd) == 0 || fail(file, "fdatasync", errno));
    if (ok) {
        // posix_fadvise returns its error rather than setting errno.
        const int error = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ok = error == 0 || fail(file, "posix_fadvise", error);
    }
    std::size_t cached = 0;
    ok = ok && count_cached(fd, file, static_cast<std::size_t>(info.st_size), cached);
    if (ok && cached != 0) {
        std::fprintf(stderr, "palabras-bench: %s: %zu pages still cached after the drop\n", file,
                     cached);
        ok = false;
    }
    close(fd);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "palabras-bench: usage: drop_pages FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; i++)
        if (!drop(argv[i]))
            return 1;
    return 0;
}
