#pragma once

#include "files/file_error.h"
#include "qt_print.h"

#include <QByteArray>
#include <QString>

#include <string>

#include <sys/resource.h>

namespace skyvane::test {

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

// The error as a test failure shows it: problem, path and errno text.
std::string describe(const files::Error& error);

// For its lifetime, files this process writes cannot grow past the given size (RLIMIT_FSIZE);
// the test mains ignore SIGXFSZ, as the program does, so a write past it fails with EFBIG.
// Root ignores file modes; this is how tests make a write fail as root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

} // namespace skyvane::test
