#include "gui/qt/file_drops.h"

#include <QByteArray>
#include <QMimeData>
#include <QUrl>

namespace skyvane::gui::qt {

std::optional<core::Entries> droppedFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    core::Entries files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // QUrl::toLocalFile() would read the decoded bytes as UTF-8 and lose the others.
        const QByteArray path =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        if (!path.isEmpty())
            files.emplace_back(path.constData(), static_cast<std::size_t>(path.size()));
    }
    if (files.empty())
        return std::nullopt;
    return files;
}

std::optional<Qt::DropAction> dropActionFor(Qt::DropActions offered)
{
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    return std::nullopt;
}

} // namespace skyvane::gui::qt
