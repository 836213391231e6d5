#include "ui/form1.h"

#include "rotation/interval.h"
#include "settings/settings_file.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/long_text_delegate.h"
#include "ui/twips.h"
#include "ui_Form1.h"

#include <QCloseEvent>
#include <QIcon>

// The resources live in a static library; nothing else would pull them into the program.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace skyvane::ui {

namespace {

constexpr int minuteMs = 60000;

const QString errorTitle = QStringLiteral("Skyvane error");

QString describe(const settings::Error& error, const char* what)
{
    return QStringLiteral("Could not %1 the settings file\n%2\n\nReason: %3.")
        .arg(QLatin1String(what), error.file, error.reason);
}

} // namespace

Form1::Form1(platform::Platform& platform, rotation::Draw draw, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<::Ui::Form1>()), platform_(platform),
      draw_(std::move(draw))
{
    // Before setupUi: changing the flags of a window re-creates it and drops its position.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    initResources();
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/skyvane/skyvane.png")));
    setFixedSize(size());
    move(twips(1656), twips(1272)); // uic sets only the size of a top-level window
    QFont pickerFont = ui->Command1->font();
    pickerFont.setPointSizeF(7.8);
    ui->Command1->setFont(pickerFont);

    ui->List1->setItemDelegate(new LongTextDelegate(ui->List1));
    ui->List1->setUniformItemSizes(true); // 100,000 entries must not be measured one by one

    savedial.title = QStringLiteral("Select a Panorama File");
    savedial.filter = QStringLiteral("Bitmaps (*.bmp)");

    connect(ui->Text1, &QLineEdit::textChanged, this, &Form1::onText1Changed);
    connect(ui->Command1, &QPushButton::clicked, this, &Form1::onPickTarget);
    connect(ui->Command5, &QPushButton::clicked, this, &Form1::onAddPanorama);
    connect(ui->Command4, &QPushButton::clicked, this, &Form1::onRemovePanorama);
    connect(ui->Command6, &QPushButton::clicked, this, &Form1::onUpdateNow);
    connect(ui->Command2, &QPushButton::clicked, this, &Form1::onSaveAndExit);
    connect(ui->Command3, &QPushButton::clicked, this, &Form1::onCancel);
    connect(ui->Command7, &QPushButton::clicked, this, &Form1::onAbout);
    connect(ui->Command8, &QPushButton::clicked, this, &Form1::onHelp);

    Timer1.setInterval(minuteMs);
    connect(&Timer1, &QTimer::timeout, this, &Form1::onTimer1Tick);
    Timer1.start();
}

Form1::~Form1() = default;

void Form1::load()
{
    firstpath = platform_.programFolder() + QLatin1Char('/');
    if (platform_.previousInstance()) {
        show();
        Timer1.stop();
    }
    tickcount = 0;
    readSettings();
    if (ui->List1->count() > 0)
        selectEntry(0);
    ui->Text1->setText(Sigpath);
    ui->Text3->setFocus();
}

int Form1::selectionIndex() const
{
    const QList<QListWidgetItem*> selected = ui->List1->selectedItems();
    return selected.isEmpty() ? -1 : ui->List1->row(selected.constFirst());
}

void Form1::onTimer1Tick()
{
    // A message box of the tick runs a nested event loop in which further ticks arrive.
    if (ticking_)
        return;
    ticking_ = true;
    if (rotation::countTick(tickcount, ui->Text3->text()) && readSettings()) {
        if (ui->List1->count() > 0)
            selectEntry(0);
        ui->Text1->setText(Sigpath);
        panoramaUpdate(rotation::Caller::Tick);
    }
    ticking_ = false;
}

void Form1::closeEvent(QCloseEvent* event)
{
    if (!isVisible()) {
        event->accept();
        platform_.endNow();
        return;
    }
    event->ignore();
    switch (tell(QStringLiteral("Do you want to save changes?"), platform::YesNoCancelQuestion,
                 QStringLiteral("Exit"))) {
    case platform::Yes:
        onSaveAndExit();
        break;
    case platform::No:
        platform_.endNow();
        break;
    default:
        break;
    }
}

void Form1::onText1Changed(const QString& text)
{
    Sigpath = text;
}

void Form1::onPickTarget()
{
    savedial.fileName.clear();
    platform_.showOpen(savedial);
    if (!savedial.fileName.isEmpty())
        ui->Text1->setText(savedial.fileName);
}

void Form1::onAddPanorama()
{
    savedial.fileName.clear();
    platform_.showOpen(savedial);
    if (savedial.fileName.isEmpty())
        return;
    ui->List1->insertItem(selectionIndex() + 1, savedial.fileName);
    // Inserting after the selected entry leaves the selection where it was, so the new entry
    // is the one just after it.
    selectEntry(selectionIndex() + 1);
}

void Form1::onRemovePanorama()
{
    for (int i = 0; i < ui->List1->count(); ++i) {
        if (ui->List1->item(i)->isSelected()) {
            delete ui->List1->takeItem(selectionIndex());
            return;
        }
    }
}

void Form1::onUpdateNow()
{
    panoramaUpdate(rotation::Caller::Button);
}

void Form1::onSaveAndExit()
{
    if (saveSettings())
        platform_.endNow();
}

void Form1::onCancel()
{
    platform_.endNow();
}

// Each showing makes the window afresh, so Help always opens on its first tab.
void Form1::onAbout()
{
    Form2 about(this);
    about.exec();
}

void Form1::onHelp()
{
    Form3 help(this);
    help.exec();
}

QString Form1::settingsPath() const
{
    return settings::pathIn(firstpath);
}

bool Form1::readSettings()
{
    settings::ReadResult result = settings::load(settingsPath());
    if (result.error) {
        // The background copy has nobody to tell at start; its next due update reports it.
        if (isVisible() || ticking_)
            tell(describe(*result.error, "read"), platform::OkOnly, errorTitle);
        return false;
    }
    ui->List1->clear();
    if (result.contents.target)
        Sigpath = *result.contents.target;
    if (result.contents.interval)
        ui->Text3->setText(*result.contents.interval);
    ui->List1->addItems(result.contents.panoramas);
    return true;
}

QStringList Form1::panoramas() const
{
    QStringList entries;
    entries.reserve(ui->List1->count());
    for (int i = 0; i < ui->List1->count(); ++i)
        entries.append(ui->List1->item(i)->text());
    return entries;
}

bool Form1::saveSettings()
{
    const auto error = settings::write(settingsPath(), {Sigpath, ui->Text3->text(), panoramas()});
    if (!error)
        return true;
    tell(describe(*error, "save"), platform::OkOnly, errorTitle);
    return false;
}

void Form1::selectEntry(int index)
{
    ui->List1->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void Form1::panoramaUpdate(rotation::Caller caller)
{
    if (Sigpath.isEmpty()) {
        const rotation::Message message = rotation::emptyTargetMessage(caller);
        tell(message.prompt, platform::OkOnly, message.title);
        return;
    }
    if (const auto error = rotation::updatePanorama(panoramas(), Sigpath, draw_)) {
        const rotation::Message message = rotation::copyFailedMessage(caller, *error);
        tell(message.prompt, platform::OkOnly, message.title);
    }
}

int Form1::tell(const QString& prompt, int style, const QString& title)
{
    const int answer = platform_.messageBox(prompt, style, title);
    // Ticks that fell while the message was open were not counted; the next interval starts
    // now that it is closed.
    if (ticking_)
        Timer1.start();
    return answer;
}

} // namespace skyvane::ui
