/*
 * Edits one economic activity together with two child lists, its adjustments and its suspension
 * processes, both tied to it by id_reinf_2060_atividade. The three fields at the top are bound to
 * the base's m_registro, while each list has its own query, update statements and data source, set
 * up by preparaLista. Adding a child row follows a fixed order: save a new activity, append the
 * row, then open the lookup that fills it. Rows are numbered on insert and checked before post,
 * where a refusal cancels the row and aborts.
 */
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060Detalhes.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

// The parameters of the insert and update carry the names of the select's aliases, so a column
// renamed in one has to be renamed in the others. codigo_ajuste_descricao is read from the view
// and never written. Its LEFT JOIN keeps an adjustment in the list even when the view has no entry
// for its code; the description is then null.
const DialogoLista::Lista ajustes{
    "id_reinf_2060_atividade",
    "id_reinf_2060_ajuste",
    "kavro_fis.sq_reinf_2060_ajuste",
    QStringLiteral(
        "SELECT J.ID_REINF_2060_AJUSTE id_reinf_2060_ajuste, J.ID_REINF_2060_ATIVIDADE id_reinf_2060_atividade,\n"
        "       J.TIPO_AJUSTE tipo_ajuste, J.CODIGO_AJUSTE codigo_ajuste, V.DESCRICAO codigo_ajuste_descricao,\n"
        "       J.VALOR_AJUSTE valor_ajuste, J.DESCRICAO_AJUSTE descricao_ajuste, J.DATA_AJUSTE data_ajuste\n"
        "  FROM KAVRO_FIS.REINF_2060_AJUSTE J\n"
        "  LEFT JOIN KAVRO_FIS.V_REINF_2060_AJUSTE V ON V.CODIGO = J.CODIGO_AJUSTE\n"
        " WHERE J.ID_REINF_2060_ATIVIDADE = :id_reinf_2060_atividade\n"
        " ORDER BY J.ID_REINF_2060_AJUSTE"),
    QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_2060_AJUSTE (ID_REINF_2060_AJUSTE, ID_REINF_2060_ATIVIDADE, TIPO_AJUSTE,\n"
        "  CODIGO_AJUSTE, VALOR_AJUSTE, DESCRICAO_AJUSTE, DATA_AJUSTE)\n"
        "VALUES (:ID_REINF_2060_AJUSTE, :ID_REINF_2060_ATIVIDADE, :TIPO_AJUSTE, :CODIGO_AJUSTE, :VALOR_AJUSTE,\n"
        "  :DESCRICAO_AJUSTE, :DATA_AJUSTE)"),
    QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_2060_AJUSTE SET ID_REINF_2060_AJUSTE = :ID_REINF_2060_AJUSTE,\n"
        "  ID_REINF_2060_ATIVIDADE = :ID_REINF_2060_ATIVIDADE, TIPO_AJUSTE = :TIPO_AJUSTE,\n"
        "  CODIGO_AJUSTE = :CODIGO_AJUSTE, VALOR_AJUSTE = :VALOR_AJUSTE, DESCRICAO_AJUSTE = :DESCRICAO_AJUSTE,\n"
        "  DATA_AJUSTE = :DATA_AJUSTE\n"
        "WHERE ID_REINF_2060_AJUSTE = :OLD_ID_REINF_2060_AJUSTE"),
    QStringLiteral("DELETE FROM KAVRO_FIS.REINF_2060_AJUSTE WHERE ID_REINF_2060_AJUSTE = :OLD_ID_REINF_2060_AJUSTE")};

