/*
 * Carries out the platform services with Qt: modal message boxes and Open dialogs over the active
 * window, the program's folder, the check for another copy, and the end of the event loop. Dialog
 * results are translated into the numeric answers and the FileDialog state that callers read.
 */
#include "platform/qt_platform.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace skyvane::platform {

QtPlatform::QtPlatform() = default;
QtPlatform::~QtPlatform() = default;

QString QtPlatform::programFolder() const
{
    return QCoreApplication::applicationDirPath();
}

bool QtPlatform::previousInstance()
{
    // Made on the first question and then kept, since the registry's lock file marks this copy as
    // alive only while the registry exists.
    if (!registry_)
        registry_ = std::make_unique<InstanceRegistry>(programFolder());
    return registry_->previousInstance();
}

int QtPlatform::messageBox(const QString& prompt, int style, const QString& title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(prompt);
    if (style == YesNoCancelQuestion) {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    case QMessageBox::Cancel:
        return Cancel;
    default:
        // Ok has no case above, so the one-button box ends here and gives 1.
        return style == YesNoCancelQuestion ? Cancel : Ok;
    }
}

void QtPlatform::showOpen(FileDialog& dialog)
{
    QFileDialog picker(QApplication::activeWindow(), dialog.title, QString(), dialog.filter);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setFileMode(QFileDialog::ExistingFile);
    if (!dialog.fileName.isEmpty())
        picker.selectFile(dialog.fileName);
    // A cancel leaves fileName alone, so a caller that clears it first can tell a cancel by the
    // empty name.
    if (picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty())
        dialog.fileName = picker.selectedFiles().constFirst();
}

void QtPlatform::endNow()
{
    // quit() would first send close requests to every window; exit() leaves the event loop as
    // soon as the running handler returns.
    QCoreApplication::exit(0);
}

} // namespace skyvane::platform
