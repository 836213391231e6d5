#pragma once

#include "core/bytes.h"

#include <QByteArray>
#include <QString>

// The one place where the core's bytes become Qt's text and back. Bytes that the local 8-bit
// encoding cannot read show as U+FFFD; they reach the core again only if the user edits them.
namespace skyvane::gui::qt {

inline QString toText(const core::Bytes& bytes)
{
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline core::Bytes toBytes(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace skyvane::gui::qt
