#include "ui/form1.h"

#include "rotation/interval.h"
#include "settings/settings_file.h"
#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/long_text_delegate.h"
#include "ui/look.h"
#include "ui/texts.h"
#include "ui/twips.h"
#include "ui_form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QSessionManager>
#include <QValidator>

namespace skyvane::windows {

namespace {

constexpr int minuteMs = 60000;

using platform::Answer;
using platform::MessageStyle;

// Text1 and Text3 hold one line each: a pasted line break is dropped, so that no value can
// shift the lines of the settings file.
class SingleLine final : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            if (input.at(i) == u'\n' || input.at(i) == u'\r') {
                input.remove(i, 1);
                if (i < pos)
                    --pos;
            }
        }
        return Acceptable;
    }
};

} // namespace

Form1::Form1(platform::Platform& platform, rotation::Draw draw, QWidget* parent)
    : QWidget(parent), platform_(platform), draw_(std::move(draw))
{
    // Before the controls are built: changing the flags of a window re-creates it and drops
    // its position.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Skyvane v1.0"));

    savedial.title = QStringLiteral("Select a Panorama File");
    savedial.filter = QStringLiteral("Bitmaps (*.bmp)");

    connect(qApp, &QGuiApplication::commitDataRequest, this, &Form1::onLogout);

    Timer1.setInterval(minuteMs);
    connect(&Timer1, &QTimer::timeout, this, &Form1::onTimer1Tick);
    Timer1.start();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    look::loadFonts();
    look::useProgramIcon();
    controls = std::make_unique<::Ui::Form1>();
    controls->setupUi(this);
    setWindowIcon(look::programIcon());
    setFixedSize(size());
    move(twips(1656), twips(1272)); // uic sets only the size of a top-level window

    // The drawn face of "..." is rarely installed; the families are looked up once, here.
    QFont pickerFont = controls->Command1->font();
    pickerFont.setFamilies(
        {QStringLiteral("Times New Roman MT Extra Bold"), QStringLiteral("Liberation Sans")});
    pickerFont.setPointSizeF(7.8);
    controls->Command1->setFont(pickerFont);

    controls->List1->setItemDelegate(new LongTextDelegate(controls->List1));
    controls->List1->setUniformItemSizes(true); // 100,000 entries must not be measured one by one
    controls->Text1->setValidator(new SingleLine(controls->Text1));
    controls->Text3->setValidator(new SingleLine(controls->Text3));

    // Filled before the change rule is connected: the drawn text of Text1 is not a change.
    controls->Text1->setText(shown.Text1);
    controls->Text3->setText(shown.Text3);
    controls->List1->addItems(shown.List1);
    if (shown.selection >= 0)
        controls->List1->setCurrentRow(shown.selection, QItemSelectionModel::ClearAndSelect);

    connect(controls->Text1, &QLineEdit::textChanged, this, [this](const QString& text) {
        shown.Text1 = text;
        Sigpath = text;
    });
    connect(controls->Text3, &QLineEdit::textChanged, this,
            [this](const QString& text) { shown.Text3 = text; });
    connect(controls->List1, &QListWidget::itemSelectionChanged, this, &Form1::followListSelection);
    connect(controls->Command1, &QPushButton::clicked, this, &Form1::onPickTarget);
    connect(controls->Command5, &QPushButton::clicked, this, &Form1::onAddPanorama);
    connect(controls->Command4, &QPushButton::clicked, this, &Form1::onRemovePanorama);
    connect(controls->Command6, &QPushButton::clicked, this, &Form1::onUpdateNow);
    connect(controls->Command2, &QPushButton::clicked, this, &Form1::onSaveAndExit);
    connect(controls->Command3, &QPushButton::clicked, this, &Form1::onCancel);
    connect(controls->Command7, &QPushButton::clicked, this, &Form1::onAbout);
    connect(controls->Command8, &QPushButton::clicked, this, &Form1::onHelp);
    look::clickButtonsOnReturn(this);
}

void Form1::load()
{
    firstpath = platform_.programFolder() + QLatin1Char('/');
    if (platform_.previousInstance()) {
        buildControls();
        show();
        Timer1.stop();
    }
    tickcount = 0;
    reloadSettings();
    if (controls)
        controls->Text3->setFocus();
}

void Form1::onTimer1Tick()
{
    // A message box of the tick runs a nested event loop in which further ticks arrive.
    if (ticking_)
        return;
    ticking_ = true;
    const int messagesBefore = messagesShown_;
    if (rotation::countTick(tickcount, shown.Text3) && reloadSettings())
        panoramaUpdate(rotation::Caller::Tick);
    // Ticks that fell while a message waited for a person were not counted; the next interval
    // starts now that it is closed.
    if (messagesShown_ != messagesBefore)
        Timer1.start();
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
    askToSave();
}

void Form1::onLogout(QSessionManager& session)
{
    // The background copy has nothing to save; it ends with the session. A settings copy asks,
    // where the session manager lets it.
    if (!isVisible() || !session.allowsInteraction())
        return;
    if (!askToSave())
        session.cancel();
    session.release();
}

