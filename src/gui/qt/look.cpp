#include "gui/qt/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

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

void placeBesideParent(QWidget* dialog, const core::forms::Window& drawn)
{
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    const bool ownerShown = owner && owner->isVisible();
    const QScreen* screen = ownerShown ? owner->screen() : QGuiApplication::primaryScreen();
    core::forms::Placement placement;
    placement.ownerShown = ownerShown;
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
