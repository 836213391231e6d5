#include "gui/qt/dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace skyvane;

namespace {

// Runs whileOpen on the file dialog that showOpen brings up, then lets it go on.
std::optional<QString> withDialog(const gui::qt::Dialogs::Open& request,
                                  const std::function<void(QFileDialog*)>& whileOpen)
{
    gui::qt::QtDialogs dialogs;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || seen)
            return;
        seen = true;
        whileOpen(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    poll.start();
    QTimer::singleShot(10000, [&] {
        if (auto* open = QApplication::activeModalWidget())
            open->close(); // no dialog of ours came up: let the test fail instead of hanging
    });
    const std::optional<QString> chosen = dialogs.showOpen(nullptr, request);
    EXPECT_TRUE(seen) << "no Qt file dialog came up";
    return chosen;
}

// The names the dialog offers in its folder, after its filter.
QStringList offered(QFileDialog* dialog)
{
    QStringList names;
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    if (!view || !view->model())
        return names;
    QAbstractItemModel* model = view->model();
    QTest::qWait(300); // the model fills the folder in the background
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        names.append(model->index(row, 0, root).data().toString());
    names.sort();
    return names;
}

class FileDialog : public ::testing::Test {
protected:
    QTemporaryDir dir;
    gui::qt::Dialogs::Open request{"Select a Panorama File", "Bitmaps (*.bmp)", {}};

    void SetUp() override
    {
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
        EXPECT_EQ(offered(dialog), (QStringList{"STORM.BMP", "a.bmp"}));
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
        dialog->selectFile(fresh);
        // As the Open button does; a dialog for existing files only would refuse the name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(chosen, fresh);
    EXPECT_FALSE(QFile::exists(fresh));
}

} // namespace
