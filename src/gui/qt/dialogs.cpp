#include "platform/qt_platform.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QShortcut>
#include <QWidget>

namespace skyvane::platform {

QString QtPlatform::programFolder() const
{
    return QCoreApplication::applicationDirPath();
}

bool QtPlatform::previousInstance()
{
    if (!registry_)
        registry_.emplace(programFolder());
    return registry_->previousInstance();
}

void QtPlatform::setOwner(QWidget* owner)
{
    owner_ = owner;
}

QWidget* QtPlatform::ownerIfShown() const
{
    return owner_ && owner_->isVisible() ? owner_.data() : nullptr;
}

Answer QtPlatform::messageBox(const QString& prompt, MessageStyle style, const QString& title)
{
    QMessageBox box(ownerIfShown());
    box.setWindowTitle(title);
    box.setText(prompt);
    if (style == MessageStyle::YesNoCancelQuestion) {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setIcon(QMessageBox::NoIcon);
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Ctrl+C copies the text, as it does in a message box on Windows, so that a path or a
    // reason can be pasted into a file manager or a report.
    QShortcut copy(QKeySequence::Copy, &box);
    QObject::connect(&copy, &QShortcut::activated, &box,
                     [&box] { QGuiApplication::clipboard()->setText(box.text()); });
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return style == MessageStyle::YesNoCancelQuestion ? Answer::Cancel : Answer::Ok;
    }
}

void QtPlatform::showOpen(FileDialog& dialog)
{
    // Qt's own dialog, whatever the desktop offers: it is the one that can belong to our window
    // on every window system, it matches "*.bmp" whatever the case of the name (the GTK
    // chooser does not), and it takes a name that does not exist yet, since the target may be
    // created.
    QFileDialog picker(ownerIfShown(), dialog.title, QString(), dialog.filter);
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setFileMode(QFileDialog::AnyFile);
    picker.setLabelText(QFileDialog::Accept, QFileDialog::tr("&Open"));
    if (!dialog.fileName.isEmpty())
        picker.selectFile(dialog.fileName);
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
