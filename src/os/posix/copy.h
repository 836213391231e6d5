#pragma once

#include "core/bytes.h"
#include "os/posix/source.h"

#include <cstdint>
#include <ctime>

#include <sys/types.h>

// The copy engine: bytes from memory or from another file into a file, in the kernel wherever
// the kernel can (a shared-block clone, copy_file_range, sendfile), by plain reads and writes
// only where it cannot.
namespace skyvane::os::posix {

// Not an errno value: the source changed while it was copied.
inline constexpr int sourceChanged = -1;

// The new content of a file: bytes in memory, or a regular file open for reading (see
// openSource) with its size and time of change at the open.
struct Content {
    const core::Bytes* bytes = nullptr;
    int fd = -1;
    std::int64_t size = 0;
    timespec modified{};

    static Content of(const core::Bytes& bytes)
    {
        return {&bytes, -1, static_cast<std::int64_t>(bytes.size()), {}};
    }
    static Content ofFile(const Source& source)
    {
        return {nullptr, source.fd.get(), source.size, source.modified};
    }
};

// Writes content at out's offset (the start of a new or reopened file) and sets length to the
// bytes written. A source that says it has no size (the files of /proc and /sys) is read to its
// end, as cp reads it. Returns 0, the errno value, or sourceChanged where the source ended
// early or changed while it was copied.
[[nodiscard]] int putContent(int out, const Content& content, std::int64_t& length);

// Copies size bytes from in's offset from on to out's offset at, in the kernel where it can.
// Returns 0, the errno value, or sourceChanged where in ended first.
[[nodiscard]] int copyRange(int in, off_t from, int out, off_t at, std::int64_t size);

} // namespace skyvane::os::posix
