// The choice of how to read the input, made from one fstat.
#include "input.h"
#include "input_test_hooks.h"
#include "mapped_input.h"
#include "read_input.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// File systems whose mapped pages are the file's bytes, as read() gives them. Anything
// else, above all procfs and sysfs (some sysfs files map device memory), is read.
// devtmpfs shares tmpfs's number, but its devices are not regular files.
constexpr unsigned long mapped_file_systems[] = {
    EXT4_SUPER_MAGIC, // ext2 and ext3 too
    XFS_SUPER_MAGIC,  BTRFS_SUPER_MAGIC, TMPFS_MAGIC,          OVERLAYFS_SUPER_MAGIC,
    F2FS_SUPER_MAGIC, SQUASHFS_MAGIC,    EROFS_SUPER_MAGIC_V1, RAMFS_MAGIC,
};

bool mapping_reads(int fd, const struct stat &file) {
    struct statfs fs {};
    if (!S_ISREG(file.st_mode) || fstatfs(fd, &fs) != 0)
        return false;
    for (unsigned long magic : mapped_file_systems)
        if (static_cast<unsigned long>(fs.f_type) == magic)
            return true;
    return false;
}

// A pipe of the size the system grants any process, so that the writer runs further ahead
// of the scan and both wait on each other less. A refusal changes nothing but that. Only
// ever widened: a writer that made it wider had its reasons.
void widen_pipe(int fd) {
    constexpr int wide = 1 << 20;
    const int now = fcntl(fd, F_GETPIPE_SZ);
    if (now >= 0 && now < wide)
        fcntl(fd, F_SETPIPE_SZ, wide);
}

} // namespace

int count_input(int fd, WordTally &tally) {
    struct stat file {};
    // Where fstat fails, read() meets the same fault and reports it.
    if (fstat(fd, &file) != 0)
        return count_by_reading(fd, tally);
    // A script that counts many small files pays a mapping's cost at each one.
    if (file.st_size >= least_mapped_file && mapping_reads(fd, file))
        return count_mapped_file(fd, tally, file.st_size, map_window_size);
    if (S_ISFIFO(file.st_mode))
        widen_pipe(fd);
    return count_by_reading(fd, tally);
}

bool mapping_reads_file(int fd) {
    struct stat file {};
    return fstat(fd, &file) == 0 && mapping_reads(fd, file);
}
