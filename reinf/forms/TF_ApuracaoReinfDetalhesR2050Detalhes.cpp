/*
 * Edits one kind of commercialization, with its code and gross amount bound to the caller's row,
 * and lists the administrative or judicial processes that suspend part of its contributions. The
 * code can be typed or picked from a search, and both ways end in edtIndicadorExit, which looks up
 * the description and shows it. Adding a process first deals with the kind row, then appends a
 * process row and opens the suspension search at once. Process rows start with zero amounts, and
 * their post is refused without permission, without a suspension or with all amounts at zero. The
 * valoresSuspensos array ties the grid columns, the zero defaults and that last check together.
 */
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"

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

// These names are at once field names of the select below and column names in the grid. montaGrade
// pairs them by position with its titles and loops over exactly three, so a fourth amount means
// changing the array, the titles, the loop bound and the SQL together.
const char* const valoresSuspensos[] = {"valor_contrib_suspensa", "valor_contrib_suspensa_gilrat",
                                        "valor_contrib_suspensa_senar"};

// The three joins are inner: a process row always names a suspension of a known process.
const DialogoLista::Lista processosSuspensos{
    "id_reinf_2050_comercializacao",
    "id_reinf_2050_processo",
    "kavro_fis.sq_reinf_2050_processo",
    QStringLiteral("SELECT R.ID_REINF_2050_PROCESSO id_reinf_2050_processo,\n"
                   "       R.ID_REINF_2050_COMERCIALIZACAO id_reinf_2050_comercializacao,\n"
                   "       R.ID_REINF_PROCESSO_SUSPENSAO id_reinf_processo_suspensao,\n"
                   "       R.VALOR_CONTRIB_SUSPENSA valor_contrib_suspensa,\n"
                   "       R.VALOR_CONTRIB_SUSPENSA_GILRAT valor_contrib_suspensa_gilrat,\n"
                   "       R.VALOR_CONTRIB_SUSPENSA_SENAR valor_contrib_suspensa_senar,\n"
                   "       I.DESCRICAO descricao_indicativo_suspensao, P.NUMERO_PROCESSO numero_processo\n"
                   "  FROM KAVRO_FIS.REINF_2050_PROCESSO R\n"
                   "  JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO S ON S.ID_REINF_PROCESSO_SUSPENSAO = "
                   "R.ID_REINF_PROCESSO_SUSPENSAO\n"
                   "  JOIN KAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO I ON I.CODIGO = S.CODIGO_INDICATIVO_SUSPENSAO\n"
                   "  JOIN KAVRO_FIS.REINF_PROCESSO P ON P.ID_REINF_PROCESSO = S.ID_REINF_PROCESSO\n"
                   " WHERE R.ID_REINF_2050_COMERCIALIZACAO = :id_reinf_2050_comercializacao\n"
                   " ORDER BY R.ID_REINF_2050_PROCESSO"),
    QStringLiteral("INSERT INTO KAVRO_FIS.REINF_2050_PROCESSO (ID_REINF_2050_PROCESSO, ID_REINF_2050_COMERCIALIZACAO,\n"
                   "  ID_REINF_PROCESSO_SUSPENSAO, VALOR_CONTRIB_SUSPENSA, VALOR_CONTRIB_SUSPENSA_GILRAT,\n"
                   "  VALOR_CONTRIB_SUSPENSA_SENAR)\n"
                   "VALUES (:ID_REINF_2050_PROCESSO, :ID_REINF_2050_COMERCIALIZACAO, :ID_REINF_PROCESSO_SUSPENSAO,\n"
                   "  :VALOR_CONTRIB_SUSPENSA, :VALOR_CONTRIB_SUSPENSA_GILRAT, :VALOR_CONTRIB_SUSPENSA_SENAR)"),
    QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_2050_PROCESSO SET ID_REINF_2050_COMERCIALIZACAO = :ID_REINF_2050_COMERCIALIZACAO,\n"
        "  ID_REINF_PROCESSO_SUSPENSAO = :ID_REINF_PROCESSO_SUSPENSAO, VALOR_CONTRIB_SUSPENSA = "
        ":VALOR_CONTRIB_SUSPENSA,\n"
        "  VALOR_CONTRIB_SUSPENSA_GILRAT = :VALOR_CONTRIB_SUSPENSA_GILRAT,\n"
        "  VALOR_CONTRIB_SUSPENSA_SENAR = :VALOR_CONTRIB_SUSPENSA_SENAR\n"
        "WHERE ID_REINF_2050_PROCESSO = :OLD_ID_REINF_2050_PROCESSO"),
    QStringLiteral(
        "DELETE FROM KAVRO_FIS.REINF_2050_PROCESSO WHERE ID_REINF_2050_PROCESSO = :OLD_ID_REINF_2050_PROCESSO")};

} // namespace

