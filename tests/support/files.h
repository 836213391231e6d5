#pragma once

#include <QByteArray>
#include <QString>

namespace skyvane::test {

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace skyvane::test
