#include "os/win32/files.h"

#include "os/win32/file_io.h"
#include "os/win32/journal.h"
#include "os/win32/text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace skyvane::os::win32 {

namespace {

using core::Bytes;
using core::FileError;
using core::Kind;
using core::Problem;

// A panorama is copied through a buffer of this size, whatever its own.
constexpr DWORD copyPiece = 1 << 20;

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

// The longest name Windows takes, even in its long form, in UTF-16 units; the ANSI bytes of a
// name are at least as many.
constexpr std::size_t longestName = 32767;

// The name Windows is given for path, or why there is none: a name past what any Windows takes
// (a runaway line of the settings file, megabytes long) is refused before it is converted.
core::FileResult<std::wstring> nameOf(const Bytes& path)
{
    if (path.size() > longestName)
        return core::fail(systemError(path, ERROR_FILENAME_EXCED_RANGE));
    return longName(widen(path));
}

// The new content: bytes in memory, or a file open for reading that is copied a piece at a
// time, with its size and time of change at the open.
struct Content {
    const Bytes* bytes = nullptr;
    HANDLE source = INVALID_HANDLE_VALUE;
    Bytes sourcePath;
    std::int64_t size = 0;
    FILETIME modified{};
};

bool sameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Writes content at out's position; a source is read from its start until its end.
std::optional<WriteFailure> writeContent(HANDLE out, const Content& content)
{
    if (content.bytes) {
        if (!writeAll(out, content.bytes->data(), content.bytes->size()))
            return WriteFailure{GetLastError()};
        return std::nullopt;
    }
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(content.source, start, nullptr, FILE_BEGIN))
        return WriteFailure{GetLastError(), true};
    std::vector<char> piece;
    try {
        piece.resize(copyPiece);
    } catch (const std::bad_alloc&) {
        return WriteFailure{ERROR_NOT_ENOUGH_MEMORY};
    }
    std::int64_t done = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(content.source, piece.data(), copyPiece, &got, nullptr))
            return WriteFailure{GetLastError(), true};
        if (got == 0)
            break;
        if (!writeAll(out, piece.data(), got))
            return WriteFailure{GetLastError()};
        done += got;
    }
    // A source that grew, shrank or was written meanwhile would leave a mix of two pictures.
    LARGE_INTEGER size{};
    FILETIME modified{};
    if (done != content.size || !GetFileSizeEx(content.source, &size) ||
        size.QuadPart != content.size ||
        !GetFileTime(content.source, nullptr, nullptr, &modified) ||
        !sameTime(modified, content.modified))
        return WriteFailure{0, false, true};
    return std::nullopt;
}

std::int64_t sizeOf(const Content& content)
{
    return content.bytes ? static_cast<std::int64_t>(content.bytes->size()) : content.size;
}

// The error of a failed write, on the side that failed.
FileError errorOf(const WriteFailure& failure, const Bytes& target, const Content& content)
{
    if (failure.changed)
        return {Problem::Changed, content.sourcePath, 0, {}, Kind::Other};
    return systemError(failure.read ? content.sourcePath : target, failure.code);
}

// The folder of a name as Windows takes it.
std::wstring folderOfName(const std::wstring& name)
{
    const std::size_t slash = name.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"" : name.substr(0, slash + 1);
}

// Whether the disk of name's folder has room for more bytes: checked before a byte is written,
// since a system that makes a file's room sparse (Wine on Linux) would say nothing until the
// disk is full, and a copy of a terabyte would get that far.
std::optional<FileError> roomFor(const Bytes& target, const std::wstring& name, std::int64_t more)
{
    ULARGE_INTEGER available{};
    if (more <= 0 || !GetDiskFreeSpaceExW(folderOfName(name).c_str(), &available, nullptr, nullptr))
        return std::nullopt; // nothing to go by: the write finds out
    if (available.QuadPart < static_cast<ULONGLONG>(more))
        return systemError(target, ERROR_DISK_FULL);
    return std::nullopt;
}

// A name beside target that no other copy of the program picks at the same moment.
std::wstring besideName(const std::wstring& target)
{
    static std::atomic<unsigned> counter{0};
    return folderOfName(target) + L"~skyvane-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L".tmp";
}

// Writes content to a new file beside the file name; the caller moves it into place or
// deletes it.
core::FileResult<std::wstring> writeBeside(const Bytes& target, const std::wstring& name,
                                           const Content& content)
{
    if (std::optional<FileError> full = roomFor(target, name, sizeOf(content)))
        return core::fail(*full);
    const std::wstring temporary = besideName(name);
    changing(Change::Create);
    Handle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return core::fail(lastError(target));
    const auto discard = [&](const FileError& error) {
        file.close();
        DeleteFileW(temporary.c_str());
        return core::fail(error);
    };
    // Room first, so a full disk fails before a byte is written.
    if (!setSize(file.get(), sizeOf(content)) || !setSize(file.get(), 0))
        return discard(lastError(target));
    if (std::optional<WriteFailure> failed = writeContent(file.get(), content))
        return discard(errorOf(*failed, target, content));
    // On the disk before it takes the old file's place, so that no crash finds the new name
    // with the data still to come.
    if (!flush(file.get()))
        return discard(lastError(target));
    return temporary;
}

