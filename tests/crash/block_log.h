#pragma once

// The log that block_log_fs writes and block_replay reads: one record per operation that the
// loop device's backing file received, in the order it received them. A record is this header,
// followed by `length` bytes for a write (the data) and for a mark (its label).
#include <stdint.h>

enum block_log_type {
    BLOCK_LOG_WRITE = 1,
    BLOCK_LOG_FALLOCATE = 2, // mode in `mode`
    BLOCK_LOG_FSYNC = 3,     // `mode` 1 for a data-only sync
    BLOCK_LOG_FLUSH = 4,
    BLOCK_LOG_TRUNCATE = 5, // the new size in `offset`
    BLOCK_LOG_MARK = 6,
};

struct block_log_record {
    uint32_t type;
    uint32_t mode;
    uint64_t offset;
    uint64_t length;
};
