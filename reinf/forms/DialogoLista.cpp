// The shared part of the R-2050 and R-2060 entry dialogs.
#include "reinf/forms/DialogoLista.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>

#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/GridView.h"
#include "shell/U_KAVRO.h"

namespace reinf {

// Gives an entry dialog lists of rows that hang on its own row through a shared key field.
// preparaLista wires each query, its update statements and its data source; FormShow then reopens
// the lists, and each opening reads the key afresh from the dialog's row. Stored and deleted rows
// pass through one handler, aplicaGrade unless the dialog brings its own.
DialogoLista::DialogoLista(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& registro)
    : TF_DetailGrid5(context, pOwner), m_registro(registro)
{
}

void DialogoLista::preparaLista(db::Query& consulta, db::UpdateSQL& atualizacao, db::DataSource& fonte,
                                const Lista& lista, Gatilhos gatilhos)
{
    // The row's data set must already be attached and be a db::Query, since the cast is unchecked;
    // the list then shares its database.
    consulta.setDatabase(static_cast<db::Query*>(m_registro.DataSet())->database());
    consulta.SQL().setText(lista.selecao);
    atualizacao.InsertSQL().setText(lista.insercao);
    atualizacao.ModifySQL().setText(lista.alteracao);
    atualizacao.DeleteSQL().setText(lista.exclusao);
    consulta.setCachedUpdates(true);
    consulta.setUpdateObject(&atualizacao);
    fonte.setDataSet(&consulta);
    const QString chave = QLatin1String(lista.chave);
    // The key's name serves as both parameter and field. It is captured by value because the
    // handler outlives the reference to lista.
    consulta.BeforeOpen = [this, chave](db::Dataset& ds) {
        static_cast<db::Query&>(ds).ParamByName(chave).setValue(m_registro.DataSet()->FieldByName(chave).Value());
    };
    consulta.AfterInsert = std::move(gatilhos.depoisDeInserir);
    consulta.BeforePost = std::move(gatilhos.antesDeGravar);
    if (!gatilhos.depoisDeGravar)
        gatilhos.depoisDeGravar = [this](db::Dataset& ds) { aplicaGrade(ds); };
    // Copied here and moved only on the next line; the other way round, AfterPost would get a
    // moved-from handler.
    consulta.AfterPost = gatilhos.depoisDeGravar;
    consulta.AfterDelete = std::move(gatilhos.depoisDeGravar);
    // Only the address is kept, so the query must live as long as the dialog uses its lists.
    m_listas.push_back(&consulta);
    gradesDoRegistro({&consulta});
}

void DialogoLista::numeraLinha(db::Dataset& DataSet, const Lista& lista)
{
    DataSet.FieldByName(QLatin1String(lista.identificador))
        .setAsFloat(shell::ProximoSequencial(QLatin1String(lista.sequencia)));
    // The same key that BeforeOpen passes to the selection, so the new row belongs to the parent
    // row being edited.
    const QString chave = QLatin1String(lista.chave);
    DataSet.FieldByName(chave).setValue(m_registro.DataSet()->FieldByName(chave).Value());
}

void DialogoLista::FormShow()
{
    TF_DetailGrid5::FormShow();
    for (db::Query* q : m_listas)
        reabreGrade(*q);
}

void DialogoLista::gravaRegistroNovo()
{
    db::Dataset& registro = *m_registro.DataSet();
    // A row already stored is left alone, so repeated calls are harmless: after the first, the
    // state is Edit.
    if (registro.State() == db::DataSetState::Insert) {
        // Comes before Post, so that a value it changes on the row is still stored.
        ExecutaOnExit();
        registro.Post();
        // Post ends the editing state; the dialog goes on editing the same row.
        registro.Edit();
    }
}

DialogoLista::Grupo DialogoLista::grupo(QBoxLayout* corpo, const QString& titulo,
                                        std::initializer_list<std::pair<const char*, const char*>> botoes,
                                        const char* grade)
{
    Grupo g{new QGroupBox(titulo, clientArea()), {}, nullptr};
    auto* grupoCorpo = new QVBoxLayout(g.caixa);
    auto* linha = new QHBoxLayout;
    for (const auto& [nome, texto] : botoes) {
        auto* b = new QPushButton(QString::fromUtf8(texto), g.caixa);
        b->setObjectName(QLatin1String(nome));
        linha->addWidget(b);
        // Kept in the order given, so callers can pick the buttons by index.
        g.botoes.push_back(b);
    }
    linha->addStretch();
    grupoCorpo->addLayout(linha);
    g.grade = new ui::GridView(g.caixa);
    g.grade->setObjectName(QLatin1String(grade));
    grupoCorpo->addWidget(g.grade);
    corpo->addWidget(g.caixa, 1);
    return g;
}

} // namespace reinf
