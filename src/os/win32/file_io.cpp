#include "os/win32/file_io.h"

#include <algorithm>
#include <atomic>

namespace skyvane::os::win32 {

namespace {

std::atomic<ChangeWatcher> watcher{nullptr};

// Small enough that a rewrite in place is several writes, which a crash can fall between.
constexpr std::size_t writePiece = 1 << 16;

} // namespace

void watchChanges(ChangeWatcher watch)
{
    watcher = watch;
}

void changing(Change change)
{
    if (const ChangeWatcher watch = watcher.load())
        watch(change);
}

bool writeAll(HANDLE handle, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min(size - done, writePiece));
        DWORD written = 0;
        changing(Change::Write);
        if (!WriteFile(handle, data + done, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

bool flush(HANDLE handle)
{
    changing(Change::Flush);
    return FlushFileBuffers(handle) != 0;
}

bool seek(HANDLE handle, std::int64_t offset)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0;
}

bool setSize(HANDLE handle, std::int64_t size)
{
    changing(Change::Resize);
    return seek(handle, size) && SetEndOfFile(handle);
}

} // namespace skyvane::os::win32
