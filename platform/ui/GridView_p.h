#pragma once
// Inner widgets of the grid view: the table, its banded header with the filter row, the footer
// and the delegate that paints and edits the column kinds. Not for use outside platform/ui.
#include <vector>

#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

class QLineEdit;

namespace ui {

class GridColumn;
class GridView;

class GridTable : public QTableView {
    Q_OBJECT
public:
    explicit GridTable(GridView& view);
    bool isEditing() const { return state() == EditingState; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    GridView& m_view;
};

/// Column titles with the band captions above them and the filter row below.
class GridHeader : public QHeaderView {
    Q_OBJECT
public:
    GridHeader(GridView& view, QWidget* parent);

    int bandHeight() const;
    int captionHeight() const;
    int filterHeight() const;
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void updateGeometries() override;

private:
    void placeFilters();
    GridView& m_view;
    std::vector<QLineEdit*> m_filters;
    bool m_pressInCaption = false;
    int m_filterHeight = 0;
};

class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(GridView& view);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GridView& m_view;
};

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
    /// Where a button column draws its button inside the cell.
    static QRect buttonRect(const QRect& cell);

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    GridColumn* columnAt(const QModelIndex& index) const;
    QWidget* track(QWidget* editor) const;
    GridView& m_view;
    mutable QPointer<QWidget> m_openEditor;
};

} // namespace ui
