// Data sources and links: delivery of the dataset's notifications.
#include "platform/db/DataSource.h"

#include <algorithm>

#include "platform/db/Dataset.h"

namespace db {

// Takes the link off its source's list, which holds bare pointers. The activeChanged call this
// leads to reaches only the empty base version, as the derived part is already destroyed.
DataLink::~DataLink() { setDataSource(nullptr); }

void DataLink::setDataSource(DataSource* source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    // Called last, so that an override already sees the new source and its dataset.
    activeChanged();
}

Dataset* DataLink::dataSet() const { return m_source ? m_source->DataSet() : nullptr; }

bool DataLink::active() const
{
    return m_source && m_source->Enabled() && m_source->DataSet() && m_source->DataSet()->Active();
}

// Unlike active(), this does not look at whether the source is enabled.
bool DataLink::editing() const
{
    const Dataset* d = dataSet();
    return d && isEditing(*d);
}

DataSource::DataSource(Dataset* dataset) { setDataSet(dataset); }

DataSource::~DataSource()
{
    // Done while the links are still attached, so they hear that the dataset is gone. Afterwards
    // their pointers are cleared directly, without a second notification.
    setDataSet(nullptr);
    for (DataLink* link : std::vector<DataLink*>(m_links))
        link->m_source = nullptr;
}

void DataSource::setDataSet(Dataset* dataset)
{
    if (dataset == m_dataset)
        return;
    if (m_dataset)
        m_dataset->detachSource(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->attachSource(this);
    // Sent after both datasets have been told, so handlers find the new one in place.
    notify(DataEvent::ActiveChanged, nullptr);
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // ActiveChanged passes notify even when disabled, which is how links learn of the switch-off.
    notify(DataEvent::ActiveChanged, nullptr);
}

void DataSource::removeLink(DataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void DataSource::notify(DataEvent event, Field* field)
{
    if (!m_enabled && event != DataEvent::ActiveChanged)
        return;
    // A handler may add or remove links: walk a copy, skipping those gone.
    const std::vector<DataLink*> links = m_links;
    // Compares pointers without following them, because an earlier handler may have destroyed the
    // link. Links added meanwhile wait for the next event.
    auto alive = [this](DataLink* l) { return std::find(m_links.begin(), m_links.end(), l) != m_links.end(); };
    for (DataLink* link : links) {
        if (!alive(link))
            continue;
        switch (event) {
        case DataEvent::ActiveChanged: link->activeChanged(); break;
        case DataEvent::StateChanged: link->stateChanged(); break;
        case DataEvent::DataSetChanged: link->dataSetChanged(); break;
        case DataEvent::Scrolled: link->dataSetScrolled(); break;
        case DataEvent::FieldChanged: link->recordChanged(field); break;
        case DataEvent::UpdateRecord: link->updateData(); break;
        }
    }
    switch (event) {
    case DataEvent::ActiveChanged:
    case DataEvent::StateChanged:
        if (OnStateChange)
            OnStateChange(*this);
        // Opening, closing or switching datasets also changes the data shown, so both handlers
        // run; a mere state change calls only the first.
        if (OnDataChange && event == DataEvent::ActiveChanged)
            OnDataChange(*this, nullptr);
        break;
    case DataEvent::DataSetChanged:
    case DataEvent::Scrolled:
        if (OnDataChange)
            OnDataChange(*this, nullptr);
        break;
    case DataEvent::FieldChanged:
        if (OnDataChange)
            OnDataChange(*this, field);
        break;
    case DataEvent::UpdateRecord:
        if (OnUpdateData)
            OnUpdateData(*this);
        break;
    }
}

} // namespace db
