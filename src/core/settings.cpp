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
    Contents contents = parse(read.value(), system.namesAreText());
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

// Walks the file from its start until walk has what it keeps (and, with toTheEnd, to the end),
// past the mark where the file begins with one; with form given, notes how its text was written
// (whether it is UTF-8 only with checkUtf8).
Result<void, Error> walkThrough(FileReading& file, const Bytes& path, LineWalk& walk, bool toTheEnd,
                                TextForm* form = nullptr, bool checkUtf8 = false)
{
    // A piece small enough to be no memory worth counting, big enough that reading it costs
    // next to nothing beside the copy from the page cache.
    constexpr std::size_t pieceSize = 64 * 1024;
    const std::unique_ptr<char[]> piece(new char[pieceSize]);
    if (const FileStatus rewound = file.rewind(); !rewound)
        return fail(Error{path, rewound.error(), {}});
    bool first = true;
    Utf8Check check;
    while (toTheEnd || !walk.keptWhole()) {
        std::size_t filled = 0;
        // The first piece holds the whole mark, however few bytes a read gives.
        do {
            const FileResult<std::size_t> got = file.read(piece.get() + filled, pieceSize - filled);
            if (!got)
                return fail(Error{path, got.error(), {}});
            if (got.value() == 0)
                break;
            filled += got.value();
        } while (first && filled < utf8Mark.size());
        if (filled == 0)
            break;
        std::string_view text(piece.get(), filled);
        if (first && text.substr(0, utf8Mark.size()) == utf8Mark) {
            text.remove_prefix(utf8Mark.size());
            if (form)
                form->mark = true;
        }
        first = false;
        if (checkUtf8)
            check.feed(text);
        // A line of the file as long as a read may be (largestRead) takes that much memory,
        // which a small machine may not have: an answer, not an abort.
        try {
            walk.feed(text);
        } catch (const std::bad_alloc&) {
            return fail(outOfMemory(path));
        }
    }
    if (form && checkUtf8)
        form->utf8 = check.utf8();
    return {};
}

} // namespace

Result<Outline, Error> outline(FileReading& file, const Bytes& path, bool countPanoramas,
                               bool checkUtf8)
{
    LineWalk walk(0, 2);
    TextForm form;
    if (Result<void, Error> walked =
            walkThrough(file, path, walk, countPanoramas, &form, checkUtf8);
        !walked)
        return fail(walked.error());
    const std::size_t lines = walk.lines();
    return Outline{walk.kept(0), walk.kept(1), lines > 2 ? lines - 2 : 0, form};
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
