#include "gui/qt/dialogs.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QShortcut>
#include <QWidget>

namespace skyvane::gui::qt {

core::Answer QtDialogs::messageBox(QWidget* owner, const QString& prompt, core::MessageStyle style,
                                   const QString& title)
{
    using core::Answer;
    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(prompt);
    box.setTextFormat(Qt::PlainText);
    if (style == core::MessageStyle::YesNoCancelQuestion) {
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
        return style == core::MessageStyle::YesNoCancelQuestion ? Answer::Cancel : Answer::Ok;
    }
}

std::optional<QString> QtDialogs::showOpen(QWidget* owner, const Open& request)
{
    // Qt's own dialog, whatever the desktop offers: it is the one that can belong to our window
    // on every window system, it matches "*.bmp" whatever the case of the name (the GTK
    // chooser does not), and it takes a name that does not exist yet, since the target may be
    // created.
    QFileDialog picker(owner, request.title, QString(), request.filter);
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setFileMode(QFileDialog::AnyFile);
    picker.setLabelText(QFileDialog::Accept, QFileDialog::tr("&Open"));
    if (!request.fileName.isEmpty())
        picker.selectFile(request.fileName);
    if (picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty())
        return picker.selectedFiles().constFirst();
    return std::nullopt;
}

void QtDialogs::endNow()
{
    // quit() would first send close requests to every window; exit() leaves the event loop as
    // soon as the running handler returns.
    QCoreApplication::exit(0);
}

} // namespace skyvane::gui::qt
