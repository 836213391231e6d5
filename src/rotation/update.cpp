/*
 * Picks a panorama at random and puts a copy of it in the target's place. updatePanorama turns a
 * draw into a list index and hands that entry to replaceTarget; a failure comes back as a
 * CopyError with its cause, and an empty optional means success.
 */
#include "rotation/update.h"

#include "files/file_system.h"
#include "files/replace.h"

#include <chrono>
#include <cmath>
#include <random>

namespace skyvane::rotation {

double timeSeededDraw()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::mt19937_64 generator(static_cast<std::uint64_t>(now.count()));
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

qsizetype pickIndex(qsizetype count, double r)
{
    if (count <= 0)
        return -1;
    if (!(r > 0.0)) // also NaN
        return 0;
    // Also keeps infinity away from the cast below, which is undefined for a value the integer
    // type cannot hold.
    if (r >= 1.0)
        return count - 1;
    // With 5 entries, r = 0.5 gives 2.5 and so index 2; min guards against a product rounded up to
    // 5.
    const auto index = static_cast<qsizetype>(std::floor(static_cast<double>(count) * r));
    return std::min(index, count - 1);
}

std::optional<CopyError> replaceTarget(const QString& source, const QString& target)
{
    using Cause = CopyError::Cause;
    if (source.isEmpty())
        return CopyError{Cause::UnnamedSource, source, target, {}};
    // Opened before the target is touched, so a source that cannot be opened leaves the target
    // alone. The copy goes through this descriptor, so in must live until replaceFile returns.
    const files::Source in = files::openSource(source);
    if (in.error)
        return CopyError{Cause::Source, source, target, *in.error};
    if (auto error = files::replaceFile(target, files::Content::ofFile(in.fd.get(), in.size)))
        return CopyError{Cause::Target, source, target, *error};
    return std::nullopt;
}

std::optional<CopyError> updatePanorama(const QStringList& panoramas, const QString& target,
                                        const Draw& draw)
{
    const qsizetype index = pickIndex(panoramas.size(), draw());
    if (index < 0)
        return CopyError{CopyError::Cause::EmptyList, {}, target, {}};
    return replaceTarget(panoramas.at(index), target);
}

} // namespace skyvane::rotation