// The indicative's description and the process number are only read, through the suspension the
// row points to; the row itself saves that suspension's id and the amount. These are inner joins,
// so a row whose suspension, indicative or process has no match does not appear in the list.
const DialogoLista::Lista processos{
    "id_reinf_2060_atividade",
    "id_reinf_2060_processo",
    "kavro_fis.sq_reinf_2060_processo",
    QStringLiteral(
        "SELECT R.ID_REINF_2060_PROCESSO id_reinf_2060_processo, R.ID_REINF_2060_ATIVIDADE id_reinf_2060_atividade,\n"
        "       R.ID_REINF_PROCESSO_SUSPENSAO id_reinf_processo_suspensao,\n"
        "       R.VALOR_CONTRIBUICAO_SUSPENSA valor_contribuicao_suspensa,\n"
        "       I.DESCRICAO descricao_indicativo_suspensao, P.NUMERO_PROCESSO numero_processo\n"
        "  FROM KAVRO_FIS.REINF_2060_PROCESSO R\n"
        "  JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO S ON S.ID_REINF_PROCESSO_SUSPENSAO = "
        "R.ID_REINF_PROCESSO_SUSPENSAO\n"
        "  JOIN KAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO I ON I.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO\n"
        "  JOIN KAVRO_FIS.REINF_PROCESSO P ON P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO\n"
        " WHERE R.ID_REINF_2060_ATIVIDADE = :id_reinf_2060_atividade\n"
        " ORDER BY R.ID_REINF_2060_PROCESSO"),
    QStringLiteral("INSERT INTO KAVRO_FIS.REINF_2060_PROCESSO (ID_REINF_2060_PROCESSO, ID_REINF_2060_ATIVIDADE,\n"
                   "  ID_REINF_PROCESSO_SUSPENSAO, VALOR_CONTRIBUICAO_SUSPENSA)\n"
                   "VALUES (:ID_REINF_2060_PROCESSO, :ID_REINF_2060_ATIVIDADE, :ID_REINF_PROCESSO_SUSPENSAO,\n"
                   "  :VALOR_CONTRIBUICAO_SUSPENSA)"),
    QStringLiteral("UPDATE KAVRO_FIS.REINF_2060_PROCESSO SET ID_REINF_2060_PROCESSO = :ID_REINF_2060_PROCESSO,\n"
                   "  ID_REINF_2060_ATIVIDADE = :ID_REINF_2060_ATIVIDADE, ID_REINF_PROCESSO_SUSPENSAO = "
                   ":ID_REINF_PROCESSO_SUSPENSAO,\n"
                   "  VALOR_CONTRIBUICAO_SUSPENSA = :VALOR_CONTRIBUICAO_SUSPENSA\n"
                   "WHERE ID_REINF_2060_PROCESSO = :OLD_ID_REINF_2060_PROCESSO"),
    QStringLiteral(
        "DELETE FROM KAVRO_FIS.REINF_2060_PROCESSO WHERE ID_REINF_2060_PROCESSO = :OLD_ID_REINF_2060_PROCESSO")};

} // namespace

