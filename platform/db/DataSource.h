#pragma once
// Data sources and data links: how data-aware controls and detail queries follow a dataset.
#include <functional>
#include <vector>

namespace db {

class Dataset;
class DataSource;
class Field;

/// What a dataset tells its data sources.
enum class DataEvent {
    ActiveChanged, ///< opened or closed
    StateChanged, ///< browse/edit/insert changed
    DataSetChanged, ///< the records changed (post, cancel, delete, refresh)
    Scrolled, ///< another record became current
    FieldChanged, ///< one field of the current record was assigned
    UpdateRecord, ///< before post: controls write their pending text into the fields
};

/// Base of everything that follows a data source (editors, grids, a detail query). Override
/// the notifications needed. A link detaches itself from its source when destroyed.
class DataLink {
public:
    DataLink() = default;
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;
    virtual ~DataLink();

    /// Follows `source` (null to stop following). The source is borrowed.
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return m_source; }
    /// The source's dataset, or null.
    Dataset* dataSet() const;
    /// True when the source is enabled and its dataset is open.
    bool active() const;
    /// True when the dataset is in edit or insert state.
    bool editing() const;

    virtual void activeChanged() {}
    virtual void stateChanged() {}
    virtual void dataSetChanged() { recordChanged(nullptr); }
    virtual void dataSetScrolled() { recordChanged(nullptr); }
    /// One field changed (field set) or the whole record (null).
    virtual void recordChanged(Field* field) {}
    /// Asked before a post: write pending edits into the fields.
    virtual void updateData() {}

private:
    friend class DataSource;
    DataSource* m_source = nullptr;
};

/// Connects a dataset to its links. Neither is owned: each side detaches itself when destroyed.
class DataSource {
public:
    explicit DataSource(Dataset* dataset = nullptr);
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;
    ~DataSource();

    Dataset* DataSet() const { return m_dataset; }
    void setDataSet(Dataset* dataset);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    /// Called when the dataset's state changes (also on open and close).
    std::function<void(DataSource&)> OnStateChange;
    /// Called when a field (set) or the whole record (null) changed.
    std::function<void(DataSource&, Field*)> OnDataChange;
    /// Called before a post, after the links wrote their pending text.
    std::function<void(DataSource&)> OnUpdateData;

    /// Delivered by the dataset.
    void notify(DataEvent event, Field* field);

private:
    friend class DataLink;
    friend class Dataset;
    void addLink(DataLink* link) { m_links.push_back(link); }
    void removeLink(DataLink* link);

    Dataset* m_dataset = nullptr;
    bool m_enabled = true;
    std::vector<DataLink*> m_links;
};

} // namespace db
