#pragma once

#include "files/file_error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace skyvane::rotation {

// Who asked for an update; it chooses only the words of the messages.
enum class Caller { Tick, Button };

struct CopyError {
    enum class Cause {
        EmptyList,     // there was no entry to draw
        UnnamedSource, // the drawn entry is empty
        Source,        // the panorama file could not be read: file says why
        Target,        // the target could not be replaced: file says why
    };
    Cause cause;
    QString source;
    QString target;
    files::Error file;
};

// Yields r with 0 <= r < 1. The default seeds a fresh generator from the current time at every
// call, so each update draws from a new seed.
using Draw = std::function<double()>;
double timeSeededDraw();

// floor(count * r), kept within [0, count - 1] whatever r is; -1 when count is 0.
qsizetype pickIndex(qsizetype count, double r);

// Replaces target with a byte-for-byte copy of source, the way a copy over it would (see
// files::replaceFile): the old target stays whole after a failure and nothing is left beside
// it. A source that is not a regular file (a FIFO, a device, a folder) is refused unopened.
std::optional<CopyError> replaceTarget(const QString& source, const QString& target);

// Draws an entry of panoramas and copies it over target.
std::optional<CopyError> updatePanorama(const QStringList& panoramas, const QString& target,
                                        const Draw& draw);

} // namespace skyvane::rotation