core::FileStatus rewriteInPlace(const Bytes& target, const std::wstring& name,
                                const Content& content)
{
    Handle file(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A file we may write but not read gets no journal, which needs its old blocks.
    if (!file.valid() && GetLastError() == ERROR_ACCESS_DENIED)
        file = Handle(CreateFileW(name.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return core::fail(lastError(target));
    RewriteLock lock(file.get(), true, rewriteWait);
    if (!lock.held() && !lock.unsupported())
        return core::fail(FileError{Problem::Busy, target, 0, {}, Kind::Other});
    // A dead copy's rewrite is settled first: its journal has the name this one's will take.
    finishInterruptedRewrite(file.get(), name, true);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        return core::fail(lastError(target));
    const std::int64_t length = sizeOf(content);
    if (std::optional<FileError> full = roomFor(target, name, length - size.QuadPart))
        return core::fail(*full);
    Journal::Kept kept = Journal::keep(file.get(), name, length,
                                       [&](HANDLE out) { return writeContent(out, content); });
    if (kept.failed)
        return core::fail(errorOf(*kept.failed, target, content));
    // Nowhere on a disk to keep the journal (or a file that may be written but not read, whose
    // old blocks cannot be kept): a crash could leave a mix, and the user is told rather than
    // promised a whole file.
    if (!kept.journal)
        return core::fail(FileError{Problem::Unprotected, target, 0, {}, Kind::Other});
    // A failure part way leaves the journal, from which the next read finishes the rewrite.
    if (const DWORD code = kept.journal->apply(file.get()))
        return core::fail(systemError(target, code));
    kept.journal->done();
    return {};
}

core::FileResult<Way> createNew(const Bytes& target, const std::wstring& name,
                                const Content& content)
{
    core::FileResult<std::wstring> temporary = writeBeside(target, name, content);
    if (!temporary)
        return core::fail(temporary.error());
    // Without MOVEFILE_REPLACE_EXISTING: a file that appeared meanwhile is not overwritten here.
    changing(Change::Rename);
    if (!MoveFileExW(temporary.value().c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const FileError error = lastError(target);
        DeleteFileW(temporary.value().c_str());
        return core::fail(error);
    }
    return Way::New;
}

// An existing file as a replacement meets it: the name of the file itself, past any symbolic
// link or junction on the way (a link stays a link, and the file it names is replaced, beside
// itself on its own drive), and what it is.
struct Existing {
    std::wstring name;
    BY_HANDLE_FILE_INFORMATION info{};
    Handle probe;
};

core::FileResult<Existing> openExisting(const Bytes& target, const std::wstring& name)
{
    Handle probe(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!probe.valid())
        return core::fail(lastError(target));
    if (const Kind kind = kindOf(probe.get()); kind != Kind::Regular)
        return core::fail(notRegular(target, kind));
    Existing existing;
    if (!GetFileInformationByHandle(probe.get(), &existing.info))
        return core::fail(lastError(target));
    if (existing.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return core::fail(notRegular(target, Kind::Folder));
    existing.name = finalNameOf(probe.get());
    if (existing.name.empty())
        existing.name = name;
    existing.probe = std::move(probe);
    return existing;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Whether the file must be rewritten in place: it has a second name, or someone holds it open
// without letting it be deleted (the browser reading it), so a swap would fail or split it.
bool needsInPlace(const Existing& existing)
{
    if (existing.info.nNumberOfLinks > 1)
        return true;
    Handle deletable(
        CreateFileW(existing.name.c_str(), DELETE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    return !deletable.valid();
}

core::FileResult<Way> replace(const Bytes& target, const Content& content,
                              const BY_HANDLE_FILE_INFORMATION* source)
{
    core::FileResult<std::wstring> named = nameOf(target);
    if (!named)
        return core::fail(named.error());
    const std::wstring& given = named.value();
    core::FileResult<DWORD> attributes = attributesOf(target, given);
    if (!attributes) {
        const FileError& error = attributes.error();
        if (error.problem == Problem::System && error.code == ERROR_FILE_NOT_FOUND)
            return createNew(target, given, content);
        return core::fail(error);
    }
    if (attributes.value() & FILE_ATTRIBUTE_DIRECTORY)
        return core::fail(notRegular(target, Kind::Folder));
    core::FileResult<Existing> opened = openExisting(target, given);
    if (!opened)
        return core::fail(opened.error());
    Existing& existing = opened.value();
    // A journal a dead copy left is settled before the file changes again, whichever way.
    finishInterruptedRewrite(existing.probe.get(), existing.name, false);
    existing.probe.close();
    // A link to the panorama itself: the copy over it is the file it already is.
    if (source && sameFile(*source, existing.info))
        return Way::Itself;
    // Windows refuses to write a read-only file; Wine would overwrite it, so the program asks.
    if (existing.info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return core::fail(systemError(target, ERROR_ACCESS_DENIED));

    const std::wstring& name = existing.name;
    if (!needsInPlace(existing)) {
        core::FileResult<std::wstring> temporary = writeBeside(target, name, content);
        if (!temporary)
            return core::fail(temporary.error());
        // With a backup name, a ReplaceFileW that fails half-way leaves the old file whole:
        // without one, a replacement that cannot be moved in (1176) has already deleted it.
        const std::wstring backup = besideName(name);
        changing(Change::Rename);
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
        if (swapped) {
            // ReplaceFileW has no write-through of its own: a flush of the file in its new
            // place commits the swap (NTFS logs the names with the file's own record).
            Handle swappedIn(CreateFileW(name.c_str(), GENERIC_WRITE, shareAll, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (swappedIn.valid() && !flush(swappedIn.get()))
                return core::fail(lastError(target));
            return Way::Atomic;
        }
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

} // namespace

std::wstring longName(const std::wstring& path)
{
    if (path.empty() || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0)
        return path;
    // The whole path first, since the prefix also turns off the folding of "/", "." and "..".
    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length + 1);
    }
    const std::wstring whole(full.begin(), full.end());
    if (whole.rfind(L"\\\\?\\", 0) == 0 || whole.rfind(L"\\\\.\\", 0) == 0)
        return whole; // a device, such as NUL
    if (whole.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + whole.substr(2);
    return L"\\\\?\\" + whole;
}

core::FileStatus createIfMissing(const Bytes& path)
{
    core::FileResult<std::wstring> named = nameOf(path);
    if (!named)
        return core::fail(named.error());
    const std::wstring& name = named.value();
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

void settle(const Bytes& path)
{
    core::FileResult<std::wstring> named = nameOf(path);
    if (!named)
        return;
    Handle file(CreateFileW(named.value().c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid() && kindOf(file.get()) == Kind::Regular)
        finishInterruptedRewrite(file.get(), finalNameOf(file.get()), false);
}

core::FileResult<Bytes> readFile(const Bytes& path)
{
    core::FileResult<std::wstring> named = nameOf(path);
    if (!named)
        return core::fail(named.error());
    const std::wstring& name = named.value();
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
    finishInterruptedRewrite(file.get(), finalNameOf(file.get()), false);
    // A rewrite of ours holds the lock for the length of one write; waiting longer is not
    // worth it, and reading without it is what an editor's save would give anyway.
    const RewriteLock reading(file.get(), false, rewriteWait);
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
    Content bytes;
    bytes.bytes = &content;
    return replace(target, bytes, nullptr);
}

core::CopyStatus copyFile(const Bytes& source, const Bytes& target)
{
    using Cause = core::CopyError::Cause;
    const auto sourceFailed = [&](const FileError& error) {
        return core::fail(core::CopyError{Cause::Source, source, target, error});
    };
    core::FileResult<std::wstring> named = nameOf(source);
    if (!named)
        return sourceFailed(named.error());
    const std::wstring& name = named.value();
    core::FileResult<DWORD> attributes = attributesOf(source, name);
    if (!attributes)
        return sourceFailed(attributes.error());
    if (attributes.value() & FILE_ATTRIBUTE_DIRECTORY)
        return sourceFailed(notRegular(source, Kind::Folder));
    Handle file(CreateFileW(name.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.valid())
        return sourceFailed(lastError(source));
    if (const Kind kind = kindOf(file.get()); kind != Kind::Regular)
        return sourceFailed(notRegular(source, kind));
    Content content;
    content.source = file.get();
    content.sourcePath = source;
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileSizeEx(file.get(), &size) ||
        !GetFileTime(file.get(), nullptr, nullptr, &content.modified) ||
        !GetFileInformationByHandle(file.get(), &info))
        return sourceFailed(lastError(source));
    content.size = size.QuadPart;
    core::FileResult<Way> replaced = replace(target, content, &info);
    if (replaced)
        return {};
    const FileError& error = replaced.error();
    // A failure to read the panorama, or a panorama that changed while it was copied, is the
    // source's; the old target is then kept whole wherever it was not rewritten in place.
    const bool ofSource = error.path == source && source != target;
    return core::fail(
        core::CopyError{ofSource ? Cause::Source : Cause::Target, source, target, error});
}

} // namespace skyvane::os::win32
