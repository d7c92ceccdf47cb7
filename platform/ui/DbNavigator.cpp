// The data navigator.
#include "platform/ui/DbNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "platform/db/DataSource.h"
#include "platform/db/Dataset.h"
#include "platform/ui/Guard.h"

namespace ui {

// Binds an insert and a delete button to the dataset behind a data source. Link forwards the four
// notifications it overrides to updateButtons, which works out both enabled flags afresh from the
// dataset's present state. Clicks go the other way: each handler asks the link for the dataset at
// that moment and calls Insert or Delete on it.
class DbNavigator::Link : public db::DataLink {
public:
    explicit Link(DbNavigator& navigator) : m_navigator(navigator) {}
    void activeChanged() override { m_navigator.updateButtons(); }
    void stateChanged() override { m_navigator.updateButtons(); }
    void dataSetChanged() override { m_navigator.updateButtons(); }
    void dataSetScrolled() override { m_navigator.updateButtons(); }

private:
    DbNavigator& m_navigator;
};

namespace {
QToolButton* navigatorButton(QWidget* parent, const QString& name, const QString& glyph, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(glyph);
    button->setToolTip(hint);
    button->setFixedSize(24, 22);
    button->setFocusPolicy(Qt::NoFocus); // the focus stays in the editor being filled
    return button;
}
} // namespace

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent), m_link(std::make_unique<Link>(*this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    nbInsert =
        navigatorButton(this, QStringLiteral("nbInsert"), QStringLiteral("+"), QStringLiteral("Inserir registro"));
    nbDelete =
        navigatorButton(this, QStringLiteral("nbDelete"), QStringLiteral("−"), QStringLiteral("Excluir registro"));
    layout->addWidget(nbInsert);
    layout->addWidget(nbDelete);
    connectGuarded(nbInsert, &QToolButton::clicked, this, [this] {
        if (db::Dataset* ds = m_link->dataSet())
            ds->Insert();
    });
    connectGuarded(nbDelete, &QToolButton::clicked, this, [this] {
        // A record still being inserted can be deleted even while the dataset counts as empty, so
        // the Insert state passes where IsEmpty alone would refuse.
        if (db::Dataset* ds = m_link->dataSet(); ds && (!ds->IsEmpty() || ds->State() == db::DataSetState::Insert))
            ds->Delete();
    });
    updateButtons();
}

// Defaulted here, where Link is a complete type; unique_ptr needs that to destroy it.
DbNavigator::~DbNavigator() = default;

void DbNavigator::setDataSource(db::DataSource* source)
{
    m_link->setDataSource(source);
    updateButtons();
}

db::DataSource* DbNavigator::DataSource() const { return m_link->dataSource(); }

void DbNavigator::updateButtons()
{
    db::Dataset* ds = m_link->dataSet();
    // Without a dataset this is false, which also keeps the delete test below from dereferencing a
    // null ds.
    const bool open = ds && m_link->active() && ds->CanModify();
    nbInsert->setEnabled(open);
    nbDelete->setEnabled(open && (!ds->IsEmpty() || ds->State() == db::DataSetState::Insert));
}

} // namespace ui
