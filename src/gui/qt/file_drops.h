#pragma once

#include "core/bytes.h"

#include <Qt>

#include <optional>

class QMimeData;

namespace skyvane::gui::qt {

// The local files a drag from a file manager carries (text/uri-list), as the bytes of their
// names: a name that is not UTF-8 arrives percent-encoded and keeps every byte. Nothing when
// the drag carries no local file; links to other machines are no files of this one.
std::optional<core::Entries> droppedFiles(const QMimeData* data);

// What the window tells the source it did with a drop: a copy where the source offers one, else
// a link. A drop that offers only a move is refused, since the source would delete what it
// took for moved.
std::optional<Qt::DropAction> dropActionFor(Qt::DropActions offered);

} // namespace skyvane::gui::qt
