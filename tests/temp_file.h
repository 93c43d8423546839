#pragma once
// Files for the tests: under $TMPDIR (/tmp where it is unset), or on tmpfs as a file in
// memory, which needs no mount point; sparse ones too, their holes never written.

#include "run_program.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

inline std::string temp_dir() {
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// Why no file on tmpfs can be had here; empty when one can.
inline std::string why_no_tmpfs() {
    const int fd = memfd_create("palabras_probe", MFD_CLOEXEC);
    if (fd < 0)
        return std::string("no file on tmpfs: memfd_create: ") + std::strerror(errno);
    close(fd);
    return {};
}

enum class Place { temp_dir, tmpfs };

inline const char *place_name(Place place) {
    return place == Place::temp_dir ? "$TMPDIR" : "tmpfs";
}

// The places a test runs on: $TMPDIR, and tmpfs where there is one.
inline std::vector<Place> places() {
    if (why_no_tmpfs().empty())
        return {Place::temp_dir, Place::tmpfs};
    return {Place::temp_dir};
}

// Bytes at an offset of a file; what lies between pieces is a hole.
struct Piece {
    off_t at;
    std::string bytes;
};

// A file open for reading and writing at offset 0, removed at the end: the pieces, in a
// file of size bytes. fd is -1 when the file would not open with the flags given.
struct TempFile {
    std::string path; // empty on tmpfs, where the file has no name
    int fd = -1;

    TempFile(Place place, const std::vector<Piece> &pieces, off_t size, int flags = 0) {
        int made = -1;
        if (place == Place::tmpfs) {
            made = memfd_create("palabras_input", MFD_CLOEXEC);
        } else {
            path = temp_dir() + "/palabras_input_XXXXXX";
            made = mkstemp(path.data());
        }
        bool written = made >= 0 && ftruncate(made, size) == 0;
        for (const Piece &p : pieces)
            written = written && pwrite(made, p.bytes.data(), p.bytes.size(), p.at) ==
                                     static_cast<ssize_t>(p.bytes.size());
        if (!written)
            throw std::runtime_error(std::string(place_name(place)) + " " + path + ": " +
                                     std::strerror(errno));
        if (place == Place::tmpfs) {
            fd = made;
        } else {
            close(made);
            fd = open(path.c_str(), O_RDWR | O_CLOEXEC | flags);
        }
    }
    TempFile(Place place, const std::string &bytes, int flags = 0)
        : TempFile(place, {{0, bytes}}, static_cast<off_t>(bytes.size()), flags) {}
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile() {
        if (fd >= 0)
            close(fd);
        if (!path.empty())
            unlink(path.c_str());
    }
};

// Ends a test that ran under $TMPDIR alone as skipped, and says why tmpfs was left out.
#define SKIP_IF_TMPFS_WAS_LEFT_OUT()                                                               \
    if (const std::string why = why_no_tmpfs(); !why.empty())                                      \
    GTEST_SKIP() << why << "; counted under $TMPDIR only"
