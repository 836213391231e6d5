// Reads the log that block_log_fs wrote (block_log.h):
//   block_replay list LOG                   one line per record: INDEX KIND OFFSET LENGTH [LABEL]
//   block_replay apply LOG IMAGE FROM UNTIL writes records FROM <= INDEX < UNTIL (or "end")
//                                           onto IMAGE, as the loop device wrote them
// A crash state is the image at a step's start with a prefix of the step's records applied.
#define _GNU_SOURCE

#include "block_log.h"

#include <errno.h>
#include <fcntl.h>
#include <inttypes.h>
#include <linux/falloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <unistd.h>

static const char* kind_name(uint32_t type)
{
    switch (type) {
    case BLOCK_LOG_WRITE:
        return "write";
    case BLOCK_LOG_FALLOCATE:
        return "fallocate";
    case BLOCK_LOG_FSYNC:
        return "fsync";
    case BLOCK_LOG_FLUSH:
        return "flush";
    case BLOCK_LOG_TRUNCATE:
        return "truncate";
    case BLOCK_LOG_MARK:
        return "mark";
    }
    return NULL;
}

static int read_exactly(FILE* in, void* data, size_t size)
{
    return size == 0 || fread(data, 1, size, in) == size;
}

static int carries_data(uint32_t type)
{
    return type == BLOCK_LOG_WRITE || type == BLOCK_LOG_MARK;
}

// Where the file system the image holds would read zeros: the same call on the image, or zeros
// written where the image's own file system cannot punch or zero a range.
static int apply_fallocate(int image, const struct block_log_record* r)
{
    if (fallocate(image, (int)r->mode, (off_t)r->offset, (off_t)r->length) == 0)
        return 0;
    if (errno != EOPNOTSUPP || !(r->mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE)))
        return -1;
    static const char zeros[65536];
    for (uint64_t done = 0; done < r->length;) {
        size_t piece = r->length - done < sizeof zeros ? (size_t)(r->length - done) : sizeof zeros;
        if (pwrite(image, zeros, piece, (off_t)(r->offset + done)) != (ssize_t)piece)
            return -1;
        done += piece;
    }
    return 0;
}

int main(int argc, char* argv[])
{
    int listing = argc == 3 && strcmp(argv[1], "list") == 0;
    int applying = argc == 6 && strcmp(argv[1], "apply") == 0;
    if (!listing && !applying) {
        fprintf(stderr, "usage: block_replay list LOG\n"
                        "       block_replay apply LOG IMAGE FROM UNTIL|end\n");
        return 2;
    }
    FILE* in = fopen(argv[2], "rb");
    if (!in) {
        perror(argv[2]);
        return 2;
    }
    int image = -1;
    uint64_t from = 0, until = UINT64_MAX;
    if (applying) {
        image = open(argv[3], O_WRONLY | O_CLOEXEC);
        if (image < 0) {
            perror(argv[3]);
            return 2;
        }
        from = strtoull(argv[4], NULL, 10);
        if (strcmp(argv[5], "end") != 0)
            until = strtoull(argv[5], NULL, 10);
    }
    size_t capacity = 1 << 20;
    char* data = malloc(capacity);
    struct block_log_record r;
    uint64_t index = 0;
    for (; index < until && read_exactly(in, &r, sizeof r); ++index) {
        const char* kind = kind_name(r.type);
        if (!kind) {
            fprintf(stderr, "block_replay: record %" PRIu64 " of unknown kind %" PRIu32 "\n", index,
                    r.type);
            return 1;
        }
        int wanted = carries_data(r.type) && (listing ? r.type == BLOCK_LOG_MARK : index >= from);
        if (wanted && r.length > capacity) {
            capacity = (size_t)r.length;
            data = realloc(data, capacity);
        }
        if (!data) {
            fprintf(stderr, "block_replay: out of memory\n");
            return 1;
        }
        if (carries_data(r.type) && (wanted ? !read_exactly(in, data, (size_t)r.length)
                                            : fseeko(in, (off_t)r.length, SEEK_CUR) != 0)) {
            fprintf(stderr, "block_replay: record %" PRIu64 " is cut short\n", index);
            return 1;
        }
        if (listing) {
            printf("%" PRIu64 " %s %" PRIu64 " %" PRIu64, index, kind, r.offset, r.length);
            if (r.type == BLOCK_LOG_MARK) {
                const char* end = memchr(data, '\n', (size_t)r.length);
                printf(" %.*s", end ? (int)(end - data) : (int)r.length, data);
            }
            printf("\n");
            continue;
        }
        if (index < from)
            continue;
        int failed = 0;
        if (r.type == BLOCK_LOG_WRITE)
            failed = pwrite(image, data, (size_t)r.length, (off_t)r.offset) != (ssize_t)r.length;
        else if (r.type == BLOCK_LOG_FALLOCATE)
            failed = apply_fallocate(image, &r) != 0;
        else if (r.type == BLOCK_LOG_TRUNCATE)
            failed = ftruncate(image, (off_t)r.offset) != 0;
        if (failed) {
            fprintf(stderr, "block_replay: record %" PRIu64 " (%s): %s\n", index, kind,
                    strerror(errno));
            return 1;
        }
    }
    if (applying && until != UINT64_MAX && index < until) {
        fprintf(stderr, "block_replay: the log holds %" PRIu64 " records, not %" PRIu64 "\n", index,
                until);
        return 1;
    }
    if (applying && close(image) != 0) {
        perror(argv[3]);
        return 1;
    }
    free(data);
    return 0;
}
