#include "os/win32/files.h"

#include "os/win32/text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <windows.h>

namespace skyvane::os::win32 {

namespace {

using core::Bytes;
using core::FileError;
using core::Kind;
using core::Problem;

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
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

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileError systemError(const Bytes& path, DWORD code)
{
    return {Problem::System, path, static_cast<int>(code), systemMessage(code), Kind::Other};
}

FileError lastError(const Bytes& path)
{
    return systemError(path, GetLastError());
}

FileError notRegular(const Bytes& path, Kind kind)
{
    return {Problem::NotRegular, path, 0, {}, kind};
}

// The folder part of a path, as the user wrote it ("" for a bare name).
Bytes folderOf(const Bytes& path)
{
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == Bytes::npos)
        return {};
    return path.substr(0, slash == 0 ? 1 : slash);
}

// What an open handle names: a file on a disk, or a device or a pipe.
Kind kindOf(HANDLE handle)
{
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
        return Kind::Regular;
    case FILE_TYPE_CHAR:
        return Kind::CharDevice;
    case FILE_TYPE_PIPE:
        return Kind::Fifo;
    default:
        return Kind::Other;
    }
}

// The attributes of an existing path, or why there are none: MissingFolder where the path's
// folder does not exist.
core::FileResult<DWORD> attributesOf(const Bytes& path, const std::wstring& name)
{
    if (path.find('\0') != Bytes::npos)
        return core::fail(FileError{Problem::NulInPath, path, 0, {}, Kind::Other});
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes;
    const DWORD code = GetLastError();
    if (code == ERROR_PATH_NOT_FOUND)
        return core::fail(FileError{Problem::MissingFolder, folderOf(path), static_cast<int>(code),
                                    systemMessage(code), Kind::Other});
    return core::fail(systemError(path, code));
}

bool writeAll(HANDLE handle, const Bytes& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1 << 24));
        DWORD written = 0;
        if (!WriteFile(handle, content.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool setSize(HANDLE handle, std::size_t size)
{
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle);
}

// A name beside target that no other copy of the program picks at the same moment.
std::wstring besideName(const std::wstring& target)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
    return folder + L"~skyvane-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L".tmp";
}

// Writes content to a new file beside target; the caller moves it into place or deletes it.
core::FileResult<std::wstring> writeBeside(const Bytes& target, const std::wstring& name,
                                           const Bytes& content)
{
    const std::wstring temporary = besideName(name);
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return core::fail(lastError(target));
    // Room first, so a full disk fails before a byte is written.
    if (!setSize(file.get(), content.size()) || !setSize(file.get(), 0) ||
        !writeAll(file.get(), content) || !FlushFileBuffers(file.get())) {
        const FileError error = lastError(target);
        file.close();
        DeleteFileW(temporary.c_str());
        return core::fail(error);
    }
    return temporary;
}

core::FileStatus rewriteInPlace(const Bytes& target, const std::wstring& name, const Bytes& content)
{
    Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return core::fail(lastError(target));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return core::fail(lastError(target));
    // Room is taken before the old bytes are touched: a full disk leaves the old file whole.
    if (content.size() > static_cast<std::size_t>(size.QuadPart) &&
        !setSize(file.get(), content.size())) {
        const FileError error = lastError(target);
        setSize(file.get(), static_cast<std::size_t>(size.QuadPart));
        return core::fail(error);
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) ||
        !writeAll(file.get(), content) || !setSize(file.get(), content.size()) ||
        !FlushFileBuffers(file.get()))
        return core::fail(lastError(target));
    return {};
}

