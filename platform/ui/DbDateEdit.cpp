// The data-aware date edit.
#include "platform/ui/DbDateEdit.h"

#include <QAction>
#include <QDate>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/Guard.h"

namespace ui {

namespace {

// A small calendar leaf: the style has no icon for "today".
QIcon iconeHoje()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(80, 80, 80));
    p.setBrush(Qt::white);
    p.drawRect(1, 2, 13, 12);
    p.fillRect(2, 3, 12, 3, QColor(200, 60, 60));
    p.fillRect(6, 8, 4, 4, QColor(60, 60, 60));
    return QIcon(pixmap);
}

} // namespace

DbDateEdit::DbDateEdit(QWidget* parent) : DbEdit(parent), m_displaySettings(core::FormatSettings::brazil())
{
    setPlaceholderText(QStringLiteral("dd/mm/aaaa"));
    Today = [] { return core::FromQDate(QDate::currentDate()); };
    m_link.onSave = [this](db::Field& f) {
        const QString typed = text();
        writeText(f, typed);
        if (OnValidate)
            OnValidate(typed);
    };
    m_clear = addAction(style()->standardIcon(QStyle::SP_LineEditClearButton), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("Limpar"));
    m_clear->setToolTip(QStringLiteral("Limpar"));
    connect(m_clear, &QAction::triggered, this, [this] { apply(QString()); });
    m_today = addAction(iconeHoje(), QLineEdit::TrailingPosition);
    m_today->setObjectName(QStringLiteral("Hoje"));
    m_today->setToolTip(QStringLiteral("Hoje"));
    connect(m_today, &QAction::triggered, this,
            [this] { apply(core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), Today())); });
}

void DbDateEdit::setDisplayFormat(const QString& format, const core::FormatSettings& settings)
{
    m_displayFormat = format;
    m_displaySettings = settings;
    refresh();
}

QString DbDateEdit::textOf(const db::Field& field) const
{
    if (field.IsNull())
        return {};
    if (!m_displayFormat.isEmpty() && !hasFocus())
        return core::FormatDateTime(m_displayFormat, field.AsDateTime(), m_displaySettings);
    return core::FormatDateTime(QStringLiteral("dd/mm/yyyy"), field.AsDateTime(), field.DataSet().formatSettings());
}

void DbDateEdit::writeText(db::Field& field, const QString& text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        field.Clear();
        return;
    }
    const auto date = core::TryStrToDateStrict(trimmed, field.DataSet().formatSettings());
    if (!date)
        throw core::Error(("'" + trimmed + "' não é uma data válida").toStdString());
    field.setAsDateTime(*date);
}

void DbDateEdit::focusInEvent(QFocusEvent* event)
{
    // Typing is always "dd/mm/yyyy": the display form gives way while the editor has the focus.
    if (!m_displayFormat.isEmpty() && !m_link.Modified())
        refresh();
    DbEdit::focusInEvent(event);
}

void DbDateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_link.Modified() && !guarded(this, [this] { m_link.writePending(); }))
        return; // the text stays as typed for the user to correct
    // The display form is back before the exit handlers read the text.
    refresh();
    emit exited();
}

void DbDateEdit::apply(const QString& text)
{
    guarded(this, [&] {
        // A read-only edit, by its form or by its data, takes no date from its buttons either.
        if (isReadOnly() || !m_link.edit())
            return;
        setText(text);
        m_link.setModified(true);
        m_link.writePending();
        refresh();
    });
}

} // namespace ui