bool Form1::askToSave()
{
    switch (tell(texts::saveQuestion, MessageStyle::YesNoCancelQuestion, texts::exitTitle)) {
    case Answer::Yes:
        // A save that fails keeps the window and its edits, and refuses the close.
        return saveAndExit();
    case Answer::No:
        platform_.endNow();
        return true;
    case Answer::Ok:
    case Answer::Cancel:
        break;
    }
    return false;
}

void Form1::changeEvent(QEvent* event)
{
    look::keepUnmaximized(this, event);
    QWidget::changeEvent(event);
}

void Form1::onPickTarget()
{
    const QString name = askForFile();
    if (!name.isEmpty())
        setText1(name);
}

void Form1::onAddPanorama()
{
    const QString name = askForFile();
    if (name.isEmpty())
        return;
    insertEntry(selectionIndex() + 1, name);
    // Inserting after the selected entry leaves the selection index as it was, so the new entry
    // is the one just after it.
    selectEntry(selectionIndex() + 1);
}

void Form1::onRemovePanorama()
{
    // One entry at most is selected, so the selected entry is the one at the selection index;
    // which entry is selected afterwards is the list control's choice.
    if (selectionIndex() >= 0)
        removeEntry(selectionIndex());
}

void Form1::onUpdateNow()
{
    panoramaUpdate(rotation::Caller::Button);
}

void Form1::onSaveAndExit()
{
    saveAndExit();
}

bool Form1::saveAndExit()
{
    if (!saveSettings())
        return false;
    platform_.endNow();
    return true;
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

void Form1::setText1(const QString& text)
{
    shown.Text1 = text;
    Sigpath = text;
    if (controls)
        controls->Text1->setText(text);
}

void Form1::setText3(const QString& text)
{
    shown.Text3 = text;
    if (controls)
        controls->Text3->setText(text);
}

void Form1::setEntries(const QStringList& entries)
{
    shown.List1 = entries;
    shown.selection = -1;
    if (controls) {
        controls->List1->clear();
        controls->List1->addItems(entries);
        followListSelection();
    }
}

void Form1::insertEntry(int index, const QString& entry)
{
    shown.List1.insert(index, entry);
    if (controls) {
        controls->List1->insertItem(index, entry);
        followListSelection();
    } else if (shown.selection >= index) {
        ++shown.selection;
    }
}

void Form1::removeEntry(int index)
{
    shown.List1.removeAt(index);
    if (controls) {
        delete controls->List1->takeItem(index);
        followListSelection();
    } else if (shown.selection == index) {
        shown.selection = -1;
    } else if (shown.selection > index) {
        --shown.selection;
    }
}

void Form1::selectEntry(int index)
{
    shown.selection = index;
    if (controls)
        controls->List1->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void Form1::followListSelection()
{
    const QList<QListWidgetItem*> selected = controls->List1->selectedItems();
    shown.selection = selected.isEmpty() ? -1 : controls->List1->row(selected.constFirst());
}

QString Form1::settingsPath() const
{
    return settings::pathIn(firstpath);
}

bool Form1::reloadSettings()
{
    const bool read = readSettings();
    if (!shown.List1.isEmpty())
        selectEntry(0);
    setText1(Sigpath);
    return read;
}

bool Form1::readSettings()
{
    const settings::ReadResult result = settings::load(settingsPath());
    if (result.error) {
        // The background copy has nobody to tell at start; its next due update reports it.
        if (isVisible() || ticking_)
            tell(texts::settingsFailed("read", *result.error), MessageStyle::OkOnly,
                 texts::errorTitle);
        return false;
    }
    if (result.contents.target)
        Sigpath = *result.contents.target;
    if (result.contents.interval)
        setText3(*result.contents.interval);
    setEntries(result.contents.panoramas);
    return true;
}

bool Form1::saveSettings()
{
    const auto error = settings::write(settingsPath(), {Sigpath, shown.Text3, shown.List1});
    if (!error)
        return true;
    tell(texts::settingsFailed("save", *error), MessageStyle::OkOnly, texts::errorTitle);
    return false;
}

QString Form1::askForFile()
{
    savedial.fileName.clear();
    platform_.showOpen(savedial);
    if (settings::holdsLineBreak(savedial.fileName)) {
        tell(texts::lineBreakInName(savedial.fileName), MessageStyle::OkOnly, texts::errorTitle);
        return {};
    }
    return savedial.fileName;
}

void Form1::panoramaUpdate(rotation::Caller caller)
{
    if (Sigpath.isEmpty()) {
        const texts::Message message = texts::emptyTarget(caller);
        tell(message.prompt, MessageStyle::OkOnly, message.title);
        return;
    }
    if (const auto error = rotation::updatePanorama(shown.List1, Sigpath, draw_)) {
        const texts::Message message = texts::copyFailed(caller, *error);
        tell(message.prompt, MessageStyle::OkOnly, message.title);
    }
}

Answer Form1::tell(const QString& prompt, MessageStyle style, const QString& title)
{
    look::useProgramIcon(); // so that a message of the hidden copy shows it in the taskbar
    ++messagesShown_;
    return platform_.messageBox(prompt, style, title);
}

} // namespace skyvane::windows