core::FileResult<Way> createNew(const Bytes& target, const std::wstring& name, const Bytes& content)
{
    core::FileResult<std::wstring> temporary = writeBeside(target, name, content);
    if (!temporary)
        return core::fail(temporary.error());
    // Without MOVEFILE_REPLACE_EXISTING: a file that appeared meanwhile is not overwritten here.
    if (!MoveFileExW(temporary.value().c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const FileError error = lastError(target);
        DeleteFileW(temporary.value().c_str());
        return core::fail(error);
    }
    return Way::New;
}

// Whether target must be rewritten in place: it has a second name, or someone holds it open
// without letting it be deleted (the browser reading it), so a swap would fail or split it.
core::FileResult<bool> needsInPlace(const Bytes& target, const std::wstring& name)
{
    Handle probe(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe.valid())
        return core::fail(lastError(target));
    if (const Kind kind = kindOf(probe.get()); kind != Kind::Regular)
        return core::fail(notRegular(target, kind));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(probe.get(), &info))
        return core::fail(lastError(target));
    if (info.nNumberOfLinks > 1)
        return true;
    Handle deletable(
        CreateFileW(name.c_str(), DELETE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    return !deletable.valid();
}

} // namespace

core::FileStatus createIfMissing(const Bytes& path)
{
    const std::wstring name = widen(path);
    core::FileResult<DWORD> attributes = attributesOf(path, name);
    if (attributes) {
        if (attributes.value() & FILE_ATTRIBUTE_DIRECTORY)
            return core::fail(notRegular(path, Kind::Folder));
        return {};
    }
    if (attributes.error().problem != Problem::System ||
        attributes.error().code != ERROR_FILE_NOT_FOUND)
        return core::fail(attributes.error());
    Handle file(CreateFileW(name.c_str(), GENERIC_WRITE, shareAll, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS)
        return core::fail(lastError(path));
    return {};
}

core::FileResult<Bytes> readFile(const Bytes& path)
{
    const std::wstring name = widen(path);
    core::FileResult<DWORD> attributes = attributesOf(path, name);
    if (!attributes)
        return core::fail(attributes.error());
    if (attributes.value() & FILE_ATTRIBUTE_DIRECTORY)
        return core::fail(notRegular(path, Kind::Folder));
    Handle file(CreateFileW(name.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
        return core::fail(lastError(path));
    if (const Kind kind = kindOf(file.get()); kind != Kind::Regular)
        return core::fail(notRegular(path, kind));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return core::fail(lastError(path));
    // The size is what the file says of itself (a sparse file of a terabyte says so truly): no
    // room is taken for more than a read may hold, nor for more than the file turns out to
    // have.
    const auto tooLarge = [&](std::int64_t bytes) {
        FileError error{Problem::TooLarge, path, 0, {}, Kind::Other};
        error.size = bytes;
        return core::fail(error);
    };
    if (size.QuadPart > core::largestRead)
        return tooLarge(size.QuadPart);
    Bytes content;
    try {
        content.reserve(static_cast<std::size_t>(size.QuadPart));
        std::vector<char> chunk(1 << 16);
        for (;;) {
            DWORD got = 0;
            if (!ReadFile(file.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got,
                          nullptr))
                return core::fail(lastError(path));
            if (got == 0)
                return content;
            // It grew while it was read.
            if (static_cast<std::int64_t>(content.size()) + got > core::largestRead)
                return tooLarge(static_cast<std::int64_t>(content.size()) + got);
            content.append(chunk.data(), got);
        }
    } catch (const std::bad_alloc&) {
        // Less memory than the file needs (a 32-bit address space, say): the same answer, as a
        // value.
        return tooLarge(
            std::max<std::int64_t>(size.QuadPart, static_cast<std::int64_t>(content.size())));
    }
}

core::FileResult<Way> replaceFile(const Bytes& target, const Bytes& content)
{
    const std::wstring name = widen(target);
    core::FileResult<DWORD> attributes = attributesOf(target, name);
    if (!attributes) {
        const FileError& error = attributes.error();
        if (error.problem == Problem::System && error.code == ERROR_FILE_NOT_FOUND)
            return createNew(target, name, content);
        return core::fail(error);
    }
    if (attributes.value() & FILE_ATTRIBUTE_DIRECTORY)
        return core::fail(notRegular(target, Kind::Folder));
    // Windows refuses to write a read-only file; Wine would overwrite it, so the program asks.
    if (attributes.value() & FILE_ATTRIBUTE_READONLY)
        return core::fail(systemError(target, ERROR_ACCESS_DENIED));

    core::FileResult<bool> inPlace = needsInPlace(target, name);
    if (!inPlace)
        return core::fail(inPlace.error());
    if (!inPlace.value()) {
        core::FileResult<std::wstring> temporary = writeBeside(target, name, content);
        if (!temporary)
            return core::fail(temporary.error());
        // With a backup name, a ReplaceFileW that fails half-way leaves the old file whole:
        // without one, a replacement that cannot be moved in (1176) has already deleted it.
        const std::wstring backup = besideName(name);
        const BOOL swapped = ReplaceFileW(
            name.c_str(), temporary.value().c_str(), backup.c_str(),
            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
        const DWORD code = GetLastError();
        // The old file went to the backup name, but the new one could not take its place: the
        // old one goes back, and is kept under the backup name where even that fails.
        if (!swapped && code == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
            !MoveFileExW(backup.c_str(), name.c_str(), 0)) {
            DeleteFileW(temporary.value().c_str());
            return core::fail(systemError(target, code));
        }
        // Otherwise the replacement is left under its own name (Wine even after it reported
        // success in part), and the backup, if any, is the old file, now replaced.
        DeleteFileW(temporary.value().c_str());
        DeleteFileW(backup.c_str());
        if (swapped)
            return Way::Atomic;
        // Opened without delete sharing since the look above, or not ours to delete: the way
        // left is the one a copy over it takes.
        if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED &&
            code != ERROR_UNABLE_TO_REMOVE_REPLACED)
            return core::fail(systemError(target, code));
    }
    if (core::FileStatus rewritten = rewriteInPlace(target, name, content); !rewritten)
        return core::fail(rewritten.error());
    return Way::InPlace;
}

core::CopyStatus copyFile(const Bytes& source, const Bytes& target)
{
    using Cause = core::CopyError::Cause;
    // The whole panorama is read before the target is touched, so a source that fails half-way
    // never leaves half a backdrop, whichever way the target is replaced.
    core::FileResult<Bytes> content = readFile(source);
    if (!content)
        return core::fail(core::CopyError{Cause::Source, source, target, content.error()});
    core::FileResult<Way> replaced = replaceFile(target, content.value());
    if (!replaced)
        return core::fail(core::CopyError{Cause::Target, source, target, replaced.error()});
    return {};
}

} // namespace skyvane::os::win32
