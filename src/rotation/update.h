#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace skyvane::rotation {

// Who asked for an update; it chooses only the words of the messages.
enum class Caller { Tick, Button };

struct Message {
    QString prompt;
    QString title;
};

struct CopyError {
    QString source;
    QString target;
    QString reason;
};

// Yields r with 0 <= r < 1. The default seeds a fresh generator from the current time at every
// call, so each update draws from a new seed.
using Draw = std::function<double()>;
double timeSeededDraw();

// floor(count * r), kept within [0, count - 1] whatever r is; -1 when count is 0.
qsizetype pickIndex(qsizetype count, double r);

// Replaces target with a byte-for-byte copy of source. The copy is written beside the target
// (beside the file a symbolic link points to) and renamed over it, so the target is always the
// old file or the new one, whole. On failure the old target stays as it was and nothing is
// left behind; leftovers of an interrupted earlier copy are removed first.
std::optional<CopyError> replaceTarget(const QString& source, const QString& target);

// Draws an entry of panoramas and copies it over target.
std::optional<CopyError> updatePanorama(const QStringList& panoramas, const QString& target,
                                        const Draw& draw);

Message emptyTargetMessage(Caller caller);
Message copyFailedMessage(Caller caller, const CopyError& error);

} // namespace skyvane::rotation
