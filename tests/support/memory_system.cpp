#include "memory_system.h"

#include <algorithm>
#include <cerrno>

namespace skyvane::test {

namespace {

template <typename T> bool takeFailure(std::deque<core::FileError>& failures, T& into)
{
    if (failures.empty())
        return false;
    into = core::fail(failures.front());
    failures.pop_front();
    return true;
}

} // namespace

core::FileError MemorySystem::missing(const core::Bytes& path)
{
    return {core::Problem::System, path, ENOENT, "No such file or directory"};
}

core::FileResult<std::optional<core::Bytes>> MemorySystem::drawFromFolder(const core::Bytes& folder,
                                                                          const core::Pick& pick)
{
    ++folderPasses;
    core::FileResult<std::optional<core::Bytes>> result = std::optional<core::Bytes>();
    if (takeFailure(folderFailures, result))
        return result;
    const auto found = folders.find(folder);
    if (found == folders.end())
        return core::fail(core::FileError{core::Problem::NotAFolder, folder, ENOTDIR, {}, {}, 0});
    core::Reservoir reservoir(pick);
    std::optional<core::Bytes> chosen;
    for (const core::Bytes& name : found->second) {
        const core::Bytes path = folder + "/" + name;
        if (core::isBitmapName(name) && !isFolder(path) && reservoir.offer())
            chosen = path;
    }
    return chosen;
}

core::FileStatus MemorySystem::createIfMissing(const core::Bytes& path)
{
    core::FileStatus status;
    if (takeFailure(createFailures, status))
        return status;
    files.try_emplace(path);
    return {};
}

core::FileResult<core::Bytes> MemorySystem::readFile(const core::Bytes& path)
{
    ++reads;
    core::FileResult<core::Bytes> result = core::Bytes();
    if (takeFailure(readFailures, result))
        return result;
    const auto found = files.find(path);
    if (found == files.end())
        return core::fail(missing(path));
    return found->second;
}

namespace {

// The file's content in pieces of the system's size, counted among the open readings.
class PiecesOfMemory final : public core::FileReading {
public:
    PiecesOfMemory(core::Bytes content, std::size_t pieceSize, int& open)
        : whole(std::move(content)), pieceSize(pieceSize), open(open)
    {
        ++open;
    }
    ~PiecesOfMemory() override { --open; }
    core::FileResult<std::size_t> read(char* into, std::size_t room) override
    {
        return whole.read(into, pieceSize == 0 ? room : std::min(room, pieceSize));
    }
    core::FileStatus rewind() override { return whole.rewind(); }

private:
    core::ReadingFromMemory whole;
    std::size_t pieceSize;
    int& open;
};

} // namespace

core::FileResult<std::unique_ptr<core::FileReading>>
MemorySystem::openForReading(const core::Bytes& path)
{
    core::FileResult<core::Bytes> read = readFile(path);
    if (!read)
        return core::fail(read.error());
    return std::unique_ptr<core::FileReading>(
        std::make_unique<PiecesOfMemory>(std::move(read.value()), pieceSize, openReadings));
}

core::FileStatus MemorySystem::writeFile(const core::Bytes& path, const core::Bytes& content)
{
    core::FileStatus status;
    if (takeFailure(writeFailures, status))
        return status;
    files[path] = content;
    return {};
}

core::CopyStatus MemorySystem::copyFile(const core::Bytes& source, const core::Bytes& target)
{
    const auto found = files.find(source);
    if (found == files.end())
        return core::fail(
            core::CopyError{core::CopyError::Cause::Source, source, target, missing(source)});
    files[target] = found->second;
    copies.push_back({source, target});
    readingsAtCopy = openReadings;
    return {};
}

core::Bytes MemorySystem::contentOf(const core::Bytes& path) const
{
    const auto found = files.find(path);
    return found == files.end() ? core::Bytes("(none)") : found->second;
}

} // namespace skyvane::test
