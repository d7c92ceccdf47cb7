// The data-aware memo.
#include "platform/ui/DbMemo.h"

#include <QKeyEvent>
#include <QMimeData>

#include "platform/core/Errors.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

namespace ui {

// Edits a field as multi-line text through m_link. A key that carries text first puts the dataset
// into edit; the resulting textChanged cuts the text to the maximum length and marks it pending,
// and losing the focus writes it. textChanged also fires for text set by code, so m_loading must
// be on around each setPlainText, or a load would count as typing.
DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    m_link.onLoad = [this](db::Field* f) {
        m_loading = true;
        setPlainText(f ? f->AsString() : QString());
        m_loading = false;
        updateReadOnly();
    };
    m_link.onSave = [this](db::Field& f) { f.setAsString(toPlainText()); };
    m_link.onStateChanged = [this] { updateReadOnly(); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading)
            return;
        cutToMaxLength();
        m_link.setModified(true);
    });
    updateReadOnly();
}

void DbMemo::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateReadOnly();
}

void DbMemo::setMaxLength(int length)
{
    m_maxLength = length;
    cutToMaxLength();
}

void DbMemo::cutToMaxLength()
{
    const QString text = toPlainText();
    if (m_maxLength <= 0 || text.size() <= m_maxLength)
        return;
    // The old value is restored, not simply reset, so a cut made during a load does not end that
    // load's protection.
    const bool loading = m_loading;
    m_loading = true;
    setPlainText(text.left(m_maxLength));
    m_loading = loading;
    // setPlainText leaves the cursor at the start, where further typing would go in the wrong
    // place.
    moveCursor(QTextCursor::End);
}

void DbMemo::keyPressEvent(QKeyEvent* event)
{
    // A full memo takes no more characters; a selection may still be typed over.
    const QString text = event->text();
    // Backspace also carries text, but not a printable one, so a full memo can still be shortened.
    const bool inserts =
        !text.isEmpty() && (text.at(0).isPrint() || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
    if (m_maxLength > 0 && inserts && !textCursor().hasSelection() && toPlainText().size() >= m_maxLength) {
        event->accept();
        return;
    }
    // Put the dataset into edit before a key that changes the text reaches the editor.
    if (!isReadOnly() && !event->text().isEmpty() && !m_link.editing()) {
        const bool ok = guarded(this, [this] {
            if (!m_link.edit())
                throw core::Abort();
        });
        if (!ok) {
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void DbMemo::insertFromMimeData(const QMimeData* source)
{
    if (m_maxLength <= 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // The selection will be replaced, so its length is free again: a limit of 100 with 95
    // characters, 10 of them selected, leaves room for 15.
    const int room = m_maxLength - (toPlainText().size() - textCursor().selectedText().size());
    if (room > 0)
        insertPlainText(source->text().left(room));
}

void DbMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A failed write keeps the text pending, and the next loss of focus tries again.
    guarded(this, [this] { m_link.writePending(); });
}

void DbMemo::refresh() { m_link.onLoad(m_link.field()); }

void DbMemo::updateReadOnly() { QPlainTextEdit::setReadOnly(m_readOnly || !m_link.canModify()); }

} // namespace ui