TF_ApuracaoReinfDetalhesR2060Detalhes::TF_ApuracaoReinfDetalhesR2060Detalhes(shell::LibraryContext& context,
                                                                             QWidget* pOwner,
                                                                             db::DataSource& dsr2060Atividade,
                                                                             const QString& mesAjuste)
    : DialogoProcessos(context, pOwner, dsr2060Atividade), m_mesAjuste(mesAjuste)
{
    setObjectName(QStringLiteral("TF_ApuracaoReinfDetalhesR2060Detalhes"));
    setWindowTitle(QStringLiteral("R-2060 - Atividade Econômica"));
    auto* corpo = new QVBoxLayout(clientArea());
    auto* campos = new QGridLayout;
    // Binds one field of the activity to an editor and places it in the given grid column, label
    // in row 0 and editor in row 1. The currency editors go through it as plain DbEdit pointers.
    const auto editor = [&](ui::DbEdit* e, const char* nome, const char* campo, const char* titulo, int coluna) {
        e->setObjectName(QLatin1String(nome));
        e->setDataSource(&m_registro);
        e->setDataField(QLatin1String(campo));
        auto* rotulo = new QLabel(QString::fromUtf8(titulo), clientArea());
        rotulo->setBuddy(e); // a refused amount is named as the user reads it
        campos->addWidget(rotulo, 0, coluna);
        campos->addWidget(e, 1, coluna);
    };
    edtAtividade = new ui::DbEdit(clientArea());
    editor(edtAtividade, "edtAtividade", "codigo_atividade_economica", "Atividade Econômica", 0);
    edtValorReceita = new ui::DbCurrencyEdit(clientArea());
    editor(edtValorReceita, "edtValorReceita", "valor_receita_atividade", "Valor Receita da Atividade", 1);
    edtValorCprb = new ui::DbCurrencyEdit(clientArea());
    editor(edtValorCprb, "edtValorCprb", "valor_contrib_receita_bruta", "Valor CPRB", 2);
    corpo->addLayout(campos);

    // As in the group below, the buttons come back in the order they are listed, and the members
    // are assigned by that index.
    const Grupo grupoAjustes =
        grupo(corpo, QString::fromUtf8("Ajustes da Contribuição"),
              {{"btnAdicionarComercializacao", "Adicionar"}, {"btnRemoverComercializacao", "Remover"}}, "grdAjuste");
    btnAdicionarComercializacao = grupoAjustes.botoes[0];
    btnRemoverComercializacao = grupoAjustes.botoes[1];
    grdAjuste = grupoAjustes.grade;
    const Grupo grupoProcessos = grupo(corpo, QStringLiteral("Processos de Suspensão da CPRB"),
                                       {{"SpeedButton2", "Adicionar"}, {"SpeedButton1", "Remover"}}, "grdProcesso");
    // The numbers run against the order on screen: SpeedButton2 adds a process and SpeedButton1
    // removes one.
    SpeedButton2 = grupoProcessos.botoes[0];
    SpeedButton1 = grupoProcessos.botoes[1];
    grdProcesso = grupoProcessos.grade;

    // These lists give two hooks, after insert and before post. The establishment dialog's
    // activity list gives a third, after post, which passes the row to aplicaGrade.
    preparaLista(qry2060Ajustes, upd2060Ajustes, dsr2060Ajustes, ajustes,
                 {[this](db::Dataset& ds) { qry2060AjustesAfterInsert(ds); },
                  [this](db::Dataset& ds) { qry2060AjustesBeforePost(ds); }});
    preparaLista(qry2060Processos, upd2060Processos, dsr2060Processos, processos,
                 {[this](db::Dataset& ds) { qry2060ProcessosAfterInsert(ds); },
                  [this](db::Dataset& ds) { qry2060ProcessosBeforePost(ds); }});
    identificaLinhas(qry2060Ajustes, {QStringLiteral("codigo_ajuste_descricao"), QStringLiteral("descricao_ajuste")});
    identificaLinhas(qry2060Processos, {QStringLiteral("numero_processo")});
    // The mask belongs to a field of the query, so it is set once the query has opened. The hook
    // has to be in place before the first opening.
    qry2060Processos.AfterOpen = [this](db::Dataset& ds) { qry2060ProcessosAfterOpen(ds); };
    // Has to follow the creation of both groups, because it works on grdAjuste and grdProcesso.
    montaGrades();

    using F = TF_ApuracaoReinfDetalhesR2060Detalhes;
    ui::connectGuarded(btnAdicionarComercializacao, &QPushButton::clicked, this, &F::btnAdicionarComercializacaoClick);
    ui::connectGuarded(btnRemoverComercializacao, &QPushButton::clicked, this, &F::btnRemoverComercializacaoClick);
    ui::connectGuarded(SpeedButton2, &QPushButton::clicked, this, &F::SpeedButton2Click);
    ui::connectGuarded(SpeedButton1, &QPushButton::clicked, this, &F::SpeedButton1Click);
    ui::connectGuarded(grdAjuste, &ui::GridView::buttonClicked, this,
                       &F::grdAjusteDBBandedTableView1Column2PropertiesButtonClick);
    ui::connectGuarded(grdProcesso, &ui::GridView::buttonClicked, this,
                       &F::grdProcessoDBBandedTableView1Column1PropertiesButtonClick);

    // These are the four buttons that add or remove child rows. The lookup buttons inside the
    // grids' cells are not part of this list.
    marcaEscrita({btnAdicionarComercializacao, btnRemoverComercializacao, SpeedButton2, SpeedButton1});
    edtAtividade->setFocus();
    // No caption cut: the columns as wide as their titles and their bands' titles.
    for (ui::GridView* g : findChildren<ui::GridView*>())
        g->fitCaptions();
    resize(760, 520);
}

