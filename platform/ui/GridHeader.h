#pragma once
// The grid's header: column titles with the band captions above them and the filter row below.
// An inner widget of the grid view, not for use outside platform/ui.
#include <vector>

#include <QHeaderView>
#include <QString>

class QLineEdit;

namespace ui {

class GridView;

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFilters();
    /// Whether the filter cell `column` holds a filter typed since its edit began.
    bool filterEdited(int column) const;
    GridView& m_view;
    std::vector<QLineEdit*> m_filters;
    /// The filter cell being edited (-1: none) and the filter it had when its edit began; a
    /// message box or a pop-up taking the focus a moment does not end the edit.
    int m_editedFilter = -1;
    QString m_filterBefore;
    bool m_pressInCaption = false;
    int m_filterHeight = 0;
};

} // namespace ui