// Two sources are in play: the edits write to the caller's kind row through m_registro, while the
// grid shows this dialog's own process query. The permission flag is kept for the check made
// before a process row is posted.
TF_ApuracaoReinfDetalhesR2050Detalhes::TF_ApuracaoReinfDetalhesR2050Detalhes(shell::LibraryContext& context,
                                                                             QWidget* pOwner,
                                                                             db::DataSource& dsr2050Comercializacao,
                                                                             bool pPermiteAlterar)
    : DialogoProcessos(context, pOwner, dsr2050Comercializacao), FPermiteAlteracao(pPermiteAlterar)
{
    setObjectName(QStringLiteral("TF_ApuracaoReinfDetalhesR2050Detalhes"));
    setWindowTitle(QString::fromUtf8("R-2050 - Tipo de Comercialização"));
    auto* corpo = new QVBoxLayout(clientArea());
    auto* campos = new QGridLayout;
    campos->addWidget(new QLabel(QString::fromUtf8("Ind. de Comercialização"), clientArea()), 0, 0);
    edtIndicador = new ui::DbEdit(clientArea());
    edtIndicador->setObjectName(QStringLiteral("edtIndicador"));
    edtIndicador->setDataSource(&m_registro);
    edtIndicador->setDataField(QStringLiteral("INDICATIVO_COMERCIALIZACAO"));
    edtIndicador->setMaximumWidth(60);
    campos->addWidget(edtIndicador, 0, 1);
    btnIndicador = new QPushButton(QStringLiteral("..."), clientArea());
    btnIndicador->setObjectName(QStringLiteral("btnIndicador"));
    // Clicking a button without focus leaves the focus in edtIndicador, so its exited signal does
    // not fire. Otherwise a half-typed code would be looked up, and perhaps reported as not found,
    // just before the search opens.
    btnIndicador->setFocusPolicy(Qt::NoFocus);
    campos->addWidget(btnIndicador, 0, 2);
    lblDescricaoIndicador = new QLabel(clientArea());
    lblDescricaoIndicador->setObjectName(QStringLiteral("lblDescricaoIndicador"));
    lblDescricaoIndicador->setWordWrap(true); // the kinds' descriptions run long
    campos->addWidget(lblDescricaoIndicador, 0, 3);
    auto* rotuloValor = new QLabel(QString::fromUtf8("Valor Comercialização"), clientArea());
    campos->addWidget(rotuloValor, 1, 0);
    edtValorReceitaBruta = new ui::DbCurrencyEdit(clientArea());
    rotuloValor->setBuddy(edtValorReceitaBruta);
    edtValorReceitaBruta->setObjectName(QStringLiteral("edtValorReceitaBruta"));
    edtValorReceitaBruta->setDataSource(&m_registro);
    edtValorReceitaBruta->setDataField(QStringLiteral("VALOR_RECEITA_BRUTA"));
    // Spans columns 1 and 2, so the amount takes the width of the code edit and its search button
    // together.
    campos->addWidget(edtValorReceitaBruta, 1, 1, 1, 2);
    // Spare width goes to column 3, where the wrapped description sits, and the entry fields keep
    // their size.
    campos->setColumnStretch(3, 1);
    corpo->addLayout(campos);

    // In this dialog the buttons named after the commercialization add and remove process rows,
    // not kinds. Their order here fixes the indexes read below.
    const Grupo processos =
        grupo(corpo, QStringLiteral("Processos Administrativos/Judiciais"),
              {{"btnAdicionarComercializacao", "Adicionar"}, {"btnRemoverComercializacao", "Remover"}}, "grdTipo");
    btnAdicionarComercializacao = processos.botoes[0];
    btnRemoverComercializacao = processos.botoes[1];
    grdTipo = processos.grade;

    // The three handlers cover the life of a process row: numbering and zero defaults at insert,
    // the checks before posting, and aplicaGrade after it.
    preparaLista(qry2050Processos, upd2050Processos, dsr2050Processos, processosSuspensos,
                 {[this](db::Dataset& ds) { qry2050ProcessosAfterInsert(ds); },
                  [this](db::Dataset& ds) { qry2050ProcessosBeforePost(ds); },
                  [this](db::Dataset& ds) { qry2050ProcessosAfterPost(ds); }});
    identificaLinhas(qry2050Processos, {QStringLiteral("numero_processo")});
    // Needs grdTipo, assigned just above, because it binds the grid and creates its columns.
    montaGrade();

    ui::connectGuarded(btnIndicador, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2050Detalhes::btnIndicadorClick);
    // The description is looked up when the user leaves the code field, not at each keystroke, so
    // partial codes raise no message.
    ui::connectGuarded(edtIndicador, &ui::DbEdit::exited, this,
                       &TF_ApuracaoReinfDetalhesR2050Detalhes::edtIndicadorExit);
    ui::connectGuarded(btnAdicionarComercializacao, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2050Detalhes::btnAdicionarComercializacaoClick);
    ui::connectGuarded(btnRemoverComercializacao, &QPushButton::clicked, this,
                       &TF_ApuracaoReinfDetalhesR2050Detalhes::btnRemoverComercializacaoClick);
    ui::connectGuarded(grdTipo, &ui::GridView::buttonClicked, this,
                       &TF_ApuracaoReinfDetalhesR2050Detalhes::grdTipoDBBandedTableView1Column1PropertiesButtonClick);

    marcaEscrita({btnIndicador, btnAdicionarComercializacao, btnRemoverComercializacao});
    edtIndicador->setFocus();
    // No caption cut: the columns as wide as their titles and their bands' titles.
    for (ui::GridView* g : findChildren<ui::GridView*>())
        g->fitCaptions();
    resize(720, 400);
}

