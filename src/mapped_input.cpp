// Input by mapping: a regular file is scanned where it lies in the page cache, window by
// window, which saves read()'s copy. Whatever the mapping cannot do for sure is left to
// read(), which gives the same total.
#include "input.h"

#include <linux/magic.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

namespace {

// File systems whose mapped pages are the file's bytes, as read() gives them. Anything
// else, above all procfs and sysfs (some sysfs files map device memory), is read.
// devtmpfs shares tmpfs's number, but its devices are not regular files.
constexpr unsigned long mapped_file_systems[] = {
    EXT4_SUPER_MAGIC, // ext2 and ext3 too
    XFS_SUPER_MAGIC,  BTRFS_SUPER_MAGIC, TMPFS_MAGIC,          OVERLAYFS_SUPER_MAGIC,
    F2FS_SUPER_MAGIC, SQUASHFS_MAGIC,    EROFS_SUPER_MAGIC_V1, RAMFS_MAGIC,
};

// Whether a window is being scanned, for the SIGBUS handler: an access past the end of a
// mapped file then means that the file shrank under the mapping; any other is not ours.
// The address is not compared with the window's: s390x reports only its page, and qemu's
// emulation of s390x garbles even that.
sigjmp_buf window_fault;
volatile sig_atomic_t scanning_window = 0;
struct sigaction previous_sigbus {};

void on_sigbus(int, siginfo_t *info, void *) {
    if (scanning_window && info->si_code == BUS_ADRERR)
        siglongjmp(window_fault, 1);
    // Not the window's: the faulting access runs again and meets what was there before.
    sigaction(SIGBUS, &previous_sigbus, nullptr);
}

// Scans one mapped window; false if the file shrank under it and the access faulted.
bool scan_window(WordTally &tally, const char *data, std::size_t size) {
    if (sigsetjmp(window_fault, 1) != 0) {
        scanning_window = 0;
        return false;
    }
    scanning_window = 1;
    tally.add(data, size);
    scanning_window = 0;
    return true;
}

// Scans the file by windows from offset at, up to size; returns the offset where the
// windows stopped, everything before it counted into tally.
off_t scan_windows(int fd, WordTally &tally, off_t at, off_t size, std::size_t window_size,
                   const WindowHook &before_scan) {
    const off_t page = sysconf(_SC_PAGESIZE);
    const off_t window = (static_cast<off_t>(window_size) + page - 1) / page * page;
    while (at < size) {
        const off_t map_start = at / page * page; // the offset need not be page-aligned
        const off_t map_end = map_start + window < size ? map_start + window : size;
        const std::size_t length = static_cast<std::size_t>(map_end - map_start);
        void *map = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, map_start);
        if (map == MAP_FAILED)
            return at;
        if (before_scan)
            before_scan(at);
        const WordTally before = tally;
        const char *data = static_cast<const char *>(map);
        bool whole =
            scan_window(tally, data + (at - map_start), static_cast<std::size_t>(map_end - at));
        munmap(map, length);
        // A truncated last page reads as zeros, not as a fault: the size tells.
        struct stat now {};
        whole = whole && fstat(fd, &now) == 0 && now.st_size >= map_end;
        if (!whole) {
            tally = before;
            return at;
        }
        at = map_end;
    }
    return at;
}

} // namespace

bool mapping_reads_file(int fd) {
    struct stat file {};
    struct statfs fs {};
    if (fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || fstatfs(fd, &fs) != 0)
        return false;
    for (unsigned long magic : mapped_file_systems)
        if (static_cast<unsigned long>(fs.f_type) == magic)
            return true;
    return false;
}

int count_by_mapping(int fd, WordTally &tally, std::size_t window_size,
                     const WindowHook &before_scan) {
    struct stat file {};
    const off_t start = lseek(fd, 0, SEEK_CUR);
    if (start < 0 || fstat(fd, &file) != 0)
        return count_by_reading(fd, tally);

    struct sigaction catch_sigbus {};
    catch_sigbus.sa_sigaction = on_sigbus;
    catch_sigbus.sa_flags = SA_SIGINFO;
    sigemptyset(&catch_sigbus.sa_mask);
    if (sigaction(SIGBUS, &catch_sigbus, &previous_sigbus) != 0)
        return count_by_reading(fd, tally);
    const off_t counted = scan_windows(fd, tally, start, file.st_size, window_size, before_scan);
    sigaction(SIGBUS, &previous_sigbus, nullptr);

    // On from there as a reading program goes: what the file grew by, or what the windows
    // gave up on, and the offset left at the end.
    if (counted != start && lseek(fd, counted, SEEK_SET) < 0)
        return errno;
    return count_by_reading(fd, tally);
}
