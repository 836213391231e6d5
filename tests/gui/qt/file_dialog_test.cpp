#include "drawn.h"
#include "gui/qt/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace skyvane;

namespace {

// The dialog lists its folder from a thread of its own, and selects the name it was given once
// the folder is listed, whatever was typed or selected meanwhile: a test acts on it only after
// that, as a person, who sees the list first, does.
bool waitUntilListed(QFileDialog* dialog)
{
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model)
        return false;
    QObject here; // takes the connection with it when this returns
    bool listed = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &here, [&](const QString& folder) {
        listed |= folder == dialog->directory().path();
    });
    const QModelIndex folder = model->index(dialog->directory().path());
    return QTest::qWaitFor(
        [&] { return listed || (model->rowCount(folder) > 0 && !model->canFetchMore(folder)); },
        10000);
}

// Types a name into the dialog's name box, as a person does. (selectFile() leaves the box as it
// is while it has the keyboard focus, which depends on when the window became active.)
void typeName(QFileDialog* dialog, const QString& name)
{
    auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(box, nullptr);
    // What is typed takes the place of what the list had selected only in a box that has the
    // keyboard, in the active window.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }));
    box->selectAll();
    QTest::keyClicks(box, name);
}

// Runs whileOpen on the file dialog that show brings up, once it has listed its folder, then
// lets it go on; false when no dialog came up.
bool runWithDialog(const std::function<void()>& show,
                   const std::function<void(QFileDialog*)>& whileOpen)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        EXPECT_TRUE(waitUntilListed(dialog)) << "the dialog never listed its folder";
        whileOpen(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    QTimer::singleShot(10000, [&] {
        if (auto* open = QApplication::activeModalWidget())
            open->close(); // no dialog of ours came up: let the test fail instead of hanging
    });
    show();
    return seen;
}

std::optional<QString> withDialog(const gui::qt::Dialogs::Open& request,
                                  const std::function<void(QFileDialog*)>& whileOpen,
                                  QWidget* owner = nullptr)
{
    gui::qt::QtDialogs dialogs;
    std::optional<QString> chosen;
    EXPECT_TRUE(runWithDialog([&] { chosen = dialogs.showOpen(owner, request); }, whileOpen))
        << "no Qt file dialog came up";
    return chosen;
}

// The same with Add's dialog, which takes many files or a folder.
std::optional<QStringList> withManyDialog(const gui::qt::Dialogs::Open& request,
                                          const std::function<void(QFileDialog*)>& whileOpen)
{
    gui::qt::QtDialogs dialogs;
    std::optional<QStringList> chosen;
    EXPECT_TRUE(runWithDialog([&] { chosen = dialogs.showOpenMany(nullptr, request); }, whileOpen))
        << "no Qt file dialog came up";
    return chosen;
}

// The names the dialog offers in its folder, after its filter, once they are the expected ones
// (the folder is listed from a thread of its own) or a few seconds went by.
QStringList offered(QFileDialog* dialog, const QStringList& expected)
{
    QStringList names;
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    if (!view || !view->model())
        return names;
    const auto look = [&] {
        names.clear();
        QAbstractItemModel* model = view->model();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < model->rowCount(root); ++row)
            names.append(model->index(row, 0, root).data().toString());
        names.sort();
        return names == expected;
    };
    static_cast<void>(QTest::qWaitFor(look, 5000));
    return names;
}

class FileDialog : public ::testing::Test {
protected:
    QTemporaryDir dir;
    gui::qt::Dialogs::Open request{"Select a Panorama File", "Bitmaps (*.bmp)", {}};

    void SetUp() override
    {
        // The dialog reads the user's bookmarks, and a test writes some: never the user's own.
        ASSERT_FALSE(qgetenv("XDG_CONFIG_HOME").isEmpty())
            << "give the test a configuration folder of its own in XDG_CONFIG_HOME";
        for (const char* name : {"a.bmp", "STORM.BMP", "notes.txt"}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        request.fileName = dir.filePath("a.bmp"); // opens in that folder
    }
};

// Whatever the desktop's theme would offer, the dialog is Qt's own: it can belong to the
// settings window everywhere, and it matches "*.bmp" whatever the case of the name.
TEST_F(FileDialog, OffersEveryBitmapWhateverTheCaseOfItsName)
{
    (void)withDialog(request, [&](QFileDialog* dialog) {
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->windowTitle(), "Select a Panorama File");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Bitmaps (*.bmp)"});
        const QStringList bitmaps{"STORM.BMP", "a.bmp"};
        EXPECT_EQ(offered(dialog, bitmaps), bitmaps);
    });
    if (const QByteArray theme = qgetenv("SKYVANE_EXPECT_THEME"); !theme.isEmpty()) {
        QFile maps("/proc/self/maps");
        ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
        EXPECT_TRUE(maps.readAll().contains("libq" + theme + ".so"))
            << "the " << theme.toStdString() << " platform theme is not loaded";
    }
}

