// The grid's delegate: paints and edits the column kinds.
#include "platform/ui/GridDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QToolButton>

#include "platform/core/Format.h"
#include "platform/db/Dataset.h"
#include "platform/db/Field.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/NumericValidator.h"

namespace ui {

namespace {

// Paints and edits grid cells according to their column's kind. An edit passes through
// createEditor, then setEditorData, which keeps the starting text on the editor under this
// property, then setModelData, which stops if the text is unchanged and otherwise converts it and
// hands it to the view to commit or refuse. The delegate does not write to the model itself. While
// the user types, the editor's signals report to the view through startEditing and
// editValueChanged. The last editor created is remembered so that it can be closed from outside.
constexpr const char* initialTextProperty = "gridInitialText";

} // namespace

GridDelegate::GridDelegate(GridView& view) : QStyledItemDelegate(&view), m_view(view) {}

// Gives null for an invalid index, a column past the view's count and a group row, so callers test
// the result before asking for its kind.
GridColumn* GridDelegate::columnAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= m_view.ColumnCount() || m_view.isGroupRow(index.row()))
        return nullptr;
    return &m_view.Columns(index.column());
}

QWidget* GridDelegate::track(QWidget* editor) const
{
    m_openEditor = editor;
    return editor;
}

// Drops the open edit: the view is told to close the editor, and no commitData is emitted, so this
// path does not write what was typed.
void GridDelegate::closeOpenEditor()
{
    if (QWidget* editor = m_openEditor) {
        // Cleared before the signal, so a nested call made while the editor closes finds nothing
        // left to close.
        m_openEditor = nullptr;
        emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
}

// Restricts typing to numbers when the model reports limits for the column; without limits the
// editor accepts free text.
void GridDelegate::takeNumbersOnly(QLineEdit* edit, const GridColumn& column) const
{
    const std::optional<NumericValidator::Limits> limits = m_view.model()->numberLimits(column);
    if (!limits)
        return;
    // Parented to the line edit, because setValidator does not take ownership.
    auto* numbers = new NumericValidator(edit);
    numbers->setLimits(*limits);
    // An amount is typed as it is shown, with thousands separators.
    numbers->setSeparators(m_view.dataSet()->formatSettings(), column.Kind() == GridColumnKind::Currency);
    edit->setValidator(numbers);
}

// Call after takeNumbersOnly, since it tests the text against the validator installed there. If
// the validator is removed, typing is unrestricted for this editor, and amounts are still parsed
// in setModelData.
void GridDelegate::showEditable(QLineEdit* edit, const QString& text)
{
    // What the cell holds always stays editable, whatever its column declares.
    if (const auto* numbers = qobject_cast<const NumericValidator*>(edit->validator());
        numbers && !numbers->takes(text))
        edit->setValidator(nullptr);
    edit->setText(text);
}

// Shared by paint and editorEvent, so the area that reacts to a click is the one drawn. In a cell
// 100 wide and 20 high at x 0, no caption gives a width of 20, covering x 80 to 99; a caption 40
// pixels wide gives 52. The + 1 is there because QRect::right() is the last pixel inside the
// rectangle.
QRect GridDelegate::buttonRect(const QRect& cell, const QString& caption, const QFontMetrics& metrics)
{
    const int square = std::max(18, cell.height());
    const int w = caption.isEmpty() ? std::min(cell.width() / 2, square)
                                    : std::min(cell.width(), std::max(square, metrics.horizontalAdvance(caption) + 12));
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (!column || column->Kind() != GridColumnKind::ButtonEdit) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect place = buttonRect(option.rect, column->ButtonCaption(), option.fontMetrics);
    QStyleOptionViewItem textOption = option;
    // The text area ends one pixel before the button, so long text is cut there instead of running
    // beneath it.
    textOption.rect.setRight(place.left() - 1);
    QStyledItemDelegate::paint(painter, textOption, index);
    QStyleOptionButton button;
    button.rect = place;
    button.text = column->ButtonCaption().isEmpty() ? QStringLiteral("…") : column->ButtonCaption();
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    GridColumn* column = columnAt(index);
    // Acts on the release of the left button; returning true ends the handling here, and other
    // events go to the base class.
    if (column && column->Kind() == GridColumnKind::ButtonEdit && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton
            && buttonRect(option.rect, column->ButtonCaption(), option.fontMetrics)
                   .contains(mouse->position().toPoint())) {
            m_view.buttonPressed(index.row(), *column);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (!column)
        return nullptr;
    const int row = index.row();
    // Decided when the editor opens; setModelData asks again before anything is committed.
    const bool editable = m_view.canEdit(*column, row);
    // Captures row and column by value, because the connections below call it long after this
    // method has returned.
    auto changed = [this, row, column](const QString& text) {
        m_view.startEditing(row, *column);
        emit m_view.editValueChanged(column, text);
    };
    switch (column->Kind()) {
    case GridColumnKind::CheckBox: return nullptr;
    case GridColumnKind::LookupCombo: {
        if (!editable)
            return nullptr;
        auto* combo = new QComboBox(parent);
        // Entries keep the order of LookupItems, since setModelData uses the combo's index to find
        // the key.
        for (const GridLookupItem& item : column->LookupItems())
            combo->addItem(item.text);
        // activated is emitted for a user's choice and not for setCurrentIndex, so filling the
        // combo does not start an edit.
        connect(combo, &QComboBox::activated, combo, [combo, changed](int) { changed(combo->currentText()); });
        return track(combo);
    }
    case GridColumnKind::PopupMemo: {
        auto* memo = new QPlainTextEdit(parent);
        // The memo opens even when the cell may not be edited, so that long text can still be read
        // in full.
        memo->setReadOnly(!editable);
        memo->setObjectName(QStringLiteral("gridPopupMemo"));
        if (editable)
            connect(memo, &QPlainTextEdit::textChanged, memo, [memo, changed] { changed(memo->toPlainText()); });
        return track(memo);
    }
    case GridColumnKind::ButtonEdit: {
        auto* box = new QWidget(parent);
        // A plain QWidget does not fill its background by default, and the painted cell would show
        // through.
        box->setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* edit = new QLineEdit(box);
        edit->setObjectName(QStringLiteral("gridButtonEditText"));
        // Only the text is locked; the box still opens, so its button can be pressed.
        edit->setReadOnly(!editable);
        edit->setFrame(false);
        takeNumbersOnly(edit, *column);
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("gridButtonEditButton"));
        button->setText(column->ButtonCaption().isEmpty() ? QStringLiteral("…") : column->ButtonCaption());
        layout->addWidget(edit);
        layout->addWidget(button);
        // The view focuses the editor it was given, which is the box; the proxy passes that focus
        // on to the text.
        box->setFocusProxy(edit);
        // textEdited ignores setText, so loading the cell's value does not count as typing.
        connect(edit, &QLineEdit::textEdited, edit, changed);
        connect(button, &QToolButton::clicked, box, [this, row, column] { m_view.buttonPressed(row, *column); });
        return track(box);
    }
    default: {
        if (!editable)
            return nullptr;
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        // The length limit applies to string fields with a declared size; a size of 0 leaves the
        // line edit's default.
        if (db::Field* f = m_view.model()->field(*column); f && f->Size() > 0 && f->DataType() == db::FieldType::String)
            edit->setMaxLength(f->Size());
        takeNumbersOnly(edit, *column);
        connect(edit, &QLineEdit::textEdited, edit, changed);
        return track(edit);
    }
    }
    (void)option;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (!column)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    editor->setProperty(initialTextProperty, text);
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QString shown = index.data(Qt::DisplayRole).toString();
        combo->setCurrentIndex(combo->findText(shown));
        // Replaces the edit-role text as the baseline, because setModelData compares with
        // currentText, which is the shown text and not the key.
        editor->setProperty(initialTextProperty, shown);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        // setPlainText emits textChanged, which would otherwise report an edit the user never
        // made.
        const QSignalBlocker block(memo);
        memo->setPlainText(text);
    } else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("gridButtonEditText"))) {
        showEditable(edit, text);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        showEditable(line, text);
    }
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    // Needed here too, since a read-only memo or button edit also has an editor that can reach
    // this point.
    if (!column || !m_view.canEdit(*column, index.row()))
        return;
    QString text;
    core::Variant value;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        text = combo->currentText();
        const int i = combo->currentIndex();
        // With no entry selected the index is -1 and the value stays null.
        if (i >= 0 && i < static_cast<int>(column->LookupItems().size()))
            value = column->LookupItems()[i].key;
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        text = memo->toPlainText();
        value = text;
    } else if (auto* edit = editor->findChild<QLineEdit*>(QStringLiteral("gridButtonEditText"))) {
        text = edit->text();
        value = text;
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        text = line->text();
        value = text;
    }
    if (text == editor->property(initialTextProperty).toString())
        return; // nothing typed: nothing to validate or write
    const std::optional<NumericValidator::Limits> limits = m_view.model()->numberLimits(*column);
    // Currency columns are amounts whatever their limits; a text column is one only if its limits
    // allow decimals. Whole-number text columns and button edits skip the parsing and are
    // committed as text.
    const bool amount = column->Kind() == GridColumnKind::Currency
        || (column->Kind() == GridColumnKind::Text && limits && limits->decimals != 0);
    if (amount && !text.trimmed().isEmpty()) {
        // The dialogs' amount editors read the same way: one number, or refused.
        const core::FormatSettings& fs = m_view.dataSet()->formatSettings();
        // A plain number cell checks its column's digits as they are typed, and one that already
        // holds more than that stays editable.
        const std::optional<double> number =
            NumericValidator::readAmount(text, fs, column->Kind() == GridColumnKind::Currency ? limits : std::nullopt);
        if (!number) {
            m_view.refuseTyped(index.row(), *column, NumericValidator::refusalText(m_view.captionOf(*column), fs));
            return;
        }
        value = *number;
    } else if (column->Kind() == GridColumnKind::Currency) {
        // Reached only with blank text, so an emptied amount is committed as null and not as zero.
        value = core::Variant();
    } else if (column->Kind() == GridColumnKind::Date) {
        if (text.trimmed().isEmpty()) {
            value = core::Variant();
        } else if (const auto date = core::TryStrToDate(text.trimmed())) {
            value = *date;
        } else {
            // Text that is not a date is passed to commitValue as typed, unlike an unreadable
            // amount, which goes to refuseTyped.
            m_view.commitValue(index.row(), *column, core::Variant(text), text);
            return;
        }
    }
    m_view.commitValue(index.row(), *column, value, text);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    GridColumn* column = columnAt(index);
    if (column && column->Kind() == GridColumnKind::PopupMemo) {
        // Opens as a pop-up below the cell, the column's pop-up width wide.
        QRect r(option.rect.left(), option.rect.top(), column->PopupWidth(), 160);
        editor->setGeometry(r);
        // The memo covers neighbouring cells, so it has to sit above the other widgets of its
        // parent.
        editor->raise();
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_view.m_nextCellOnEnter) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter in a memo is left to the base class, because there it has to start a new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !qobject_cast<QPlainTextEdit*>(object)) {
            auto* editor = qobject_cast<QWidget*>(object);
            // Committed before closing, because setModelData reads the text from the editor, which
            // the view may discard once it is closed.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            // Consumes the key, so the base class does not commit and close the same editor again.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace ui
