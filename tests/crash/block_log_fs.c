// A file system of two files that records what a loop device does to its backing file:
//   block_log_fs BACKING LOG MOUNTPOINT [FUSE OPTIONS]
// MOUNTPOINT/disk is BACKING, read and written straight through; every write, fallocate,
// truncate, fsync and flush it receives is appended to LOG (block_log.h) in the order received.
// A write to MOUNTPOINT/mark puts a mark with the written text into LOG, so that the harness can
// tell where a step began.
//
// Every open is direct I/O: without the page cache in between, the daemon sees the writes the
// moment the loop device issues them, and an fsync reaches it as the flush the file system on
// the loop device asked for, not as a writeback of pages in an order of the kernel's choosing.
// The daemon runs single-threaded so that the order in the log is the order of completion.
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include "block_log.h"

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static int backing = -1;
static int log_fd = -1;

static const char disk_path[] = "/disk";
static const char mark_path[] = "/mark";

// A record that cannot be logged makes the whole log worthless: the daemon stops at once rather
// than let a replay miss a write.
static void log_record(uint32_t type, uint32_t mode, uint64_t offset, const void* data,
                       uint64_t length)
{
    struct block_log_record record = {type, mode, offset, length};
    struct iovec parts[2] = {{&record, sizeof record}, {(void*)data, data ? length : 0}};
    size_t total = parts[0].iov_len + parts[1].iov_len;
    int count = data ? 2 : 1;
    struct iovec* next = parts;
    while (total > 0) {
        ssize_t done = writev(log_fd, next, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            perror("block_log_fs: log");
            _exit(3);
        }
        total -= (size_t)done;
        while (count > 0 && (size_t)done >= next->iov_len) {
            done -= (ssize_t)next->iov_len;
            ++next;
            --count;
        }
        if (count > 0) {
            next->iov_base = (char*)next->iov_base + done;
            next->iov_len -= (size_t)done;
        }
    }
}

static int is_disk(const char* path)
{
    return strcmp(path, disk_path) == 0;
}
static int is_mark(const char* path)
{
    return strcmp(path, mark_path) == 0;
}

static int fs_getattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0700;
        st->st_nlink = 2;
        return 0;
    }
    if (is_mark(path)) {
        st->st_mode = S_IFREG | 0200;
        st->st_nlink = 1;
        return 0;
    }
    if (!is_disk(path))
        return -ENOENT;
    struct stat real;
    if (fstat(backing, &real) != 0)
        return -errno;
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
    st->st_size = real.st_size;
    st->st_blocks = real.st_blocks;
    st->st_blksize = 4096;
    return 0;
}

static int fs_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info* fi, enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOENT;
    fill(buf, ".", NULL, 0, 0);
    fill(buf, "..", NULL, 0, 0);
    fill(buf, disk_path + 1, NULL, 0, 0);
    fill(buf, mark_path + 1, NULL, 0, 0);
    return 0;
}

static int fs_open(const char* path, struct fuse_file_info* fi)
{
    if (!is_disk(path) && !is_mark(path))
        return -ENOENT;
    fi->direct_io = 1;
    return 0;
}

static int fs_read(const char* path, char* buf, size_t size, off_t offset,
                   struct fuse_file_info* fi)
{
    (void)fi;
    if (!is_disk(path))
        return 0;
    ssize_t done = pread(backing, buf, size, offset);
    return done < 0 ? -errno : (int)done;
}

static int fs_write(const char* path, const char* buf, size_t size, off_t offset,
                    struct fuse_file_info* fi)
{
    (void)fi;
    if (is_mark(path)) {
        log_record(BLOCK_LOG_MARK, 0, 0, buf, size);
        return (int)size;
    }
    size_t written = 0;
    while (written < size) {
        ssize_t done = pwrite(backing, buf + written, size - written, offset + (off_t)written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            break;
        written += (size_t)done;
    }
    // What reached the backing file is what the log must hold, even for a short write.
    if (written > 0)
        log_record(BLOCK_LOG_WRITE, 0, (uint64_t)offset, buf, written);
    return written > 0 ? (int)written : -EIO;
}

static int fs_truncate(const char* path, off_t size, struct fuse_file_info* fi)
{
    (void)fi;
    if (is_mark(path))
        return 0;
    if (!is_disk(path))
        return -ENOENT;
    if (ftruncate(backing, size) != 0)
        return -errno;
    log_record(BLOCK_LOG_TRUNCATE, 0, (uint64_t)size, NULL, 0);
    return 0;
}

static int fs_fallocate(const char* path, int mode, off_t offset, off_t length,
                        struct fuse_file_info* fi)
{
    (void)fi;
    if (!is_disk(path))
        return -EOPNOTSUPP;
    if (fallocate(backing, mode, offset, length) != 0)
        return -errno;
    log_record(BLOCK_LOG_FALLOCATE, (uint32_t)mode, (uint64_t)offset, NULL, (uint64_t)length);
    return 0;
}

static int fs_fsync(const char* path, int datasync, struct fuse_file_info* fi)
{
    (void)fi;
    // The backing file itself need not reach the disk: the log is what gets replayed.
    if (is_disk(path))
        log_record(BLOCK_LOG_FSYNC, datasync ? 1 : 0, 0, NULL, 0);
    return 0;
}

static int fs_flush(const char* path, struct fuse_file_info* fi)
{
    (void)fi;
    if (is_disk(path))
        log_record(BLOCK_LOG_FLUSH, 0, 0, NULL, 0);
    return 0;
}

static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .readdir = fs_readdir,
    .open = fs_open,
    .read = fs_read,
    .write = fs_write,
    .truncate = fs_truncate,
    .fallocate = fs_fallocate,
    .fsync = fs_fsync,
    .flush = fs_flush,
};

int main(int argc, char* argv[])
{
    if (argc < 4) {
        fprintf(stderr, "usage: block_log_fs BACKING LOG MOUNTPOINT [FUSE OPTIONS]\n");
        return 2;
    }
    backing = open(argv[1], O_RDWR | O_CLOEXEC);
    if (backing < 0) {
        perror(argv[1]);
        return 2;
    }
    log_fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (log_fd < 0) {
        perror(argv[2]);
        return 2;
    }
    // A harness that is killed takes the daemon with it: FUSE unmounts on SIGTERM, and nothing
    // is left waiting on a file system that nobody serves.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // In the foreground, so that the harness has the daemon's own PID, and on one thread.
    char* fuse_argv[64];
    int fuse_argc = 0;
    fuse_argv[fuse_argc++] = argv[0];
    fuse_argv[fuse_argc++] = argv[3];
    fuse_argv[fuse_argc++] = "-f";
    fuse_argv[fuse_argc++] = "-s";
    for (int i = 4; i < argc && fuse_argc < 63; ++i)
        fuse_argv[fuse_argc++] = argv[i];
    fuse_argv[fuse_argc] = NULL;
    return fuse_main(fuse_argc, fuse_argv, &operations, NULL);
}
