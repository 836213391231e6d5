#include "gui/qt/dialogs.h"

#include "gui/qt/desktop/title_bar.h"
#include "gui/qt/desktop/unasked_window.h"
#include "gui/qt/look.h"
#include "gui/qt/readable_entries.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTreeView>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace skyvane::gui::qt {

namespace {

// A message of the background copy comes unasked, perhaps while the user types into a settings
// window or another program. It maps without activation and with a user time of 0, which tells
// the window manager not to give it the focus, takes the keyboard only when the user asks (for
// the window managers that ignore that hint), and stays above the other windows so that it is
// seen; a click on it gives it the keyboard. exec() would make it modal, and Qt activates every
// modal window it maps; the hidden copy has no other window to block, so the box waits in an
// event loop of its own instead. Returns what exec() would.
int showAside(QMessageBox& box)
{
    box.setWindowModality(Qt::NonModal); // a message box is application modal from the start
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    desktop::takeKeyboardWhenAsked(&box);
    QEventLoop waiting;
    QObject::connect(&box, &QDialog::finished, &waiting, &QEventLoop::quit);
    box.show();
    waiting.exec();
    return box.result();
}

// The places a desktop's own chooser offers: home, the pictures folder (where panoramas are
// kept), the user's bookmarks (GTK's list, which GNOME's Files, Xfce's Thunar and others keep),
// the mounted volumes and the whole file system.
QList<QUrl> userPlaces()
{
    QList<QUrl> places;
    const auto add = [&places](const QString& folder) {
        const QUrl url = QUrl::fromLocalFile(folder);
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !places.contains(url))
            places.append(url);
    };
    add(QDir::homePath());
    add(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    add(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QFile bookmarks(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/gtk-3.0/bookmarks"));
    if (bookmarks.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!bookmarks.atEnd()) {
            // "file:///path/to/folder Label"; other schemes are remote places.
            const QString line = QString::fromUtf8(bookmarks.readLine()).trimmed();
            const QUrl url(line.section(u' ', 0, 0));
            if (url.isLocalFile())
                add(url.toLocalFile());
        }
    }
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (volume.isValid() && volume.isReady() &&
            (root.startsWith(QLatin1String("/media/")) ||
             root.startsWith(QLatin1String("/run/media/")) ||
             root.startsWith(QLatin1String("/mnt/"))))
            add(root);
    }
    add(QStringLiteral("/"));
    return places;
}

// Big enough that the Size, Type and Date columns show whole, and centred over the window it
// belongs to, inside that window's screen. Left alone, some window managers (openbox, xfwm4)
// put it in the screen's corner, over the settings window.
void fitColumnsAndCentre(QFileDialog& picker, QWidget* owner)
{
    const QFontMetrics metrics(picker.font());
    const int date = metrics.horizontalAdvance(
        QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat));
    if (auto* view = picker.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->resizeSection(0, metrics.horizontalAdvance(QLatin1Char('x')) * 40);
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("000.0 MiB")) + 24);
        header->resizeSection(2,
                              metrics.horizontalAdvance(QStringLiteral("Windows BMP image")) + 24);
        header->resizeSection(3, date + 24);
    }
    // The places show their names whole.
    if (auto* split = picker.findChild<QSplitter*>(QStringLiteral("splitter"))) {
        const int places = metrics.horizontalAdvance(QLatin1Char('x')) * 22;
        split->setSizes({places, std::max(1, picker.width() - places)});
    }
    // The dialog's frame is not known before it is shown; the owner's is the best guess.
    const QSize margins = owner ? owner->frameGeometry().size() - owner->size() : QSize(0, 0);
    QRect frame(QPoint(),
                picker.sizeHint().expandedTo(QSize(
                    metrics.horizontalAdvance(QLatin1Char('x')) * 120, metrics.height() * 28)) +
                    margins);
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    if (room.isValid())
        frame.setSize(frame.size().boundedTo(room.size()));
    frame.moveCenter(owner ? owner->frameGeometry().center() : room.center());
    if (room.isValid()) {
        frame.moveLeft(std::clamp(frame.left(), room.left(),
                                  std::max(room.left(), room.right() + 1 - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(),
                                 std::max(room.top(), room.bottom() + 1 - frame.height())));
    }
    picker.resize(frame.size() - margins);
    picker.move(frame.topLeft());
}

