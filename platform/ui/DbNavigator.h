#pragma once
// The data navigator as the filter dialog uses it: an insert and a delete button on a data
// source; the delete asks nothing.
#include <memory>

#include <QWidget>

class QToolButton;

namespace db {
class DataSource;
}

namespace ui {

class DbNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DbNavigator(QWidget* parent = nullptr);
    ~DbNavigator() override;

    /// Borrowed; null unbinds.
    void setDataSource(db::DataSource* source);
    db::DataSource* DataSource() const;

    /// Inserts a record before the current one (enabled while the dataset is open and editable).
    QToolButton* nbInsert = nullptr;
    /// Deletes the current record at once (enabled while there is one).
    QToolButton* nbDelete = nullptr;

private:
    class Link;
    void updateButtons();

    std::unique_ptr<Link> m_link;
};

} // namespace ui
