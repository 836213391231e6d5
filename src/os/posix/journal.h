#pragma once

#include "core/bytes.h"
#include "core/file_error.h"
#include "os/posix/copy.h"
#include "os/posix/fd.h"
#include "os/posix/locate.h"

#include <optional>

// A rewrite in place (a file with a second name, a bind-mounted file, a file in a folder that
// keeps every name or that we may not write) cannot be made atomic by a rename, so what it
// overwrites is kept first, on the disk, in a journal: the old content whole, the old and new
// sizes, a digest of each block of the new content and the file's identity. After a kill or a
// power cut at any moment, the next copy that reads or writes the file finds the journal and
// the file in one of the states that the rewrite can leave: untouched, done, or a mix of old
// and new blocks, which it undoes. Any other state is a change made since (an edit by hand,
// another program), and is left alone; the journal then goes.
//
// The journal lies beside the file where its folder takes and drops names, else in a folder of
// the user's own on the disk (under the home that the password database names, whatever the
// environment says, so that every copy finds it). Where neither can hold it, the rewrite is
// refused (Problem::Unprotected) rather than done unprotected.
namespace skyvane::os::posix {

// The lock of a rewrite in place, so that no reader of ours sees half of it. A copy of ours
// holds it for one rewrite; another program may hold one for as long as it likes, and is named
// as what it is.
[[nodiscard]] std::optional<core::FileError> lockToRewrite(int fd, const core::Bytes& target);

class Journal {
public:
    // Keeps the content of the file open at fd (for reading and writing, locked by
    // lockToRewrite) and what content will make of it, flushed to the disk with its name,
    // before the first byte of the rewrite. place is the file's.
    [[nodiscard]] static core::FileResult<Journal> keep(const Place& place, int fd,
                                                        const Content& content);
    // The rewrite is done and on the disk.
    void done();
    // The rewrite failed half-way: the old content is put back and the journal goes; where
    // even that fails, it stays for the next copy to undo. 0 or the errno value.
    [[nodiscard]] int undo(int fd);

private:
    Fd folder_;
    core::Bytes name_;
    Fd fd_;
};

// Settles what a killed or cut-off rewrite in place left of the file open at fd (place is its
// place), before it is read or written: nothing where no journal of it is there. locked: the
// caller holds the rewrite's lock on the file already, else it is taken here where a journal
// is found, and the journal looked at again under it. Fails where a mix must be undone and
// cannot be now (the lock is held elsewhere, the file may not be written): reading it would
// give half of each.
[[nodiscard]] core::FileStatus settleRewrite(const Place& place, int fd, bool locked);

// The folder of the user's own that keeps journals where the file's folder cannot: under
// home, made private where missing (make) and used only while private; empty where there is
// none on a disk (no home, a home that is not ours, a home on a tmpfs, which a power cut
// wipes).
core::Bytes journalFolderUnder(const core::Bytes& home, bool make);

} // namespace skyvane::os::posix
