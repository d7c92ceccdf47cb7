#pragma once
// The grid's footer: the summaries under their columns.
// An inner widget of the grid view, not for use outside platform/ui.
#include <QWidget>

namespace ui {

class GridView;

class GridFooter : public QWidget {
    Q_OBJECT
public:
    explicit GridFooter(GridView& view);
    QSize sizeHint() const override;
    /// The row's whole height: a cramped grid gives up table rows, never the summaries.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GridView& m_view;
};

} // namespace ui
