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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GridView& m_view;
};

} // namespace ui
