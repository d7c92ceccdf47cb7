// The numeric edit.
#include "platform/ui/TNumEdit.h"

#include <cmath>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTimer>

#include "platform/core/Format.h"

namespace ui {

// A number editor whose text is its only store: Value() parses the text at each call and
// setValue() writes it with the set decimals. Typed characters go from keyPressEvent() to
// typeChar(), which keeps the rules for sign, separator and decimals by editing text and caret.
// With the focus the plain text shows; without it paintEvent() draws displayedText(), with
// thousands separators if wanted. Leaving with a value out of range brings the focus back.
TNumEdit::TNumEdit(QWidget* parent, const core::FormatSettings& settings)
    : QLineEdit(parent), Beep([] { QApplication::beep(); }), m_settings(settings)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText(fixed(0));
}

QString TNumEdit::fixed(double value) const
{
    QString format = QStringLiteral("0");
    // Two decimals give the format "0.00". The point belongs to the format and is the same
    // whatever separator the settings hold.
    if (m_decimals > 0)
        format += QLatin1Char('.') + QString(m_decimals, QLatin1Char('0'));
    return core::FormatFloat(format, value, m_settings);
}

double TNumEdit::Value() const
{
    const QString t = text();
    if (t == objectName())
        return 0; // the design-time placeholder
    // The leading zero keeps an empty text or a bare separator readable. Only digits and the first
    // decimal separator are kept: with a decimal comma, ",5" becomes "0,5" and "1.234,5" becomes
    // "01234,5".
    QString kept = QStringLiteral("0");
    bool separator = false;
    for (QChar c : t) {
        if (c.isDigit())
            kept += c;
        else if (c == m_settings.decimalSeparator && !separator) {
            kept += c;
            separator = true;
        }
    }
    double v = core::TryStrToFloat(kept, m_settings).value_or(0);
    // The sign was dropped above and is put back here; the test for zero keeps "-0" from becoming
    // a negative zero.
    if (t.startsWith(QLatin1Char('-')) && v != 0)
        v = -v;
    return v;
}

void TNumEdit::setValue(double value)
{
    setText(fixed(value));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, 255);
    // Rewrites the text in the new format. Since the text is the only store, decimals cut by a
    // lower count do not come back when it is raised again.
    setValue(Value());
}

void TNumEdit::setShowSeparator(bool on)
{
    m_showSeparator = on;
    update();
}

QString TNumEdit::displayedText() const
{
    if (!m_showSeparator)
        return fixed(Value());
    QString format = QStringLiteral("#,##0");
    if (m_decimals > 0)
        format += QLatin1Char('.') + QString(m_decimals, QLatin1Char('0'));
    return core::FormatFloat(format, Value(), m_settings);
}

bool TNumEdit::allSelected() const { return !text().isEmpty() && selectedText() == text(); }

void TNumEdit::insertAtCaret(const QString& s) { insert(s); }