// Unbinds editors and grids while their data sources still exist. The grids' sources are members
// of this class and are destroyed before the QWidget base deletes the child widgets. The casts
// give the list's elements a single type, which the loop's braced list needs.
TF_ApuracaoReinfDetalhesR2060Detalhes::~TF_ApuracaoReinfDetalhesR2060Detalhes()
{
    for (ui::DbEdit* e :
         {edtAtividade, static_cast<ui::DbEdit*>(edtValorReceita), static_cast<ui::DbEdit*>(edtValorCprb)})
        e->setDataSource(nullptr);
    grdAjuste->setDataSource(nullptr);
    grdProcesso->setDataSource(nullptr);
}

void TF_ApuracaoReinfDetalhesR2060Detalhes::montaGrades()
{
    // Returns the new column by reference so that kind, lookup items and read-only state can be
    // chained onto the call.
    const auto coluna = [](ui::GridView* g, const char* nome, const char* campo, const char* titulo,
                           int largura) -> ui::GridColumn& {
        ui::GridColumn& c = g->addColumn(QLatin1String(nome), QLatin1String(campo), QString::fromUtf8(titulo));
        c.setWidth(largura);
        return c;
    };
    // Makes an amount column: currency cells and a sum in the footer, which appears because both
    // grids turn their footer on.
    const auto valor = [](ui::GridColumn& c) {
        c.setKind(ui::GridColumnKind::Currency);
        c.setFooterSummary(ui::GridSummaryKind::Sum, QStringLiteral(",0.00"));
    };
    grdAjuste->setDataSource(&dsr2060Ajustes);
    grdAjuste->setFooterVisible(true);
    grdAjuste->setBandHeadersVisible(false);
    grdAjuste->setGoToNextCellOnEnter(true);
    // The description is read-only and changes through its button, since the code behind it must
    // change along with it. Typed text would leave codigo_ajuste as it was.
    coluna(grdAjuste, "grdAjusteDBBandedTableView1Column2", "codigo_ajuste_descricao", "Ajuste", 260)
        .setKind(ui::GridColumnKind::ButtonEdit)
        .setReadOnly(true);
    // The stored type gives the amount its direction: the activity list sums type 0 as exclusions
    // and type 1 as additions. The amount carries no such mark, so this grid's footer adds both
    // kinds: a reduction of 50.00 and an addition of 200.00 show 250.00.
    coluna(grdAjuste, "grdAjusteTipo", "tipo_ajuste", "Tipo", 140)
        .setKind(ui::GridColumnKind::LookupCombo)
        .setLookupItems({{core::Variant(0), QString::fromUtf8("Ajuste de Redução")},
                         {core::Variant(1), QString::fromUtf8("Ajuste de Acréscimo")}});
    valor(coluna(grdAjuste, "grdAjusteValor", "valor_ajuste", "Valor do Ajuste", 110));
    coluna(grdAjuste, "grdAjusteDescricao", "descricao_ajuste", "Descrição Resumida do Ajuste", 200);

    grdProcesso->setDataSource(&dsr2060Processos);
    grdProcesso->setFooterVisible(true);
    grdProcesso->setGoToNextCellOnEnter(true);
    // Same pattern as the adjustment's description: read-only text with a button that opens the
    // lookup. The process number beside it is read-only too, as it depends on the chosen
    // suspension. That leaves the amount as the one cell to type in.
    coluna(grdProcesso, "grdProcessoDBBandedTableView1Column1", "descricao_indicativo_suspensao",
           "Indicativo de Suspensão", 260)
        .setKind(ui::GridColumnKind::ButtonEdit)
        .setReadOnly(true);
    coluna(grdProcesso, "grdProcessoNumero", "numero_processo", "Número do Processo", 170).setReadOnly(true);
    valor(
        coluna(grdProcesso, "grdProcessoValor", "valor_contribuicao_suspensa", "Valor da Contribuição Suspensa", 150));
}

