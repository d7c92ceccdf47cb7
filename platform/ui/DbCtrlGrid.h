#pragma once
// The control grid: a column of panels, one record each. The editors live on one panel, bound
// to the data source as usual, and that panel always sits on the current record; the other
// panels show their records' values where the editors stand. A click on another panel makes its
// record current and moves the editors there.
#include <memory>
#include <vector>

#include <QWidget>

class QScrollBar;

namespace db {
class DataSource;
class Dataset;
} // namespace db

namespace ui {

class DbCtrlGrid : public QWidget {
    Q_OBJECT
public:
    explicit DbCtrlGrid(QWidget* parent = nullptr);
    ~DbCtrlGrid() override;

    /// Borrowed; null unbinds.
    void setDataSource(db::DataSource* source);
    db::DataSource* DataSource() const;
    db::Dataset* dataSet() const;

    /// Panels shown at once (records beyond them scroll).
    int RowCount() const { return static_cast<int>(m_panels.size()); }
    void setRowCount(int count);
    int PanelHeight() const { return m_panelHeight; }
    void setPanelHeight(int height);

    /// Where the editors go: create them as children of it and place them by geometry. Editors
    /// with a "DataField" property show their field on the other panels; labels show their text.
    QWidget* editPanel() const { return m_editPanel; }
    /// The panel widget at `index` (0 at the top), for clicks.
    QWidget* panel(int index) const;
    /// Index of the panel holding the editors (the current record's), -1 while there is none.
    int PanelIndex() const;
    /// 0-based record shown on panel `index`, -1 for an empty panel.
    int recordOf(int index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Link;
    class Panel;
    friend class Panel;
    void sync();
    void layoutPanels();
    void panelClicked(int index, const QPoint& pos);
    void scrolledTo(int top);

    std::unique_ptr<Link> m_link;
    QWidget* m_area;
    QScrollBar* m_scrollBar;
    QWidget* m_editPanel;
    std::vector<Panel*> m_panels;
    int m_panelHeight = 36;
    int m_top = 0;
    bool m_syncing = false;
};

} // namespace ui
