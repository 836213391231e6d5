#include "gui/qt/whole_text_box.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace skyvane::gui::qt {

namespace {

class TextRoom final : public QObject {
public:
    explicit TextRoom(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        switch (event->type()) {
        // A style sets its margins when it polishes the box, which is done before the box is
        // shown and before a change of style is announced.
        case QEvent::Show:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Resize:
            fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fit()
    {
        box_->ensurePolished(); // the style's margins are set then
        QMargins margins = box_->textMargins();
        if (margins != set_)
            style_ = margins; // the style's own, or the program's
        margins = style_;
        // Shorter than its style would make it, the box gives the text the room the style keeps
        // above and below it (Adwaita keeps 2 pixels each way inside its frame).
        if (box_->height() < box_->minimumSizeHint().height()) {
            margins.setTop(std::min(0, margins.top()));
            margins.setBottom(std::min(0, margins.bottom()));
        }
        // Still too little for the text's height, the text reaches into the frame, but never
        // past the box's own edges.
        QStyleOptionFrame frame;
        frame.initFrom(box_);
        frame.rect = box_->rect();
        frame.lineWidth =
            box_->hasFrame()
                ? box_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box_)
                : 0;
        frame.state |= QStyle::State_Sunken;
        const QRect contents =
            box_->style()->subElementRect(QStyle::SE_LineEditContents, &frame, box_);
        const QRect room = contents.marginsRemoved(margins);
        const int missing = box_->fontMetrics().height() + 2 - room.height();
        if (missing > 0) {
            const int above = std::min((missing + 1) / 2, std::max(0, room.top()));
            const int below =
                std::min(missing - above, std::max(0, box_->rect().bottom() - room.bottom()));
            margins.setTop(margins.top() - above);
            margins.setBottom(margins.bottom() - below);
        }
        set_ = margins;
        if (margins != box_->textMargins())
            box_->setTextMargins(margins);
    }

    QLineEdit* box_;
    QMargins style_;
    QMargins set_;
};

} // namespace

void keepTextWhole(QLineEdit* box)
{
    new TextRoom(box);
}

} // namespace skyvane::gui::qt