// The base class deletes the child widgets after this class's members have been destroyed, so the
// grid would still point at dsr2050Processos by then. The edits are detached from the kind row for
// the same reason.
TF_ApuracaoReinfDetalhesR2050Detalhes::~TF_ApuracaoReinfDetalhesR2050Detalhes()
{
    edtIndicador->setDataSource(nullptr);
    edtValorReceitaBruta->setDataSource(nullptr);
    grdTipo->setDataSource(nullptr);
}

// Called once from the constructor; a second call would add the band and the columns again.
void TF_ApuracaoReinfDetalhesR2050Detalhes::montaGrade()
{
    grdTipo->setDataSource(&dsr2050Processos);
    grdTipo->setFooterVisible(true);
    grdTipo->setBandHeadersVisible(true);
    grdTipo->setGoToNextCellOnEnter(true);
    grdTipo->setFocusFirstCellOnNewRow(true);
    const int banda = grdTipo->addBand(QStringLiteral("Valores Suspensos por Processos"));
    // Returns the new column by reference so that callers can chain further settings on it. Each
    // column made here goes into the single band.
    const auto coluna = [&](const char* nome, const char* campo, const char* titulo, int largura) -> ui::GridColumn& {
        ui::GridColumn& c = grdTipo->addColumn(QLatin1String(nome), QLatin1String(campo), QString::fromUtf8(titulo));
        c.setBandIndex(banda);
        c.setWidth(largura);
        return c;
    };
    // The cell cannot be typed into, yet it carries a button: a suspension is chosen through the
    // search, which keeps the text in step with the id behind it.
    coluna("grdTipoDBBandedTableView1Column1", "descricao_indicativo_suspensao", "Indicativo de Suspensão", 200)
        .setKind(ui::GridColumnKind::ButtonEdit)
        .setReadOnly(true);
    // The process number comes from the joined process table and is not among the columns that the
    // insert and update write, so it is shown read-only.
    coluna("grdTipoNumeroProcesso", "numero_processo", "Número Processo", 150).setReadOnly(true);
    const char* const titulos[] = {"Contri. Previdenciária", "Contri. Previdenciária GILRAT",
                                   "Contri. Previdenciária SENAR"};
    // Column i takes its name and field from valoresSuspensos and its title from titulos, so index
    // 1 gives the GILRAT amount under the GILRAT title.
    for (int i = 0; i < 3; ++i) {
        ui::GridColumn& c = coluna(valoresSuspensos[i], valoresSuspensos[i], titulos[i], 120);
        c.setKind(ui::GridColumnKind::Currency);
        c.setReadOnly(false);
        c.setDisplayFormat(QStringLiteral(",0.00"));
        // The footer adds up the column over the processes: rows of 100 and 50 give 150, the same
        // kind of total that the calling dialog's grid reads from the database.
        c.setFooterSummary(ui::GridSummaryKind::Sum, QStringLiteral(",0.00"));
        // A cleared value counts as 0: the column never holds an empty value.
        c.OnValidate = [](ui::GridColumn&, ui::GridValidation& v) {
            // Null, an empty text and blanks such as "  " all end as 0.0, because the text is
            // trimmed before the test.
            if (v.value.isNull() || v.value.toString().trimmed().isEmpty())
                v.value = core::Variant(0.0);
        };
    }
}

