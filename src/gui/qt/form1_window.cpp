#include "gui/qt/form1_window.h"

#include "core/texts.h"
#include "gui/qt/accessible_text.h"
#include "gui/qt/desktop/title_bar.h"
#include "gui/qt/file_drops.h"
#include "gui/qt/form2_window.h"
#include "gui/qt/form3_window.h"
#include "gui/qt/form_layout.h"
#include "gui/qt/long_text_delegate.h"
#include "gui/qt/look.h"
#include "gui/qt/readable_entries.h"
#include "gui/qt/text.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QValidator>

#include <algorithm>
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
    {
        // A line edit lays its empty text out in the application's font before it takes its
        // own; while the controls are built, the application's font is the window's, so that
        // no face the window never shows is looked up before its first paint.
        const QFont applicationFont = QApplication::font();
        QApplication::setFont(fontOf(core::forms::Font{}));
        controls = std::make_unique<FormLayout>(core::forms::form1(), this);
        QApplication::setFont(applicationFont);
    }
    List1 = controls->get<QListView>("List1");
    Text1 = controls->get<QLineEdit>("Text1");
    Text3 = controls->get<QLineEdit>("Text3");
    setWindowIcon(look::programIcon());
    setFixedSize(size());
    look::followScale(this);
    desktop::followMaximizedSize(this);
    // Opens at its drawn place on the primary monitor, whole on it.
    look::placeBesideParent(this, core::forms::form1());

    List1->setModel(&entries_);
    delegate_ = new LongTextDelegate(List1);
    List1->setItemDelegate(delegate_);
    // Files come from a file manager onto the list and the path box; the interval box refuses
    // them (takeDrag).
    for (QWidget* target :
         {List1->viewport(), static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text3)}) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    keepEntriesReadable(List1);
    List1->setUniformItemSizes(true); // 100,000 entries must not be measured one by one
    // Even of the same size, every row is placed once; a long list is placed in batches between
    // paints, so that the window is drawn at once and its scroll bar grows while it is shown.
    List1->setLayoutMode(QListView::Batched);
    List1->setBatchSize(1000);
    for (QLineEdit* edit : {Text1, Text3}) {
        edit->setValidator(new SingleLine(edit));
        // A line of the settings file may be longer than a text box takes by default; what was
        // loaded must be saved whole.
        edit->setMaxLength(std::numeric_limits<int>::max());
    }

    // Only what the user types is an event for the rules; what they show comes from them.
    connect(Text1, &QLineEdit::textEdited, this,
            [this](const QString& text) { rules_->text1Change(toBytes(text)); });
    connect(Text3, &QLineEdit::textEdited, this,
            [this](const QString& text) { rules_->text3Change(toBytes(text)); });
    connect(List1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Form1Window::followListSelection);
    using Handler = void (*)(core::Form1&);
    const std::pair<std::string_view, Handler> clicks[] = {
        {"Command1", [](core::Form1& rules) { rules.pickTarget(); }},
        {"Command5", [](core::Form1& rules) { rules.addPanorama(); }},
        {"Command4", [](core::Form1& rules) { rules.removePanorama(); }},
        {"Command6", [](core::Form1& rules) { rules.updateNow(); }},
        {"Command2", [](core::Form1& rules) { rules.saveAndExit(); }},
        {"Command3", [](core::Form1& rules) { rules.cancel(); }},
        {"Command7", [](core::Form1& rules) { rules.about(); }},
        {"Command8", [](core::Form1& rules) { rules.help(); }},
    };
    for (const auto& [name, handler] : clicks) {
        const Handler call = handler;
        connect(controls->get<QPushButton>(name), &QPushButton::clicked, this,
                [this, call] { call(*rules_); });
    }
    look::clickButtonsOnReturn(this);
}

void Form1Window::makeVisible()
{
    buildControls();
    show();
    controls->widget(controls->form().focus)->setFocus();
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
        Text1->setText(toText(text));
}

void Form1Window::showText3(const core::Bytes& text)
{
    if (controls)
        Text3->setText(toText(text));
}

void Form1Window::showEntries(const core::Entries& entries)
{
    if (!controls)
        return;
    const QScopedValueRollback quiet(showingRules_, true);
    shownEntries_ = &entries;
    noteLongestEntries();
    entries_.reset(entries);
}

void Form1Window::insertEntry(std::size_t index, const core::Bytes& /*entry*/)
{
    if (!controls)
        return;
    const QScopedValueRollback quiet(showingRules_, true);
    noteLongestEntries();
    entries_.inserted(index);
}

void Form1Window::removeEntry(std::size_t index)
{
    if (!controls)
        return;
    const QScopedValueRollback quiet(showingRules_, true);
    noteLongestEntries();
    entries_.removed(index);
}

void Form1Window::noteLongestEntries()
{
    std::vector<int> rows;
    if (shownEntries_)
        for (std::size_t index : core::forms::longestEntries(*shownEntries_))
            rows.push_back(static_cast<int>(index));
    delegate_->setLongestRows(std::move(rows));
}

void Form1Window::selectEntry(int index)
{
    if (!controls)
        return;
    const QScopedValueRollback quiet(showingRules_, true);
    QItemSelectionModel* selection = List1->selectionModel();
    if (index < 0)
        selection->clear();
    else
        selection->setCurrentIndex(entries_.index(index), QItemSelectionModel::ClearAndSelect);
}

void Form1Window::followListSelection()
{
    if (showingRules_)
        return;
    const QModelIndexList selected = List1->selectionModel()->selectedRows();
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
    if (dialog.many) {
        const std::optional<QStringList> chosen = dialogs_.showOpenMany(
            ownerIfShown(),
            {toText(dialog.title), toText(dialog.filterName), toText(dialog.fileName),
             toText(core::Bytes(core::texts::chooseFolderButton))});
        if (!chosen)
            return core::Choice::Cancelled;
        dialog.fileNames.clear();
        for (const QString& name : *chosen)
            dialog.fileNames.push_back(toBytes(name));
        return core::Choice::Chosen;
    }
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

bool Form1Window::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return takeDrag(watched, event) || QWidget::eventFilter(watched, event);
    default:
        return QWidget::eventFilter(watched, event);
    }
}

bool Form1Window::takeDrag(QObject* watched, QEvent* event)
{
    auto* drag = static_cast<QDropEvent*>(event);
    const std::optional<core::Entries> files = droppedFiles(drag->mimeData());
    const bool onList = watched == List1->viewport();
    // A text box keeps taking dragged text as it always has; files are another matter.
    if (!files && !onList)
        return false;
    const std::optional<Qt::DropAction> action = dropActionFor(drag->possibleActions());
    // The interval takes no file, the path one, and nobody's file is moved.
    if (!files || !action || watched == Text3 || (watched == Text1 && files->size() != 1)) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(*action);
    drag->accept();
    if (event->type() == QEvent::Drop) {
        // The source waits for the drop's answer; a message about it must not hold that up.
        const bool toList = onList;
        QTimer::singleShot(0, this, [this, toList, names = *files] {
            if (toList)
                rules_->dropOnList(names);
            else
                rules_->dropOnText1(names);
        });
    }
    return true;
}

void Form1Window::changeEvent(QEvent* event)
{
    desktop::keepUnmaximized(this, event);
    QWidget::changeEvent(event);
}

} // namespace skyvane::gui::qt
