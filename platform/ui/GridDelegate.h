#pragma once
// The grid's delegate: paints and edits the column kinds.
// An inner widget of the grid view, not for use outside platform/ui.
#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;

namespace ui {

class GridColumn;
class GridView;

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridDelegate(GridView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    /// Closes the editor open in the grid, dropping what was typed.
    void closeOpenEditor();
    /// Where a button column draws its button inside the cell: a square for the ellipsis; as wide
    /// as a `caption` needs in `metrics`, up to the whole cell.
    static QRect buttonRect(const QRect& cell, const QString& caption, const QFontMetrics& metrics);

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    GridColumn* columnAt(const QModelIndex& index) const;
    QWidget* track(QWidget* editor) const;
    /// A number column's editor takes only what the column holds.
    void takeNumbersOnly(QLineEdit* edit, const GridColumn& column) const;
    /// Shows `text` in `edit`, editable even where its validator would refuse it.
    static void showEditable(QLineEdit* edit, const QString& text);
    GridView& m_view;
    mutable QPointer<QWidget> m_openEditor;
};

} // namespace ui
