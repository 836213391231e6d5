#pragma once

// What the parts of files/ share among themselves; no other folder includes this.

#include "files/file_error.h"

#include <QString>

#include <optional>

#include <sys/types.h>

namespace skyvane::files {

Kind kindOf(mode_t mode);

// The folder part of path, as the kernel takes it: "a/b" gives "a", "/b" gives "/", "b" gives
// ".".
QString folderOf(const QString& path);

Error systemError(const QString& path, int code);

// Where a path stops resolving to a file in an existing folder: the first part of it that is
// missing or is not a folder. Returns nothing when every folder on the way exists.
std::optional<Error> folderProblem(const QString& path);

// The path that a chain of symbolic links at path ends at: writing there keeps the links, as a
// copy over the link would. A link that points nowhere gives the path it points to.
struct Resolved {
    QString path;
    std::optional<Error> error;
};
Resolved resolveLinks(const QString& path);

} // namespace skyvane::files