// The base class runs first, then the label is filled by hand because it is not bound to a field.
// The description already comes with the caller's row, so opening needs no lookup.
void TF_ApuracaoReinfDetalhesR2050Detalhes::FormShow()
{
    DialogoProcessos::FormShow();
    lblDescricaoIndicador->setText(
        m_registro.DataSet()->FieldByName(QStringLiteral("descricao_indicativo_comerc")).AsString());
}

void TF_ApuracaoReinfDetalhesR2050Detalhes::btnIndicadorClick()
{
    const core::Variant codigo =
        Pesquisa(QStringLiteral("select CODIGO, DESCRICAO from kavro_fis.v_indicativo_comercializacao"));
    // A null code means that nothing was chosen, so the row is left untouched and is not even put
    // into edit state.
    if (codigo.isNull())
        return;
    db::Dataset& ds = *m_registro.DataSet();
    // A field can be set just while the row is being edited or inserted. A row already in either
    // state is left in it, so pending input is kept.
    if (ds.State() != db::DataSetState::Edit && ds.State() != db::DataSetState::Insert)
        ds.Edit();
    ds.FieldByName(QStringLiteral("INDICATIVO_COMERCIALIZACAO")).setValue(codigo);
    // Setting the field from code does not move the focus, so the exit handler is called directly
    // to fetch the description. It reads the edit's text rather than the field, which is why the
    // field has to be set first.
    edtIndicadorExit();
}

// Ends in one of three ways: an empty code clears the description, an unknown code clears it and
// reports the error, and a known code stores and shows it.
void TF_ApuracaoReinfDetalhesR2050Detalhes::edtIndicadorExit()
{
    db::Dataset& ds = *m_registro.DataSet();
    const auto defineDescricao = [&](const core::Variant& valor) {
        // The label changes in any state, but the field is written just when the row is already
        // open for editing. Passing through the code field while browsing therefore does not start
        // a change.
        if (ds.State() == db::DataSetState::Edit || ds.State() == db::DataSetState::Insert)
            ds.FieldByName(QStringLiteral("descricao_indicativo_comerc")).setValue(valor);
        lblDescricaoIndicador->setText(valor.toString());
    };
    const QString texto = edtIndicador->text().trimmed();
    if (texto.isEmpty()) {
        defineDescricao(core::Variant());
        return;
    }
    // Looks up descricao where codigo equals the trimmed text, so " 1 " is searched as "1". A null
    // result is taken as an unknown code.
    const core::Variant descricao =
        shell::BuscaValor(QStringLiteral("kavro_fis.v_indicativo_comercializacao"), QStringLiteral("descricao"),
                          QStringLiteral("codigo"), QString(), core::Variant(texto));
    if (descricao.isNull()) {
        defineDescricao(core::Variant());
        context().dialogs().messageBox(QString::fromUtf8(
                                           "Não foi encontrado o Indicativo de Comercialização informado!"),
                                       QStringLiteral("Tipos de comercialização"), ui::MessageIcon::Error,
                                       ui::MessageButtons::OK);
        // The focus returns after the message is closed, so the user lands on the code to correct.
        // The typed text is not erased here.
        edtIndicador->setFocus();
        return;
    }
    defineDescricao(descricao);
}

