#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// What the file layer's parts share: a handle that closes itself, plain writes, and the one
// place every call that changes a file passes first.
namespace skyvane::os::win32 {

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(other.handle_)
    {
        other.handle_ = INVALID_HANDLE_VALUE;
    }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            close();
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    ~Handle() { close(); }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    void close()
    {
        if (valid())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_;
};

inline constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The calls that change a file on the disk, as a crash between any two of them would find
// them.
enum class Change { Create, Write, Flush, Resize, Rename, Remove };

// Called with each change just before it is made. A test build sets it to end the process at
// the K-th change, and so walks every point at which a crash can stop a replacement; the
// program itself never sets it.
using ChangeWatcher = void (*)(Change);
void watchChanges(ChangeWatcher watcher);
void changing(Change change);

// Writes all of data at the handle's position, each piece one change; false with the system's
// code in GetLastError() where a write fails.
bool writeAll(HANDLE handle, const char* data, std::size_t size);
bool flush(HANDLE handle);
// Sets the end of the file and leaves the position there.
bool setSize(HANDLE handle, std::int64_t size);
bool seek(HANDLE handle, std::int64_t offset);

} // namespace skyvane::os::win32