void TNumEdit::typeChar(QChar c)
{
    const QChar sep = m_settings.decimalSeparator;
    // 1. Both separators type the decimal one.
    if (c == u',' || c == u'.')
        c = sep;
    const bool backspace = c == u'\b';
    // 2. Accepted characters.
    if (!(c.isDigit() || c == u'-' || c == sep || backspace)) {
        Beep();
        return;
    }
    const bool nothingSelected = !hasSelectedText();
    // 3. Nothing goes before the sign of a negative value.
    if (Value() < 0 && cursorPosition() == 0 && nothingSelected && c != u'-' && !backspace) {
        Beep();
        return;
    }
    // 4. No separator without decimals.
    if (c == sep && m_decimals == 0) {
        Beep();
        return;
    }
    // 5. The sign toggles, unless the whole text is being replaced.
    if (c == u'-') {
        if (allSelected()) {
            insertAtCaret(QStringLiteral("-"));
            return;
        }
        // The caret moves along with the one character added or removed, so it stays at the same
        // digit. A zero value takes no sign: "-" typed into an unselected "0,00" changes nothing.
        const double v = Value();
        const int caret = cursorPosition();
        if (v > 0) {
            setText(QLatin1Char('-') + text());
            setCursorPosition(caret + 1);
        } else if (v < 0) {
            setText(text().mid(1));
            setCursorPosition(std::max(0, caret - 1));
        }
        return;
    }
    const int existing = text().indexOf(sep);
    // 6. A second separator moves the caret behind the first one.
    if (c == sep) {
        if (existing >= 0 && !allSelected()) {
            deselect();
            setCursorPosition(existing + 1);
            return;
        }
        // Cuts what would become too many decimals. With two decimals, a separator typed after the
        // "12" of "123456" first leaves "1234", then gives "12,34".
        if (!allSelected() && text().size() - cursorPosition() > m_decimals) {
            const int caret = cursorPosition();
            setText(text().left(caret + m_decimals));
            setCursorPosition(caret);
        }
        insertAtCaret(QString(sep));
        return;
    }
    // 7. With every decimal typed, typing after the separator overwrites from the right.
    // Backspace only deletes: trimming the last digit for it too would lose one more digit.
    if (!backspace && existing >= 0 && cursorPosition() > existing && nothingSelected
        && text().size() - existing - 1 >= m_decimals) {
        // Dropping the last digit makes room for the new one at the caret: with two decimals, 9
        // typed right after the comma of "1,23" leaves "1,2", then gives "1,92". At the end of the
        // text there is nothing to push out, so the key is refused.
        if (cursorPosition() < text().size()) {
            const int caret = cursorPosition();
            setText(text().left(text().size() - 1));
            setCursorPosition(caret);
        } else {
            Beep();
            return;
        }
    }
    if (backspace)
        QLineEdit::backspace();
    else
        insertAtCaret(QString(c));
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    // The hook sees the key first. If it ignores the event, nothing is typed here and Qt offers
    // the key to the parent widget.
    if (OnKeyDown) {
        OnKeyDown(*event);
        if (!event->isAccepted())
            return;
    }
    // Pasted text goes straight to QLineEdit, past the rules of typeChar(); Value() skips whatever
    // in it is no digit or separator.
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste)
        || event->matches(QKeySequence::Cut)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString t = event->text();
    // Control combinations that yield a control character count as characters too, so typeChar()
    // refuses them instead of QLineEdit running its own shortcuts. Arrow keys carry no text and go
    // to QLineEdit.
    const bool character = t.size() == 1
        && (t[0].isPrint() || t[0] == u'\b' || (t[0].unicode() < 32 && (event->modifiers() & Qt::ControlModifier)));
    // Enter, Esc and Tab belong to the form, not to the number.
    if (!character || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape
        || event->key() == Qt::Key_Tab) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    typeChar(event->key() == Qt::Key_Backspace ? QChar(u'\b') : t[0]);
    event->accept();
}

void TNumEdit::focusInEvent(QFocusEvent* event)
{
    // Brings whatever the text holds into plain form before editing starts; the placeholder
    // becomes zero.
    setText(fixed(Value()));
    QLineEdit::focusInEvent(event);
    selectAll();
    // After a click the mouse handling places the caret and undoes this selection, so the release
    // that follows selects once more. The flag serves one release only.
    m_selectOnRelease = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (m_selectOnRelease) {
        m_selectOnRelease = false;
        selectAll();
    }
}

void TNumEdit::focusOutEvent(QFocusEvent* event)
{
    const double v = Value();
    // Both bounds at 0 switch the check off. Otherwise both apply and belong to the range: with 0
    // and 100, 100 passes and 101 is refused.
    if ((MinValue != 0 || MaxValue != 0) && (v < MinValue || v > MaxValue)) {
        if (OnOutOfRange)
            OnOutOfRange(*this);
        else
            Beep();
        // The exit is refused: the focus comes back with the text selected.
        QTimer::singleShot(0, this, [this] {
            // Runs from the event loop, after the focus change under way here has finished; taking
            // the focus back at once would interfere with it. The timer's context drops the call
            // if the edit is deleted first.
            setFocus();
            selectAll();
        });
    }
    QLineEdit::focusOutEvent(event);
    update();
}

void TNumEdit::paintEvent(QPaintEvent* event)
{
    // QLineEdit draws caret and selection while typing. Without the focus only the drawing
    // differs: 1234.5 can show as "1.234,50" while text() stays "1234,50".
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).adjusted(2, 0, -1, 0);
    painter.setPen(isEnabled() ? palette().color(QPalette::Text) : QColor(Qt::gray));
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    painter.drawText(r, int(h ? h : Qt::AlignLeft) | Qt::AlignVCenter, displayedText());
}

} // namespace ui