TEST_F(FileDialog, TakesTheNameOfAFileThatDoesNotExistYet)
{
    const QString fresh = dir.filePath("new target.bmp");
    const std::optional<QString> chosen = withDialog(request, [&](QFileDialog* dialog) {
        typeName(dialog, fresh);
        // As the Open button does; a dialog for existing files only would refuse the name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(chosen, fresh);
    EXPECT_FALSE(QFile::exists(fresh));
}

// Add's dialog: several names typed at once come back in the order typed (of existing files
// only), and its folder button gives the folder it shows; title and filter are as drawn.
TEST_F(FileDialog, AddsDialogTakesManyFilesOrTheFolderItShows)
{
    request.folderButton = "Add this &folder";
    const std::optional<QStringList> two = withManyDialog(request, [&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Select a Panorama File");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Bitmaps (*.bmp)"});
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        typeName(dialog, R"("STORM.BMP" "a.bmp")");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(two, (QStringList{dir.filePath("STORM.BMP"), dir.filePath("a.bmp")}));

    const std::optional<QStringList> folder = withManyDialog(request, [&](QFileDialog* dialog) {
        auto* button = dialog->findChild<QPushButton*>("folderButton");
        ASSERT_NE(button, nullptr) << "no folder button";
        EXPECT_EQ(button->text(), "Add this &folder");
        button->click();
    });
    EXPECT_EQ(folder, QStringList{QDir(dir.path()).absolutePath()});
}

// The settings file is the only stored state: the dialog writes nothing of Qt's own (its
// history and last folder in QtProject.conf, which all Qt programs of the user share), whether
// it was cancelled or a file was chosen. The test's XDG_CONFIG_HOME is a folder of its own.
TEST_F(FileDialog, RemembersNothingOutsideTheProgram)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(config.startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))))
        << "the test must not touch the user's own configuration";
    QFile::remove(config + "/QtProject.conf"); // left by an older build
    (void)withDialog(request, [](QFileDialog*) {});
    (void)withDialog(request, [&](QFileDialog* dialog) {
        typeName(dialog, dir.filePath("a.bmp"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_FALSE(QFile::exists(config + "/QtProject.conf"));
}

// The places a desktop's chooser offers: home, the user's bookmarks (GTK's list), the whole
// file system; a remote bookmark, which Qt's dialog cannot open, is left out.
TEST_F(FileDialog, OffersTheUsersPlaces)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QTemporaryDir marked;
    ASSERT_TRUE(QDir().mkpath(config + "/gtk-3.0"));
    QFile bookmarks(config + "/gtk-3.0/bookmarks");
    ASSERT_TRUE(bookmarks.open(QIODevice::WriteOnly));
    bookmarks.write(QUrl::fromLocalFile(marked.path()).toEncoded() +
                    " Panoramas\nsftp://host/srv\n");
    bookmarks.close();
    (void)withDialog(request, [&](QFileDialog* dialog) {
        const QList<QUrl> places = dialog->sidebarUrls();
        EXPECT_TRUE(places.contains(QUrl::fromLocalFile(QDir::homePath())));
        EXPECT_TRUE(places.contains(QUrl::fromLocalFile(marked.path())));
        EXPECT_TRUE(places.contains(QUrl::fromLocalFile("/")));
        EXPECT_FALSE(places.contains(QUrl("sftp://host/srv")));
    });
    bookmarks.remove();
}

// Centred over the window it belongs to, and wide enough that no column is cut.
TEST_F(FileDialog, OpensCentredOverItsWindowWithItsColumnsWhole)
{
    QWidget owner;
    owner.setGeometry(150, 120, 382, 246);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    (void)withDialog(
        request,
        [&](QFileDialog* dialog) {
            const QRect room = owner.screen()->availableGeometry();
            const QRect frame = dialog->frameGeometry();
            EXPECT_TRUE(room.contains(frame))
                << "the dialog leaves the screen: " << frame.x() << "," << frame.y() << " "
                << frame.width() << "x" << frame.height() << " on " << room.width() << "x"
                << room.height();
            if (frame.width() < room.width() && frame.height() < room.height()) {
                const QPoint off = frame.center() - owner.frameGeometry().center();
                // Where the screen leaves room, exactly over the window's centre.
                if (frame.left() > room.left() && frame.right() < room.right()) {
                    EXPECT_LE(std::abs(off.x()), 1);
                }
                if (frame.top() > room.top() && frame.bottom() < room.bottom()) {
                    EXPECT_LE(std::abs(off.y()), 1);
                }
            }
            auto* view = dialog->findChild<QTreeView*>("treeView");
            ASSERT_NE(view, nullptr);
            QAbstractItemModel* model = view->model();
            const QModelIndex root = view->rootIndex();
            ASSERT_GT(model->rowCount(root), 0);
            const QFontMetrics metrics(view->font());
            for (int column = 1; column <= 3; ++column) {
                const QString shown = model->index(0, column, root).data().toString();
                EXPECT_GE(view->header()->sectionSize(column), metrics.horizontalAdvance(shown))
                    << "column " << column << " cuts '" << shown.toStdString() << "'";
            }
        },
        &owner);
}

} // namespace

// Every place and every file reads, in the style the test runs under, while the name box has
// the keyboard (Adwaita's dark style drew both lists grey on dark then).
TEST_F(FileDialog, EveryEntryReadsWhileTheNameBoxHasTheKeyboard)
{
    test::skipUnlessTheStyleAskedFor();
    (void)withDialog(request, [&](QFileDialog* dialog) {
        typeName(dialog, QString());
        for (const char* name : {"sidebar", "treeView"}) {
            auto* view = dialog->findChild<QAbstractItemView*>(name);
            ASSERT_NE(view, nullptr) << name;
            QCoreApplication::processEvents();
            const QModelIndex root = view->rootIndex();
            ASSERT_GT(view->model()->rowCount(root), 0) << name;
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                const QModelIndex entry = view->model()->index(row, 0, root);
                if (view->selectionModel()->isSelected(entry))
                    continue; // in the style's colours of a selection
                EXPECT_GE(test::entryContrast(view, entry), 4.5)
                    << name << " entry " << entry.data().toString().toStdString();
            }
        }
    });
}
