#include "gui/qt/accessible_text.h"

#include "core/text_pieces.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTextLayout>
#include <QVariant>

#include <algorithm>
#include <string_view>

namespace skyvane::gui::qt::accessible {

namespace {

namespace pieces = core::textPieces;

// A word character is a letter, digit or mark of any script, or connecting punctuation
// ("fall_day1"), as Qt's Unicode tables tell.
pieces::Kind kindOf(char32_t code)
{
    if (QChar::isLetterOrNumber(code) || QChar::isMark(code) ||
        QChar::category(code) == QChar::Punctuation_Connector)
        return pieces::Kind::Word;
    if (QChar::isSpace(code))
        return pieces::Kind::Space;
    return pieces::Kind::Other;
}

pieces::Boundary boundaryOf(QAccessible::TextBoundaryType boundary)
{
    switch (boundary) {
    case QAccessible::CharBoundary:
        return pieces::Boundary::Character;
    case QAccessible::WordBoundary:
        return pieces::Boundary::Word;
    default: // a sentence, a paragraph, a line or no boundary: the one line of the box
        return pieces::Boundary::Line;
    }
}

// The length of the code point that starts at i: 2 for a surrogate pair, else 1.
int codePointLength(const QString& text, int i)
{
    return i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()
               ? 2
               : 1;
}

// Bytes that are not text are kept in the box as lone surrogates (see text.h); a screen reader
// gets the replacement character for each, one unit for one, so that offsets stay the box's.
QString readable(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // a character beyond the first 65,536
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

class TextBox final : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface {
public:
    explicit TextBox(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text which) const override
    {
        QString shown;
        if (which == QAccessible::Value)
            shown = whole();
        if (shown.isEmpty())
            shown = QAccessibleWidget::text(which);
        if (shown.isEmpty() && which == QAccessible::Description)
            shown = edit()->placeholderText();
        return shown;
    }

    void setText(QAccessible::Text which, const QString& text) override
    {
        if (which == QAccessible::Value)
            replaceText(0, characterCount(), text);
        else
            QAccessibleWidget::setText(which, text);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (edit()->isReadOnly())
            state.readOnly = true;
        else
            state.editable = true;
        state.passwordEdit = edit()->echoMode() != QLineEdit::Normal;
        state.selectable = true;
        state.selected = edit()->hasSelectedText();
        state.hasPopup = edit()->contextMenuPolicy() != Qt::NoContextMenu &&
                         edit()->contextMenuPolicy() != Qt::PreventContextMenu;
        return state;
    }

    // QAccessibleTextInterface
    void selection(int index, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = -1;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *startOffset = edit()->selectionStart();
        *endOffset = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        return whole().mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override
    {
        return answer(offset, boundary, pieces::Side::Before, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override
    {
        return answer(offset, boundary, pieces::Side::After, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override
    {
        return answer(offset, boundary, pieces::Side::At, startOffset, endOffset);
    }
    int characterCount() const override { return static_cast<int>(whole().size()); }

    // Where the character is drawn, in screen coordinates: the box tells where its cursor is,
    // and the text's own layout how far the character lies from the cursor.
    QRect characterRect(int offset) const override
    {
        const QString shown = whole();
        if (offset < 0 || offset >= shown.size())
            return {};
        QTextLayout layout(shown, edit()->font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QRect cursor = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const qreal origin = cursor.center().x() - line.cursorToX(edit()->cursorPosition());
        const qreal left = line.cursorToX(offset);
        const qreal right = line.cursorToX(offset + codePointLength(shown, offset));
        const QRect drawn(qRound(origin + std::min(left, right)), cursor.top(),
                          std::max(1, qRound(std::abs(right - left))),
                          QFontMetrics(edit()->font()).height());
        return drawn.translated(edit()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        edit()->setCursorPosition(endIndex);
        edit()->setCursorPosition(startIndex);
    }
    // A text box has one look for all its text: one run without attributes.
    QString attributes(int /*offset*/, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // QAccessibleEditableTextInterface: an edit by a screen reader is made as typing makes it,
    // through the box's validator and with the change signalled as the user's, so that the rules
    // hear of it and a save keeps it.
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        QLineEdit* box = edit();
        const int length = static_cast<int>(box->text().size());
        if (box->isReadOnly() || startOffset < 0 || startOffset > endOffset || endOffset > length ||
            (startOffset == endOffset && text.isEmpty()))
            return;
        if (startOffset == endOffset)
            box->setCursorPosition(startOffset);
        else
            box->setSelection(startOffset, endOffset - startOffset);
        if (text.isEmpty())
            box->del();
        else
            box->insert(text);
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }

    // What the box shows, as a screen reader may read it: nothing of a password.
    QString whole() const
    {
        switch (edit()->echoMode()) {
        case QLineEdit::Normal:
            return readable(edit()->text());
        case QLineEdit::NoEcho:
            return {};
        default:
            return QString(edit()->text().size(), u'*');
        }
    }

    QString answer(int offset, QAccessible::TextBoundaryType boundary, pieces::Side side,
                   int* startOffset, int* endOffset) const
    {
        if (offset == -2) // the cursor's offset
            offset = cursorPosition();
        const QString shown = whole();
        const std::u16string_view units(reinterpret_cast<const char16_t*>(shown.utf16()),
                                        static_cast<std::size_t>(shown.size()));
        const pieces::Piece found =
            pieces::pieceOf(units, offset, boundaryOf(boundary), side, kindOf);
        *startOffset = found.start;
        *endOffset = found.end;
        return found.start < 0 ? QString() : shown.mid(found.start, found.end - found.start);
    }
};

} // namespace

QAccessibleInterface* textBoxFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QLineEdit") && object && object->isWidgetType())
        return new TextBox(static_cast<QLineEdit*>(object));
    return nullptr;
}

} // namespace skyvane::gui::qt::accessible
