#pragma once

#include "os/win32/file_io.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A rewrite in place (of a file with a second name, or one held open by a reader that forbids
// a swap) cannot be made atomic, so the new content is first kept whole in a journal, on a
// disk, flushed before the first byte of the rewrite: whatever a crash or a power cut leaves,
// the next copy to read the file finds the journal and either finishes the rewrite or, where
// the file is not in a state the rewrite could have left it in, leaves the file alone.
//
// The journal holds the file's identity (volume and index), its old and new size, for each
// block of 512 bytes the hash of its old and of its new content, the new content itself, and a
// hash of its own record. It lies beside the name the file was saved through, named by the
// file's identity, or in the user's local application data folder where that folder takes no
// new names. Its writer holds the file's rewrite lock for as long as the journal is there; a
// journal whose lock can be had is a dead writer's.
namespace skyvane::os::win32 {

// The lock that a rewrite in place holds, exclusive, and that a read holds, shared: a range
// far past any content, so that it never stands in the way of a reader that knows nothing of
// it (the browser). Windows gives it up when its holder dies. Waits at most waitMs.
class RewriteLock {
public:
    RewriteLock(HANDLE file, bool exclusive, DWORD waitMs);
    RewriteLock(const RewriteLock&) = delete;
    RewriteLock& operator=(const RewriteLock&) = delete;
    ~RewriteLock();
    bool held() const { return held_; }
    // The file system keeps no such locks: there is nothing to wait for.
    bool unsupported() const { return unsupported_; }

private:
    HANDLE file_;
    bool held_ = false;
    bool unsupported_ = false;
};

// How long a copy waits for another copy's rewrite, which takes as long as one write.
inline constexpr DWORD rewriteWait = 1000;

// Why writing the new content failed: the target's side (code), the source's (read), or the
// source changed while it was copied.
struct WriteFailure {
    DWORD code = 0;
    bool read = false;
    bool changed = false;
};

// Writes the new content at the handle's position.
using ContentWriter = std::function<std::optional<WriteFailure>(HANDLE out)>;

class Journal {
public:
    struct Kept;
    // Keeps the new content (newSize bytes, which write puts down) for the file open at file
    // (read and write, its rewrite lock held), named finalName, beside it or in the user's
    // folder, on the disk. Nothing where no journal can be made in either place; a failure to
    // write the content (the source's, or a full disk) fails the rewrite before it starts.
    static Kept keep(HANDLE file, const std::wstring& finalName, std::int64_t newSize,
                     const ContentWriter& write);

    Journal(Journal&&) = default;
    Journal& operator=(Journal&&) = default;

    // Rewrites the file from the journal: grown first, then written, the tail cleared, and cut
    // last, flushed between, so that at every moment each block is old or new. 0, or the
    // system's code.
    DWORD apply(HANDLE file) const;
    // The rewrite is done and on the disk: the journal goes.
    void done();

private:
    friend void finishInterruptedRewrite(HANDLE, const std::wstring&, bool);
    Journal() = default;
    Handle handle_;
    std::wstring path_;
    std::int64_t oldSize_ = 0;
    std::int64_t newSize_ = 0;
};

struct Journal::Kept {
    std::optional<Journal> journal;
    std::optional<WriteFailure> failed;
};

// Finishes, or discards, what a dead copy's rewrite in place left of the file open at file,
// finalName being its name. With locked, the caller holds the file's rewrite lock (for
// writing); else it is taken here, and nothing is done while another copy holds it. Anything
// in the way (a file that may not be written) leaves the file and the journal as they are.
void finishInterruptedRewrite(HANDLE file, const std::wstring& finalName, bool locked);

// The name of the file open at handle as Windows gives it back, past any link (empty where it
// gives none).
std::wstring finalNameOf(HANDLE handle);

} // namespace skyvane::os::win32
