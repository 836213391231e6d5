#pragma once

#include "core/bytes.h"
#include "core/draw.h"
#include "core/file_error.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace skyvane::core {

// Why a copy of a panorama over the target did not happen.
struct CopyError {
    enum class Cause {
        EmptyList,     // there was no entry to draw
        UnnamedSource, // the drawn entry is empty
        EmptyFolder,   // the drawn entry is a folder without a bitmap directly in it
        Folder,        // the drawn entry is a folder that could not be read: file says why
        Source,        // the panorama file could not be read: file says why
        Target,        // the target could not be replaced: file says why
    };
    Cause cause = Cause::Target;
    Bytes source;
    Bytes target;
    FileError file;
};
using CopyStatus = Result<void, CopyError>;

// The most that System::readFile takes into memory: the settings file is the only file read
// whole, and a list of paths that long (some ten million entries) is far beyond any real one;
// past it, a sparse file or a runaway writer would take all the memory there is, or more.
inline constexpr std::int64_t largestRead = std::int64_t{1} << 30;

// A regular file opened for reading in pieces, and read again from its start where need be: the
// same file both times, whatever replaces it meanwhile, and never half of another copy's write.
class FileReading {
public:
    virtual ~FileReading() = default;
    // The next bytes, room of them at most, into into; 0 at the end.
    [[nodiscard]] virtual FileResult<std::size_t> read(char* into, std::size_t room) = 0;
    // Back to the start.
    [[nodiscard]] virtual FileStatus rewind() = 0;
};

// What the rules need of the operating system. Paths are bytes as the settings file holds
// them; each system turns them into its own file names at its edge.
class System {
public:
    virtual ~System() = default;

    // The folder of the running program's file, without a trailing separator.
    virtual Bytes programFolder() = 0;
    // The folder that holds the settings file, without a trailing separator: the program's
    // folder, unless the install keeps each user's settings in a folder of the user's own.
    virtual Bytes settingsFolder() { return programFolder(); }
    // What joins a folder and a name: '/' or '\'.
    virtual char separator() const = 0;

    // True when another copy of the same user with the same settings folder is alive. The
    // first call also registers this copy, for as long as its process lives, so that copies
    // started later find it; asking again gives the first answer and registers nothing more.
    virtual bool previousInstance() = 0;

    // Creates an empty regular file where none exists; an existing file is never changed.
    // Anything but a regular file (a FIFO, a folder) is refused without being opened in a way
    // that can block.
    [[nodiscard]] virtual FileStatus createIfMissing(const Bytes& path) = 0;
    // The whole content of a regular file, never half of another copy's write. A file larger
    // than largestRead is refused (Problem::TooLarge) before any room is taken for it.
    [[nodiscard]] virtual FileResult<Bytes> readFile(const Bytes& path) = 0;
    // The same file for a reader that needs a few of its lines, not the whole of it in memory.
    // Where the system has no way of its own, the whole content is read at once and handed
    // out in pieces from memory.
    [[nodiscard]] virtual FileResult<std::unique_ptr<FileReading>>
    openForReading(const Bytes& path);
    // Replaces the file whole with content, the way a copy over it would; a failure leaves
    // the old file as it was and nothing beside it.
    [[nodiscard]] virtual FileStatus writeFile(const Bytes& path, const Bytes& content) = 0;
    // Replaces target with a byte-for-byte copy of source, by the same rule. A source that is
    // not a regular file is refused unopened. The cause says which side failed.
    [[nodiscard]] virtual CopyStatus copyFile(const Bytes& source, const Bytes& target) = 0;
    // Puts back whole a file that a copy killed, or a power cut, left half rewritten in place,
    // as the next replacement or read of it would; anything else is left as it is. The
    // background copy does it for its target when it starts, so that the browser does not read
    // a mix until the first update.
    virtual void settleFile(const Bytes& path) { (void)path; }

    // True when path names a folder (through symbolic links): a list entry that stands for the
    // bitmaps in it. Anything else, a path that names nothing included, is a file entry, and
    // its copy says what is wrong with it.
    virtual bool isFolder(const Bytes& path)
    {
        (void)path;
        return false;
    }
    // One of the bitmaps directly in folder (the names isBitmapName takes; sub-folders are
    // neither walked nor taken), each equally likely by pick, in one pass over the folder that
    // keeps no list of names; nothing when it holds none.
    [[nodiscard]] virtual FileResult<std::optional<Bytes>> drawFromFolder(const Bytes& folder,
                                                                          const Pick& pick)
    {
        (void)pick;
        FileError error;
        error.problem = Problem::NotAFolder;
        error.path = folder;
        return fail(std::move(error));
    }
    // True where names are text in a code page (Windows) rather than bytes: only there does a
    // read of the settings file look whether it is UTF-8 beyond ASCII.
    virtual bool namesAreText() const { return false; }
    // Told after each read of the settings file whether its values are UTF-8 text (the file
    // begins with a byte-order mark, or, where names are text, is UTF-8 beyond ASCII). A system
    // whose names are text turns the values into names, and names into values, by UTF-8 from
    // then on, and by its code page otherwise; one whose names are bytes has nothing to do.
    virtual void valuesAreUtf8(bool) {}

    // Hands the memory the program has freed back to the system, where the allocator would
    // keep it for later: the background copy lets go of a long list and then waits for
    // minutes. Where nothing is to be handed back, nothing is done.
    virtual void returnFreedMemory() {}
};

// The whole content, handed out in pieces.
class ReadingFromMemory final : public FileReading {
public:
    explicit ReadingFromMemory(Bytes content) : content(std::move(content)) {}
    FileResult<std::size_t> read(char* into, std::size_t room) override
    {
        const std::size_t count = content.copy(into, room, std::min(at, content.size()));
        at += count;
        return count;
    }
    FileStatus rewind() override
    {
        at = 0;
        return {};
    }

private:
    Bytes content;
    std::size_t at = 0;
};

inline FileResult<std::unique_ptr<FileReading>> System::openForReading(const Bytes& path)
{
    FileResult<Bytes> read = readFile(path);
    if (!read)
        return fail(read.error());
    return std::unique_ptr<FileReading>(
        std::make_unique<ReadingFromMemory>(std::move(read.value())));
}

} // namespace skyvane::core
