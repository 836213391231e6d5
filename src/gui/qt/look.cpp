#include "gui/qt/look.h"

#include "gui/qt/twips.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>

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

} // namespace

QIcon programIcon()
{
    initResources();
    // PNG is decoded by Qt itself, without an image plugin.
    return QIcon(QPixmap(QStringLiteral(":/icon/skyvane.png")));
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
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/fonts/LiberationSans-%1.ttf").arg(QLatin1String(face)));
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

void placeBesideParent(QWidget* dialog, QPoint drawnAt)
{
    const QPoint drawn(twips(drawnAt.x()), twips(drawnAt.y()));
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible()) {
        dialog->move(drawn);
        return;
    }
    const QPoint offset =
        drawn - QPoint(twips(settingsWindowDrawnAt.x()), twips(settingsWindowDrawnAt.y()));
    QPoint at = owner->frameGeometry().topLeft() + offset;
    // The dialog's frame is not known before it is shown; the owner's is the best guess.
    const QSize frame = dialog->size() + (owner->frameGeometry().size() - owner->geometry().size());
    if (const QScreen* screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(std::clamp(at.x(), room.left(),
                           std::max(room.left(), room.right() + 1 - frame.width())));
        at.setY(std::clamp(at.y(), room.top(),
                           std::max(room.top(), room.bottom() + 1 - frame.height())));
    }
    dialog->move(at);
}

void clickButtonsOnReturn(QWidget* window)
{
    auto* filter = new ReturnClicks(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

namespace {

class MaximizedSize final : public QObject {
public:
    MaximizedSize(QWidget* window, bool undoState)
        : QObject(window), window_(window), undoState_(undoState)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        // A message box fixes its size again at every layout request; while lifted, the size
        // is the compositor's.
        if (event->type() == QEvent::LayoutRequest && !drawn_.isEmpty())
            return true;
        if (event->type() == QEvent::WindowStateChange && undoState_)
            keepUnmaximized(window_, event);
        if (event->type() == QEvent::Show && !watching_ && window_->windowHandle()) {
            watching_ = true;
            // Emitted at once when the title bar's button asks for the state, before the
            // compositor's answer is applied, so the window can take the size it is given.
            connect(window_->windowHandle(), &QWindow::windowStateChanged, this,
                    [this](Qt::WindowState state) {
                        if (state != Qt::WindowMaximized && state != Qt::WindowFullScreen)
                            return;
                        if (drawn_.isEmpty())
                            drawn_ = window_->size();
                        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
                    });
        } else if (event->type() == QEvent::Resize && !drawn_.isEmpty() &&
                   !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                   window_->size() == drawn_) {
            window_->setMaximumSize(drawn_);
            drawn_ = QSize();
        }
        return false;
    }

private:
    QWidget* window_;
    bool undoState_;
    bool watching_ = false;
    QSize drawn_;
};

} // namespace

void followMaximizedSize(QWidget* window, bool undoState)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        new MaximizedSize(window, undoState);
}

void dismissWhenMinimized(QDialog* dialog)
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    dialog->winId(); // the window the title bar's buttons act on
    QObject::connect(dialog->windowHandle(), &QWindow::windowStateChanged, dialog,
                     [dialog](Qt::WindowState state) {
                         if (state == Qt::WindowMinimized && dialog->isModal())
                             QMetaObject::invokeMethod(dialog, &QDialog::reject,
                                                       Qt::QueuedConnection);
                     });
}

void keepUnmaximized(QWidget* window, QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange ||
        !(window->windowState() & Qt::WindowMaximized))
        return;
    QMetaObject::invokeMethod(
        window, [window] { window->setWindowState(window->windowState() & ~Qt::WindowMaximized); },
        Qt::QueuedConnection);
}

} // namespace skyvane::gui::qt::look
