#pragma once

#include "qt_print.h"

#include <QByteArray>
#include <QString>

namespace skyvane::test {

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace skyvane::test
