#include "core/settings.h"

#include <cerrno>
#include <new>

namespace skyvane::core::settings {

Bytes pathIn(const Bytes& firstpath)
{
    return firstpath + fileName;
}

Result<Contents, Error> load(System& system, const Bytes& path, Bytes* room)
{
    if (const FileStatus created = system.createIfMissing(path); !created)
        return fail(Error{path, created.error(), {}, true});
    FileResult<Bytes> read = system.readFile(path);
    if (!read)
        return fail(Error{path, read.error(), {}});
    Contents contents = parse(read.value());
    if (room)
        *room = std::move(read.value());
    return contents;
}

Result<std::unique_ptr<FileReading>, Error> open(System& system, const Bytes& path)
{
    if (const FileStatus created = system.createIfMissing(path); !created)
        return fail(Error{path, created.error(), {}, true});
    FileResult<std::unique_ptr<FileReading>> opened = system.openForReading(path);
    if (!opened)
        return fail(Error{path, opened.error(), {}});
    return std::move(opened.value());
}

namespace {

// Said in the English words that the system's C locale gives the error, as every other reason
// the user reads: the library's own words would follow the user's locale in the settings
// program, and differ between systems.
Error outOfMemory(const Bytes& path)
{
    return Error{path, FileError{Problem::System, path, ENOMEM, "Cannot allocate memory"}, {}};
}

// Walks the file from its start until walk has what it keeps (and, with toTheEnd, to the end).
Result<void, Error> walkThrough(FileReading& file, const Bytes& path, LineWalk& walk, bool toTheEnd)
{
    // A piece small enough to be no memory worth counting, big enough that reading it costs
    // next to nothing beside the copy from the page cache.
    constexpr std::size_t pieceSize = 64 * 1024;
    const std::unique_ptr<char[]> piece(new char[pieceSize]);
    if (const FileStatus rewound = file.rewind(); !rewound)
        return fail(Error{path, rewound.error(), {}});
    while (toTheEnd || !walk.keptWhole()) {
        const FileResult<std::size_t> got = file.read(piece.get(), pieceSize);
        if (!got)
            return fail(Error{path, got.error(), {}});
        if (got.value() == 0)
            break;
        // A line of the file as long as a read may be (largestRead) takes that much memory,
        // which a small machine may not have: an answer, not an abort.
        try {
            walk.feed({piece.get(), got.value()});
        } catch (const std::bad_alloc&) {
            return fail(outOfMemory(path));
        }
    }
    return {};
}

} // namespace

Result<Outline, Error> outline(FileReading& file, const Bytes& path, bool countPanoramas)
{
    LineWalk walk(0, 2);
    if (Result<void, Error> walked = walkThrough(file, path, walk, countPanoramas); !walked)
        return fail(walked.error());
    const std::size_t lines = walk.lines();
    return Outline{walk.kept(0), walk.kept(1), lines > 2 ? lines - 2 : 0};
}

Result<Bytes, Error> panoramaAt(FileReading& file, const Bytes& path, std::size_t index)
{
    LineWalk walk(index + 2, index + 3);
    if (Result<void, Error> walked = walkThrough(file, path, walk, false); !walked)
        return fail(walked.error());
    return walk.kept(index + 2).value_or(Bytes());
}

Result<void, Error> write(System& system, const Bytes& path, Lent values, Bytes* room)
{
    for (const Bytes* value : {&values.target, &values.interval}) {
        if (holdsLineBreak(*value))
            return fail(Error{path, std::nullopt, *value});
    }
    for (const Bytes& entry : values.panoramas) {
        if (holdsLineBreak(entry))
            return fail(Error{path, std::nullopt, entry});
    }
    Bytes own;
    Bytes& bytes = room ? *room : own;
    serialiseInto(bytes, values);
    if (const FileStatus written = system.writeFile(path, bytes); !written)
        return fail(Error{path, written.error(), {}});
    return {};
}

} // namespace skyvane::core::settings
