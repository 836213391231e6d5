#include "ui/look.h"

#include "ui/icon_pixels.h"

#include <QApplication>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>

static void initFonts()
{
    Q_INIT_RESOURCE(fonts);
}

namespace skyvane::windows::look {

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
    QImage image(icon::size, icon::size, QImage::Format_RGB32);
    for (int y = 0; y < icon::size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < icon::size; ++x)
            line[x] = 0xff000000u | icon::pixels[y * icon::size + x];
    }
    return QIcon(QPixmap::fromImage(image));
}

void useProgramIcon()
{
    static bool done = false;
    if (!done)
        QApplication::setWindowIcon(programIcon());
    done = true;
}

void loadFonts()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initFonts();
    for (const char* face : {"Regular", "Bold", "Italic", "BoldItalic"})
        QFontDatabase::addApplicationFont(
            QStringLiteral(":/fonts/LiberationSans-%1.ttf").arg(QLatin1String(face)));
}

void clickButtonsOnReturn(QWidget* window)
{
    auto* filter = new ReturnClicks(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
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

} // namespace skyvane::windows::look
