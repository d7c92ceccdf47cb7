#pragma once
// The grid's table: Enter to the next column, group rows that open and close, the context menu.
// An inner widget of the grid view, not for use outside platform/ui.
#include <QTableView>

namespace ui {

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

} // namespace ui
