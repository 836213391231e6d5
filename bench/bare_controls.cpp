// The yardstick for the settings window's first paint: a Qt Widgets program that shows the
// same fourteen controls, of the kinds, places, sizes and captions that the program's own
// description of the window gives, with nothing behind them: no rules, no settings file, no
// fonts of its own, no list model.
#include "core/forms.h"
#include "core/twips.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[])
{
    namespace forms = skyvane::core::forms;
    using skyvane::core::pixels;
    QApplication app(argc, argv);
    const forms::Window& form = forms::form1();
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare controls"));
    window.resize(pixels(form.at.width), pixels(form.at.height));
    for (const forms::Control& control : form.controls) {
        const QString caption = QString::fromLatin1(forms::words(control.caption).c_str());
        QWidget* widget = nullptr;
        switch (control.kind) {
        case forms::Kind::Label:
            widget = new QLabel(caption, &window);
            break;
        case forms::Kind::Button:
            widget = new QPushButton(caption, &window);
            break;
        case forms::Kind::TextBox:
            widget = new QLineEdit(&window);
            break;
        case forms::Kind::ListBox:
            widget = new QListView(&window);
            break;
        case forms::Kind::Frame:
        case forms::Kind::Tabs:
            widget = new QFrame(&window);
            break;
        }
        QFont font(QString::fromLatin1(control.font.face.data(),
                                       static_cast<qsizetype>(control.font.face.size())));
        font.setPointSizeF(control.font.points);
        font.setBold(control.font.bold);
        widget->setFont(font);
        widget->setGeometry(pixels(control.at.left), pixels(control.at.top),
                            pixels(control.at.width), pixels(control.at.height));
    }
    window.show();
    return QApplication::exec();
}
