#include "gui/qt/form1_window.h"

#include "core/texts.h"
#include "core/twips.h"
#include "gui/qt/accessible_text.h"
#include "gui/qt/desktop/title_bar.h"
#include "gui/qt/form2_window.h"
#include "gui/qt/form3_window.h"
#include "gui/qt/long_text_delegate.h"
#include "gui/qt/look.h"
#include "gui/qt/text.h"
#include "ui_form1.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QScopedValueRollback>
#include <QValidator>

#include <limits>

namespace skyvane::gui::qt {

namespace {

constexpr int minuteMs = 60000;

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

// A plain top-level widget is a "filler" to a screen reader; the settings window is a window
// of its own, announced by its title.
QAccessibleInterface* settingsWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(Form1Window::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

Form1Window::Form1Window(Dialogs& dialogs, QWidget* parent) : QWidget(parent), dialogs_(dialogs)
{
    // Before the controls are built: changing the flags of a window re-creates it and drops
    // its position.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(toText(core::Bytes(core::texts::captions::Form1)));
    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(minuteMs);
    connect(&Timer1, &QTimer::timeout, this, [this] { rules_->timer1Tick(); });
    Timer1.start();
}

Form1Window::~Form1Window() = default;

void Form1Window::attach(core::Form1& rules)
{
    rules_ = &rules;
}

void Form1Window::buildControls()
{
    look::loadFonts();
    look::useProgramIcon();
    QAccessible::installFactory(settingsWindowAccessible);
    QAccessible::installFactory(accessible::textBoxFactory);
    controls = std::make_unique<::Ui::Form1>();
    {
        // A line edit lays its empty text out in the application's font before it takes its
        // own; while the controls are built, the application's font is the window's, so that
        // no face the window never shows is looked up before its first paint.
        const QFont applicationFont = QApplication::font();
        QFont windowFont = applicationFont; // with the program's hinting
        windowFont.setFamilies({QStringLiteral("Liberation Sans")});
        windowFont.setPointSize(8);
        QApplication::setFont(windowFont);
        controls->setupUi(this);
        QApplication::setFont(applicationFont);
    }
    namespace captions = core::texts::captions;
    for (const auto& [control, caption] :
         {std::pair<QWidget*, std::string_view>{controls->Label2, captions::Label2},
          {controls->Label4, captions::Label4},
          {controls->Label3, captions::Label3},
          {controls->Command6, captions::Command6},
          {controls->Command7, captions::Command7},
          {controls->Command8, captions::Command8},
          {controls->Command5, captions::Command5},
          {controls->Command4, captions::Command4},
          {controls->Command1, captions::Command1},
          {controls->Command2, captions::Command2},
          {controls->Command3, captions::Command3}})
        control->setProperty("text", toText(core::Bytes(caption)));
    setWindowIcon(look::programIcon());
    setFixedSize(size());
    desktop::followMaximizedSize(this);
    // uic sets only the size of a top-level window.
    move(core::pixels(look::settingsWindowDrawnAt.x()),
         core::pixels(look::settingsWindowDrawnAt.y()));

    // The drawn face of "..." is rarely installed. Asked for where it is missing, it costs a
    // search through every font of the machine before the first paint, and Liberation Sans is
    // drawn all the same; the list of installed families is at hand without such a search.
    const QString drawnFace = QStringLiteral("Times New Roman MT Extra Bold");
    QFont pickerFont = controls->Command1->font();
    if (QFontDatabase::families().contains(drawnFace))
        pickerFont.setFamilies({drawnFace, QStringLiteral("Liberation Sans")});
    else
        pickerFont.setFamilies({QStringLiteral("Liberation Sans")});
    pickerFont.setPointSizeF(7.8);
    controls->Command1->setFont(pickerFont);

    controls->List1->setModel(&entries_);
    controls->List1->setItemDelegate(new LongTextDelegate(controls->List1));
    controls->List1->setUniformItemSizes(true); // 100,000 entries must not be measured one by one
    // Even of the same size, every row is placed once; a long list is placed in batches between
    // paints, so that the window is drawn at once and its scroll bar grows while it is shown.
    controls->List1->setLayoutMode(QListView::Batched);
    controls->List1->setBatchSize(1000);
    for (QLineEdit* edit : {controls->Text1, controls->Text3}) {
        edit->setValidator(new SingleLine(edit));
        // A line of the settings file may be longer than a text box takes by default; what was
        // loaded must be saved whole.
        edit->setMaxLength(std::numeric_limits<int>::max());
    }

    // Only what the user types is an event for the rules; what they show comes from them.
    connect(controls->Text1, &QLineEdit::textEdited, this,
            [this](const QString& text) { rules_->text1Change(toBytes(text)); });
    connect(controls->Text3, &QLineEdit::textEdited, this,
            [this](const QString& text) { rules_->text3Change(toBytes(text)); });
    connect(controls->List1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Form1Window::followListSelection);
    connect(controls->Command1, &QPushButton::clicked, this, [this] { rules_->pickTarget(); });
    connect(controls->Command5, &QPushButton::clicked, this, [this] { rules_->addPanorama(); });
    connect(controls->Command4, &QPushButton::clicked, this, [this] { rules_->removePanorama(); });
    connect(controls->Command6, &QPushButton::clicked, this, [this] { rules_->updateNow(); });
    connect(controls->Command2, &QPushButton::clicked, this, [this] { rules_->saveAndExit(); });
    connect(controls->Command3, &QPushButton::clicked, this, [this] { rules_->cancel(); });
    connect(controls->Command7, &QPushButton::clicked, this, [this] { rules_->about(); });
    connect(controls->Command8, &QPushButton::clicked, this, [this] { rules_->help(); });
    look::clickButtonsOnReturn(this);
}

void Form1Window::makeVisible()
{
    buildControls();
    show();
    controls->Text3->setFocus();
}

void Form1Window::setTimerEnabled(bool enabled)
{
    if (enabled)
        Timer1.start();
    else
        Timer1.stop();
}

void Form1Window::restartTimer()
{
    Timer1.start();
}

void Form1Window::showText1(const core::Bytes& text)
{
    if (controls)
        controls->Text1->setText(toText(text));
}

void Form1Window::showText3(const core::Bytes& text)
{
    if (controls)
        controls->Text3->setText(toText(text));
}

void Form1Window::showEntries(const core::Entries& entries)
{
    if (!controls)
        return;
    const QScopedValueRollback quiet(showingRules_, true);
    entries_.reset(entries);
}

void Form1Window::insertEntry(std::size_t index, const core::Bytes& /*entry*/)
{
    if (!controls)
        return;
    const QScopedValueRollback quiet(showingRules_, true);
    entries_.inserted(index);
}

void Form1Window::removeEntry(std::size_t index)
{
    if (!controls)
        return;
    const QScopedValueRollback quiet(showingRules_, true);
    entries_.removed(index);
}

void Form1Window::selectEntry(int index)
{
    if (!controls)
        return;
    const QScopedValueRollback quiet(showingRules_, true);
    QItemSelectionModel* selection = controls->List1->selectionModel();
    if (index < 0)
        selection->clear();
    else
        selection->setCurrentIndex(entries_.index(index), QItemSelectionModel::ClearAndSelect);
}

void Form1Window::followListSelection()
{
    if (showingRules_)
        return;
    const QModelIndexList selected = controls->List1->selectionModel()->selectedRows();
    rules_->list1Select(selected.isEmpty() ? -1 : selected.constFirst().row());
}

QWidget* Form1Window::ownerIfShown()
{
    return isVisible() ? this : nullptr;
}

core::Answer Form1Window::messageBox(const core::Bytes& prompt, core::MessageStyle style,
                                     const core::Bytes& title)
{
    look::useProgramIcon(); // so that a message of the hidden copy shows it in the taskbar
    return dialogs_.messageBox(ownerIfShown(), toText(prompt), style, toText(title));
}

core::Choice Form1Window::showOpen(core::FileDialog& dialog)
{
    const std::optional<QString> chosen = dialogs_.showOpen(
        ownerIfShown(), {toText(dialog.title), toText(dialog.filterName), toText(dialog.fileName)});
    if (!chosen)
        return core::Choice::Cancelled;
    dialog.fileName = toBytes(*chosen);
    return core::Choice::Chosen;
}

// Each showing makes the window afresh, so Help always opens on its first tab.
void Form1Window::showHelp()
{
    Form3Window help(this);
    help.exec();
}

void Form1Window::showAbout()
{
    Form2Window about(this);
    about.exec();
}

void Form1Window::endNow()
{
    dialogs_.endNow();
}

void Form1Window::closeEvent(QCloseEvent* event)
{
    event->setAccepted(rules_->closeRequest());
}

void Form1Window::changeEvent(QEvent* event)
{
    desktop::keepUnmaximized(this, event);
    QWidget::changeEvent(event);
}

} // namespace skyvane::gui::qt
