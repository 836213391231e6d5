#pragma once

#include "core/bytes.h"
#include "os/posix/fd.h"

#include <optional>

namespace skyvane::os::posix {

// What a rewrite in place of the settings file is writing, kept whole in the user's runtime
// folder (user_folder.h) until the rewrite is done, so that a copy killed half-way through
// leaves no mix of the old list and the new: the next read of the file, by any copy, finishes
// the rewrite from it. A rename needs none; a file with a second name, or in a folder that takes
// no new files, is rewritten in place.
//
// A journal is named by the file it belongs to (device, inode, time of birth), appears whole or
// not at all, and is locked (flock) by its writer for as long as the writer lives: a journal
// whose lock can be had is a dead writer's.
class Journal {
public:
    // Keeps content for the file open at target (locked for the rewrite by the caller).
    // Nothing where no journal can be kept (no runtime folder): the rewrite goes on without.
    static std::optional<Journal> keep(int target, const core::Bytes& content);
    // The rewrite is done and on the disk: the journal goes.
    void done();

private:
    Fd fd_;
    core::Bytes path_;
};

// Finishes a rewrite that a killed copy left half done on the file open at fd (for reading;
// path is its name), from that copy's journal, where one is there and nobody writes it. Called
// before the file is read; anything in the way (a file that may not be written) leaves the
// file and the journal as they are.
void finishInterruptedRewrite(const core::Bytes& path, int fd);

} // namespace skyvane::os::posix