void TF_ApuracaoReinfDetalhesR2050Detalhes::btnAdicionarComercializacaoClick()
{
    // A process row refers to its kind through ID_REINF_2050_COMERCIALIZACAO, so a new kind is
    // dealt with before the process is appended. If this step throws, no process row is created.
    gravaRegistroNovo();
    qry2050Processos.Append();
    // The suspension is mandatory and its cell cannot be typed into, so the search opens at once
    // for the new row.
    grdTipoDBBandedTableView1Column1PropertiesButtonClick();
}

// Serves both the button inside the grid cell and the step after adding a row, so choosing and
// changing a suspension follow the same path.
void TF_ApuracaoReinfDetalhesR2050Detalhes::grdTipoDBBandedTableView1Column1PropertiesButtonClick()
{
    pesquisaSuspensao(qry2050Processos, grdTipo);
}

void TF_ApuracaoReinfDetalhesR2050Detalhes::btnRemoverComercializacaoClick()
{
    // With no process listed there is nothing to remove, and the click has no effect.
    if (!qry2050Processos.IsEmpty())
        qry2050Processos.Delete();
}

// The zeros give a new row defined amounts, so the footer and the check before posting have
// numbers to work on. They do not satisfy that check: at least one has to be changed before the
// row can be posted.
void TF_ApuracaoReinfDetalhesR2050Detalhes::qry2050ProcessosAfterInsert(db::Dataset& DataSet)
{
    numeraLinha(DataSet, processosSuspensos);
    for (const char* campo : valoresSuspensos)
        DataSet.FieldByName(QLatin1String(campo)).setValue(0.0);
}

// Tests run in the order permission, suspension, amounts, and the first failure ends the post, so
// the user sees one message at a time.
void TF_ApuracaoReinfDetalhesR2050Detalhes::qry2050ProcessosBeforePost(db::Dataset& DataSet)
{
    // Each refusal discards the process row's changes before telling why.
    const auto recusa = [&](const char* texto) {
        DataSet.Cancel();
        context().dialogs().messageBox(QString::fromUtf8(texto), QString::fromUtf8("Comercialização da Produção"),
                                       ui::MessageIcon::Error, ui::MessageButtons::OK);
        // The exception both stops the post and leaves this handler, so later checks do not run on
        // a row that has just been cancelled.
        throw core::Abort();
    };
    if (!FPermiteAlteracao)
        recusa("Não é permitido alterar registros que já foram enviados a Receita");
    if (DataSet.FieldByName(QStringLiteral("id_reinf_processo_suspensao")).IsNull())
        recusa("Não é foi informado o indicativo de suspensão");
    bool algumValor = false;
    // One amount other than zero is enough: 0, 0 and 12.50 pass, while 0, 0 and 0 are refused. The
    // test is for difference from zero, so it does not look at the sign.
    for (const char* campo : valoresSuspensos)
        algumValor = algumValor || DataSet.FieldByName(QLatin1String(campo)).AsFloat() != 0;
    if (!algumValor)
        recusa("Deve ser informado valor em ao menos um dos campos de valores suspensos");
}

void TF_ApuracaoReinfDetalhesR2050Detalhes::qry2050ProcessosAfterPost(db::Dataset& DataSet) { aplicaGrade(DataSet); }

} // namespace reinf