void TF_ApuracaoReinfDetalhesR2060Detalhes::FormShow()
{
    DialogoProcessos::FormShow();
    // Comes after the base's show so that the activity code is the last to be given the focus.
    edtAtividade->setFocus();
}

// Adds an adjustment in three steps whose order matters. The activity is saved first if new,
// because the adjustment refers to it by its id. Append then puts the query in insert state and
// fires the hook that numbers and dates the row. The lookup comes last and finds that state;
// closing it without a choice withdraws the row.
void TF_ApuracaoReinfDetalhesR2060Detalhes::btnAdicionarComercializacaoClick()
{
    gravaRegistroNovo();
    qry2060Ajustes.Append();
    grdAjusteDBBandedTableView1Column2PropertiesButtonClick();
}

// Serves both the cell's button and the end of adding, so it has to cope with a row being inserted
// as well as one already listed.
void TF_ApuracaoReinfDetalhesR2060Detalhes::grdAjusteDBBandedTableView1Column2PropertiesButtonClick()
{
    // The query may still count as empty while its first row is being inserted, so emptiness alone
    // is not a reason to leave. Only an empty list with no insert under way has no row to fill.
    if (qry2060Ajustes.IsEmpty() && qry2060Ajustes.State() != db::DataSetState::Insert)
        return;
    const core::Variant codigo = Pesquisa(
        QString::fromUtf8("SELECT CODIGO \"Código\", DESCRICAO \"Descrição\" FROM KAVRO_FIS.V_REINF_2060_AJUSTE"));
    if (codigo.isNull()) {
        // No choice was made. For a row just appended this drops it; for a listed row under edit
        // it also drops the other changes not yet posted.
        qry2060Ajustes.Cancel();
        return;
    }
    // After Append the row already accepts values. A listed row that is merely being browsed must
    // enter edit state before its fields can be set.
    if (!db::isEditing(qry2060Ajustes))
        qry2060Ajustes.Edit();
    // The code is what gets saved. The description is looked up and set by hand because the
    // select's join fills it only when the query is read, and the grid would otherwise keep
    // showing the former text.
    qry2060Ajustes.FieldByName(QStringLiteral("codigo_ajuste")).setValue(codigo);
    qry2060Ajustes.FieldByName(QStringLiteral("codigo_ajuste_descricao"))
        .setValue(shell::BuscaValor(QStringLiteral("KAVRO_FIS.V_REINF_2060_AJUSTE"), QStringLiteral("descricao"),
                                    QStringLiteral("codigo"), QString(), codigo));
}

void TF_ApuracaoReinfDetalhesR2060Detalhes::btnRemoverComercializacaoClick()
{
    // Deletes the current row at once, with no question asked here; the test covers an empty list.
    if (!qry2060Ajustes.IsEmpty())
        qry2060Ajustes.Delete();
}

// Same order as for adjustments: the activity must be saved before a process row can refer to it,
// and the row must exist before the lookup fills it.
void TF_ApuracaoReinfDetalhesR2060Detalhes::SpeedButton2Click()
{
    gravaRegistroNovo();
    qry2060Processos.Append();
    grdProcessoDBBandedTableView1Column1PropertiesButtonClick();
}