// The text layout breaks lines only between words, and a path is one word: a long one ran past
// the box's edge, which QMessageBox keeps within the screen, and its end was cut off. A
// zero-width space after each separator lets the path break there, and one every few dozen
// characters of a run that has none lets even a long name without separators wrap.
QString breakable(const QString& text)
{
    constexpr int longestRun = 40;
    constexpr QChar zeroWidthSpace(0x200B);
    QString shown;
    shown.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (const QChar c : text) {
        shown += c;
        if (c.isSpace()) {
            run = 0;
        } else if (c == QLatin1Char('/') || c == QLatin1Char('\\') || ++run >= longestRun) {
            shown += zeroWidthSpace;
            run = 0;
        }
    }
    return shown;
}

} // namespace

core::Answer QtDialogs::messageBox(QWidget* owner, const QString& prompt, core::MessageStyle style,
                                   const QString& title)
{
    using core::Answer;
    QMessageBox box(owner);
    desktop::followMaximizedSize(&box, true);
    look::followScale(&box);
    if (owner)
        desktop::dismissWhenMinimized(&box);
    box.setWindowTitle(title);
    box.setText(breakable(prompt));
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
                     [&prompt] { QGuiApplication::clipboard()->setText(prompt); });
    switch (owner ? box.exec() : showAside(box)) {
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

namespace {

// Qt's own dialog, whatever the desktop offers: it is the one that can belong to our window on
// every window system, it matches "*.bmp" whatever the case of the name (the GTK chooser that
// Debian's Qt 6.4 offers matches patterns case by case, and its Open mode refuses a name that
// does not exist), and it takes a name that does not exist yet, since the target may be
// created.
void prepare(QFileDialog& picker, QWidget* owner, const Dialogs::Open& request,
             QFileDialog::FileMode mode)
{
    // The settings file is the program's only stored state. Qt's dialog keeps its history, last
    // folder and sidebar in ~/.config/QtProject.conf, which every Qt program of the user
    // shares, and rewrites it at every use, even a cancelled one; the program uses no other
    // QSettings, so Qt's user settings are sent where nothing can be read or written.
    static const bool forgetting = [] {
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/nowhere"));
        return true;
    }();
    (void)forgetting;

    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setFileMode(mode);
    picker.setLabelText(QFileDialog::Accept, QFileDialog::tr("&Open"));
    picker.setSidebarUrls(userPlaces());
    for (QAbstractItemView* view : picker.findChildren<QAbstractItemView*>())
        keepEntriesReadable(view);
    if (!request.fileName.isEmpty())
        picker.selectFile(request.fileName);
    fitColumnsAndCentre(picker, owner);
    look::followScale(&picker);
}

} // namespace

std::optional<QString> QtDialogs::showOpen(QWidget* owner, const Open& request)
{
    QFileDialog picker(owner, request.title, QString(), request.filter);
    prepare(picker, owner, request, QFileDialog::AnyFile);
    if (picker.exec() == QDialog::Accepted && !picker.selectedFiles().isEmpty())
        return picker.selectedFiles().constFirst();
    return std::nullopt;
}

std::optional<QStringList> QtDialogs::showOpenMany(QWidget* owner, const Open& request)
{
    QFileDialog picker(owner, request.title, QString(), request.filter);
    prepare(picker, owner, request, QFileDialog::ExistingFiles);
    // A file dialog chooses files or a folder, never both; the folder it shows is the one a
    // folder entry names, one click away beside Open and Cancel.
    std::optional<QString> folder;
    if (!request.folderButton.isEmpty()) {
        if (auto* buttons = picker.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            QPushButton* takeFolder =
                buttons->addButton(request.folderButton, QDialogButtonBox::ActionRole);
            takeFolder->setObjectName(QStringLiteral("folderButton"));
            takeFolder->setAutoDefault(false);
            QObject::connect(takeFolder, &QPushButton::clicked, &picker, [&] {
                folder = picker.directory().absolutePath();
                QDialog& dialog = picker; // done() is public to a dialog's users
                dialog.done(QDialog::Accepted);
            });
        }
    }
    if (picker.exec() != QDialog::Accepted)
        return std::nullopt;
    if (folder)
        return QStringList{*folder};
    if (picker.selectedFiles().isEmpty())
        return std::nullopt;
    return picker.selectedFiles();
}

void QtDialogs::endNow()
{
    // quit() would first send close requests to every window; exit() leaves the event loop as
    // soon as the running handler returns.
    QCoreApplication::exit(0);
}

} // namespace skyvane::gui::qt
