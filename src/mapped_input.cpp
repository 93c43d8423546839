// Input by mapping: a regular file is scanned where it lies in the page cache, window by
// window, which saves read()'s copy, and its holes are counted without being read. Whatever
// the mapping cannot do for sure is left to read(), which gives the same total.
#include "mapped_input.h"
#include "input_test_hooks.h"
#include "read_input.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Whether a window is being scanned, for the SIGBUS handler: an access past the end of a
// mapped file then means that the file shrank under the mapping; any other is not ours.
// The address is not compared with the window's: s390x reports only its page.
// The handler also reads previous_sigbus and sigbus_was_blocked, plain objects: both are
// written before sigaction installs it and not again while it is installed, and
// sigaction orders those writes before any delivery, so the handler sees them whole.
sigjmp_buf window_fault;
volatile sig_atomic_t scanning_window = 0;
struct sigaction previous_sigbus {};
// Whether the parent left SIGBUS blocked, and a process sent one while the windows had it
// unblocked: it is raised again once the mask is back, to wait there as it would have.
bool sigbus_was_blocked = false;
volatile sig_atomic_t sigbus_sent = 0;

void on_sigbus(int, siginfo_t *info, void *) {
    if (scanning_window && info->si_code == BUS_ADRERR)
        siglongjmp(window_fault, 1);
    if (info->si_code > 0) {
        // A fault not of a window: the access runs again and meets what was there before.
        sigaction(SIGBUS, &previous_sigbus, nullptr);
        return;
    }
    // Sent by a process: it does what it does to any program. Where the parent left it
    // blocked it waits, raised again once the mask is back; where ignored, nothing; else
    // the action before ours, raised again here and delivered as soon as this returns.
    if (sigbus_was_blocked) {
        sigbus_sent = 1;
        return;
    }
    if (!(previous_sigbus.sa_flags & SA_SIGINFO) && previous_sigbus.sa_handler == SIG_IGN)
        return;
    sigaction(SIGBUS, &previous_sigbus, nullptr);
    raise(SIGBUS);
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

// Scans the file by windows from offset at up to end, all of it data; returns the offset
// where the windows stopped, everything before it counted into tally.
off_t scan_windows(int fd, WordTally &tally, off_t at, off_t end, std::size_t window_size,
                   const WindowHook &before_scan) {
    const off_t page = sysconf(_SC_PAGESIZE);
    const off_t window = (static_cast<off_t>(window_size) + page - 1) / page * page;
    // A mapping is whole pages, and none may reach past the largest offset: the page that
    // holds it is read.
    const off_t last_page = largest_offset / page * page;
    const off_t mapped_end = end < last_page ? end : last_page;
    while (at < mapped_end) {
        const off_t map_start = at / page * page; // the offset need not be page-aligned
        // Differences only, which cannot overflow however close end lies to the largest offset.
        const off_t map_end = mapped_end - map_start > window ? map_start + window : mapped_end;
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
    return at < end ? count_range_by_reading(fd, tally, at, end) : at;
}

// Counts the file from offset at up to size: each hole, where the file system tells them,
// as the NULs it reads as, and the data between them by windows, so that no hole is read
// or mapped (a mapping would allocate it on tmpfs). Returns the offset where it stopped,
// everything before it counted. Moves the file's offset.
off_t scan_file(int fd, WordTally &tally, off_t at, off_t size, std::size_t window_size,
                const WindowHook &before_scan) {
    while (at < size) {
        off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            // No data from at on: a hole up to the end, unless the file shrank below at.
            struct stat now {};
            if (errno != ENXIO || fstat(fd, &now) != 0 || now.st_size <= at)
                return at;
            data = now.st_size;
        }
        const off_t hole_end = data < size ? data : size;
        tally.add_nul_run(static_cast<std::uint64_t>(hole_end - at));
        at = hole_end;
        if (at == size)
            break;
        const off_t hole = lseek(fd, at, SEEK_HOLE);
        if (hole < 0)
            return at;
        const off_t data_end = hole < size ? hole : size;
        const off_t stopped = data_end - at < least_mapped_data && data_end < size
                                  ? count_range_by_reading(fd, tally, at, data_end)
                                  : scan_windows(fd, tally, at, data_end, window_size, before_scan);
        if (stopped != data_end)
            return stopped;
        at = data_end;
    }
    return at;
}

} // namespace

int count_mapped_file(int fd, WordTally &tally, off_t size, std::size_t window_size,
                      const WindowHook &before_scan) {
    // A descriptor that cannot read is read, which says so before any hole is counted.
    const off_t start = lseek(fd, 0, SEEK_CUR);
    const int flags = fcntl(fd, F_GETFL);
    if (start < 0 || flags < 0 || (flags & O_ACCMODE) == O_WRONLY)
        return count_by_reading(fd, tally);

    // The faults of a window must reach the handler: a blocked SIGBUS would take the default
    // action on a fault instead, so it is unblocked for the windows, and the mask put back.
    struct sigaction catch_sigbus {};
    catch_sigbus.sa_sigaction = on_sigbus;
    catch_sigbus.sa_flags = SA_SIGINFO;
    sigemptyset(&catch_sigbus.sa_mask);
    sigset_t sigbus, mask;
    sigemptyset(&sigbus);
    sigaddset(&sigbus, SIGBUS);
    if (sigprocmask(SIG_BLOCK, nullptr, &mask) != 0)
        return count_by_reading(fd, tally);
    sigbus_was_blocked = sigismember(&mask, SIGBUS) == 1;
    sigbus_sent = 0;
    if (sigaction(SIGBUS, &catch_sigbus, &previous_sigbus) != 0)
        return count_by_reading(fd, tally);
    if (sigprocmask(SIG_UNBLOCK, &sigbus, nullptr) != 0) {
        sigaction(SIGBUS, &previous_sigbus, nullptr);
        return count_by_reading(fd, tally);
    }
    const off_t counted = scan_file(fd, tally, start, size, window_size, before_scan);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    sigaction(SIGBUS, &previous_sigbus, nullptr);
    if (sigbus_sent)
        raise(SIGBUS);

    // On from there as a reading program goes: what the file grew by, or what the windows
    // gave up on, and the offset left at the end. By pread, which can be kept from asking
    // past the largest offset, where read() would be refused.
    return count_rest_by_reading(fd, tally, counted);
}

int count_by_mapping(int fd, WordTally &tally, std::size_t window_size,
                     const WindowHook &before_scan) {
    struct stat file {};
    if (fstat(fd, &file) != 0)
        return count_by_reading(fd, tally);
    return count_mapped_file(fd, tally, file.st_size, window_size, before_scan);
}
