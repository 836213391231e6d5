#include "gui/qt/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

static void initResources()
{
    Q_INIT_RESOURCE(fonts);
    Q_INIT_RESOURCE(icon);
}

namespace skyvane::gui::qt::look {

namespace {

class ReturnClicks final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        button->animateClick();
        return true;
    }
};

// Keeps a window's size in device-independent pixels when it moves to a screen of another
// scale. X11 keeps the native size of a window that is moved (by the user, through the window
// manager), so Qt takes it for a window half as large on a screen of twice the scale, and a
// window of fixed size shows only its top left quarter there. Windows answers WM_DPICHANGED by
// laying the window out again at the new scale; this does the same, once the native size of
// the move has reached Qt.
class ScaleFollower final : public QObject {
public:
    explicit ScaleFollower(QWidget* window) : QObject(window), window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window)
            return false;
        if (event->type() == QEvent::Show && !hooked && window->windowHandle()) {
            hooked = true;
            ratio = window->devicePixelRatioF();
            size = window->size();
            connect(window->windowHandle(), &QWindow::screenChanged, this,
                    [this] { screenChanged(); });
        } else if (event->type() == QEvent::Resize && hooked) {
            if (window->size() == size)
                tries = 0;
            else if (tries > 0)
                QTimer::singleShot(0, this, [this] { restore(); });
            else
                size = window->size(); // the user's
        }
        return false;
    }

private:
    void screenChanged()
    {
        const qreal now = window->devicePixelRatioF();
        if (now == ratio)
            return;
        ratio = now;
        // The native size may come before or after the new screen: a try now, and one when it
        // comes; a window manager that will not have the size is not fought further.
        tries = 2;
        restore();
    }

    void restore()
    {
        if (tries == 0)
            return;
        --tries;
        // The limits are given again, so that the window manager hears them in the new
        // screen's pixels; then the size the window had.
        const QSize least = window->minimumSize();
        const QSize most = window->maximumSize();
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        window->resize(size);
        window->setMinimumSize(least);
        window->setMaximumSize(most);
    }

    QWidget* window;
    bool hooked = false;
    qreal ratio = 1.0;
    QSize size;
    int tries = 0;
};

} // namespace

void followScale(QWidget* window)
{
    window->installEventFilter(new ScaleFollower(window));
}

QIcon programIcon()
{
    initResources();
    // PNG is decoded by Qt itself, without an image plugin. Each size is drawn for itself, so
    // a small one is not a large one scaled down into a blur.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icon/skyvane-%1.png").arg(size), QSize(size, size));
    return icon;
}

void useProgramIcon()
{
    static bool done = false;
    if (!done)
        QApplication::setWindowIcon(programIcon());
    done = true;
}

void loadFonts(bool withItalic)
{
    static bool upright = false;
    static bool italic = false;
    const auto add = [](const char* face) {
#ifdef SKYVANE_FONT_DIR
        // The system's own copy of the same faces; loaded by name rather than left to
        // fontconfig, so that no other font configured as "Liberation Sans" or "Arial" takes
        // their place.
        const QString folder = QString::fromUtf8(SKYVANE_FONT_DIR);
#else
        const QString folder = QStringLiteral(":/fonts");
#endif
        QFontDatabase::addApplicationFont(
            QStringLiteral("%1/LiberationSans-%2.ttf").arg(folder, QLatin1String(face)));
    };
    if (!upright) {
        upright = true;
        initResources();
        for (const char* face : {"Regular", "Bold"})
            add(face);
        // The windows are laid out for one hinting: the slight, vertical-only hinting that
        // Debian's fontconfig chooses. Full hinting, fontconfig's own default and one line in a
        // user's fonts.conf away, makes the glyphs wider, and the last words of a label fall off
        // its drawn box. The program's choice wins over the user's (and over Xft.hintstyle),
        // for every window, message and dialog it draws.
        QFont font = QApplication::font();
        font.setHintingPreference(QFont::PreferVerticalHinting);
        QApplication::setFont(font);
    }
    if (withItalic && !italic) {
        italic = true;
        add("Italic");
    }
}

void placeBesideParent(QWidget* dialog, const core::forms::Window& drawn)
{
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const bool ownerShown = owner && owner->isVisible();
    const QScreen* screen = ownerShown ? owner->screen() : QGuiApplication::primaryScreen();
    core::forms::Placement placement;
    placement.ownerShown = ownerShown;
    // X11 measures from the corner of the whole screen, which is the primary monitor's only
    // where that monitor lies at the top left; the drawn places are measured from the primary
    // monitor's, as Windows measures them.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        placement.origin = {primary->geometry().left(), primary->geometry().top()};
    // The dialog's frame is not known before it is shown; the owner's is the best guess.
    QSize frame = dialog->size();
    if (ownerShown) {
        placement.ownerAt = {owner->frameGeometry().left(), owner->frameGeometry().top()};
        frame += owner->frameGeometry().size() - owner->geometry().size();
    }
    placement.frameWidth = frame.width();
    placement.frameHeight = frame.height();
    if (screen) {
        const QRect room = screen->availableGeometry();
        placement.workArea = {room.left(), room.top(), room.width(), room.height()};
    }
    const core::forms::Point at = core::forms::placeBeside(drawn, core::forms::form1(), placement);
    dialog->move(at.x, at.y);
}

void clickButtonsOnReturn(QWidget* window)
{
    auto* filter = new ReturnClicks(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

} // namespace skyvane::gui::qt::look
