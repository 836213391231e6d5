#pragma once

#include "core/system.h"

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace skyvane::test {

// A system whose files live in memory, for tests of the rules: what was copied where, what was
// asked, and failures queued up for the next operations.
class MemorySystem final : public core::System {
public:
    core::Bytes folder = "/app";
    bool previous = false;
    std::map<core::Bytes, core::Bytes> files;
    // Folders and the names directly in them, in the order a pass over them meets them; a name
    // that is itself a folder of folders is a sub-folder.
    std::map<core::Bytes, core::Entries> folders;
    std::deque<core::FileError> folderFailures;
    int folderPasses = 0;
    // Failures of the next calls, taken one a call.
    std::deque<core::FileError> createFailures;
    std::deque<core::FileError> readFailures;
    std::deque<core::FileError> writeFailures;

    int previousQueries = 0;
    int reads = 0;
    struct Copy {
        core::Bytes source;
        core::Bytes target;
    };
    std::vector<Copy> copies;
    int memoryReturns = 0;
    // Readings of a file in pieces: at most pieceSize bytes a read (0: as many as asked), and
    // how many readings are open now and were open at the last copy.
    std::size_t pieceSize = 0;
    int openReadings = 0;
    int readingsAtCopy = 0;

    core::Bytes programFolder() override { return folder; }
    char separator() const override { return '/'; }
    bool previousInstance() override
    {
        ++previousQueries;
        return previous;
    }
    core::FileStatus createIfMissing(const core::Bytes& path) override;
    core::FileResult<core::Bytes> readFile(const core::Bytes& path) override;
    core::FileResult<std::unique_ptr<core::FileReading>>
    openForReading(const core::Bytes& path) override;
    core::FileStatus writeFile(const core::Bytes& path, const core::Bytes& content) override;
    core::CopyStatus copyFile(const core::Bytes& source, const core::Bytes& target) override;
    void returnFreedMemory() override { ++memoryReturns; }
    // The files settleFile was asked to put right, in turn.
    std::vector<core::Bytes> settled;
    void settleFile(const core::Bytes& path) override { settled.push_back(path); }
    bool isFolder(const core::Bytes& path) override { return folders.count(path) != 0; }
    core::FileResult<std::optional<core::Bytes>> drawFromFolder(const core::Bytes& folder,
                                                                const core::Pick& pick) override;
    // Names as Windows has them, text in a code page, unless told otherwise; what each read of
    // the settings file told of its values, in turn.
    bool textNames = true;
    bool namesAreText() const override { return textNames; }
    std::vector<bool> utf8Told;
    void valuesAreUtf8(bool utf8) override { utf8Told.push_back(utf8); }

    // The content of path, or "(none)".
    core::Bytes contentOf(const core::Bytes& path) const;

    // The error a missing file gives.
    static core::FileError missing(const core::Bytes& path);
};

} // namespace skyvane::test
