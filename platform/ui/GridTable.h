#pragma once
// The grid's table: Enter to the next column, group rows that open and close, the context menu;
// Tab moves between the cells of an editing grid and leaves the grid at its ends.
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
    bool focusNextPrevChild(bool next) override;

private:
    /// Whether the current cell is the last one Tab reaches (`next`), or the first Shift+Tab does.
    bool atEdge(bool next) const;

    GridView& m_view;
};

} // namespace ui