void TF_ApuracaoReinfDetalhesR2060Detalhes::grdProcessoDBBandedTableView1Column1PropertiesButtonClick()
{
    // The search and the filling of the row are the shared base's; this dialog only says which
    // query and grid they apply to. No state is tested here, unlike in the adjustment lookup.
    pesquisaSuspensao(qry2060Processos, grdProcesso);
}

void TF_ApuracaoReinfDetalhesR2060Detalhes::SpeedButton1Click()
{
    if (!qry2060Processos.IsEmpty())
        qry2060Processos.Delete();
}

// Numbers the new adjustment and dates it with the month received from the establishment dialog,
// as text such as "2024-03". The grid has no column for data_ajuste, so the user neither sees nor
// changes it. The type gets no default and has to be chosen before the row can be posted.
void TF_ApuracaoReinfDetalhesR2060Detalhes::qry2060AjustesAfterInsert(db::Dataset& DataSet)
{
    numeraLinha(DataSet, ajustes);
    DataSet.FieldByName(QStringLiteral("data_ajuste")).setValue(m_mesAjuste);
}

namespace {

// The refusals of the adjustment and process rows drop the row's changes before telling why.
void exigeCampos(ui::Dialogs& dialogos, db::Dataset& ds,
                 std::initializer_list<std::pair<const char*, const char*>> campos)
{
    // Stops at the first null field in the order given; a zero is not null and passes. Cancelling
    // discards the whole row if it is new, or restores the saved values if it is not.
    for (const auto& [campo, texto] : campos)
        if (ds.FieldByName(QLatin1String(campo)).IsNull()) {
            ds.Cancel();
            dialogos.messageBox(QString::fromUtf8(texto), QStringLiteral("CPRB - Atividades"), ui::MessageIcon::Error,
                                ui::MessageButtons::OK);
            // The throw keeps the post from going on, and also ends the loop: after Cancel the
            // remaining fields would no longer be those of the refused row.
            throw core::Abort();
        }
}

} // namespace

// All four fields are required, in this order. A new row with a code but neither type nor amount
// gets only the message about the type, and the chosen code is lost with the row.
void TF_ApuracaoReinfDetalhesR2060Detalhes::qry2060AjustesBeforePost(db::Dataset& DataSet)
{
    exigeCampos(context().dialogs(), DataSet,
                {{"codigo_ajuste", "Não foi informado ajuste de suspensão"},
                 {"tipo_ajuste", "Não foi informado o tipo de ajuste de suspensão"},
                 {"valor_ajuste", "Não foi informado o valor do ajuste de suspensão"},
                 {"descricao_ajuste", "Não foi informado a descrição resumida do ajuste de suspensão"}});
}

void TF_ApuracaoReinfDetalhesR2060Detalhes::qry2060ProcessosAfterInsert(db::Dataset& DataSet)
{
    numeraLinha(DataSet, processos);
}

// Tests the suspension's id rather than its description, since the id is the column that is saved.
void TF_ApuracaoReinfDetalhesR2060Detalhes::qry2060ProcessosBeforePost(db::Dataset& DataSet)
{
    // Unlike R-2050, a value of 0 is accepted: only an empty one is refused.
    exigeCampos(context().dialogs(), DataSet,
                {{"id_reinf_processo_suspensao", "Não é foi informado o indicativo de suspensão"},
                 {"valor_contribuicao_suspensa", "Deve ser informado valor da contribuição suspensa"}});
}

// Groups the process number as 7, 2, 4, 1, 2 and 4 digits, 20 in all: 12345678920238260100 reads
// 1234567.89.2023.8.26.0100. The grid's column is read-only, so there the mask shapes what is
// shown, not what is typed.
void TF_ApuracaoReinfDetalhesR2060Detalhes::qry2060ProcessosAfterOpen(db::Dataset& DataSet)
{
    DataSet.FieldByName(QStringLiteral("numero_processo"))
        .setEditMask(QStringLiteral("9999999\\.99\\.9999\\.9\\.99\\.9999;0;_"));
}

} // namespace reinf
