/*
 * Builds the dialog for one establishment row of R-2050: three contribution amounts bound to the
 * caller's row, above a grid of its kinds of commercialization. One list definition supplies the
 * SQL, key and sequence for that grid, and its select adds up the suspended amounts held by the
 * process rows below each kind. Add, change and double click go through abreDetalhes, while
 * criaDetalhes supplies the editor that works on the current grid row. A post of a kind row is
 * numbered at insert, checked before it is written and handed to aplicaGrade afterwards.
 * FPermiteAlteracao is tested in that check and passed on to the editor.
 */
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"
#include "shell/LibraryContext.h"

namespace reinf {

namespace {

// One definition serves both preparaLista and numeraLinha, so the key column and the sequence
// cannot drift apart between loading the list and numbering a new row. It names the parent key
// first, then the row's own key and the sequence, followed by the select, insert, update and
// delete.
const DialogoLista::Lista& comercializacoes()
{
    // The function-local static is built on the first call and reused by later ones, so the
    // returned reference stays valid after the call.
    static const DialogoLista::Lista lista = [] {
        // QString::arg replaces both occurrences of %1, so "valor_contrib_suspensa" yields
        // "SUM(P.valor_contrib_suspensa) valor_contrib_suspensa". The alias has to equal the name
        // that the outer select reads from S.
        const QString suspensa = QStringLiteral("SUM(P.%1) %1");
        // Processes are summed per kind inside the subquery before the join, so a kind with two
        // processes of 100 and 50 stays one row showing 150. Both joins are left joins: a kind
        // without processes or without a matching description still appears, with nulls there. The
        // insert and update write neither the description nor the totals, which are derived.
        // Update and delete find the row by the OLD_ key value.
        return DialogoLista::Lista{
            "id_reinf_2050",
            "id_reinf_2050_comercializacao",
            "kavro_fis.sq_reinf_2050_comercializacao",
            QStringLiteral(
                "SELECT C.ID_REINF_2050_COMERCIALIZACAO id_reinf_2050_comercializacao,\n"
                "       C.ID_REINF_2050 id_reinf_2050, C.INDICATIVO_COMERCIALIZACAO indicativo_comercializacao,\n"
                "       C.VALOR_RECEITA_BRUTA valor_receita_bruta, V.DESCRICAO descricao_indicativo_comerc,\n"
                "       S.valor_contrib_suspensa, S.valor_contrib_suspensa_gilrat, "
                "S.valor_contrib_suspensa_senar\n"
                "  FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO C\n"
                "  LEFT JOIN KAVRO_FIS.V_INDICATIVO_COMERCIALIZACAO V ON V.CODIGO = "
                "C.INDICATIVO_COMERCIALIZACAO\n"
                "  LEFT JOIN (SELECT P.ID_REINF_2050_COMERCIALIZACAO, ")
                + suspensa.arg(QStringLiteral("valor_contrib_suspensa")) + QStringLiteral(", ")
                + suspensa.arg(QStringLiteral("valor_contrib_suspensa_gilrat")) + QStringLiteral(", ")
                + suspensa.arg(QStringLiteral("valor_contrib_suspensa_senar"))
                + QStringLiteral("\n               FROM KAVRO_FIS.REINF_2050_PROCESSO P GROUP BY "
                                 "P.ID_REINF_2050_COMERCIALIZACAO) S\n"
                                 "         ON S.ID_REINF_2050_COMERCIALIZACAO = C.ID_REINF_2050_COMERCIALIZACAO\n"
                                 " WHERE C.ID_REINF_2050 = :id_reinf_2050\n"
                                 " ORDER BY C.ID_REINF_2050_COMERCIALIZACAO"),
            QStringLiteral(
                "INSERT INTO KAVRO_FIS.REINF_2050_COMERCIALIZACAO (ID_REINF_2050_COMERCIALIZACAO, ID_REINF_2050,\n"
                "  INDICATIVO_COMERCIALIZACAO, VALOR_RECEITA_BRUTA)\n"
                "VALUES (:ID_REINF_2050_COMERCIALIZACAO, :ID_REINF_2050, :INDICATIVO_COMERCIALIZACAO, "
                ":VALOR_RECEITA_BRUTA)"),
            QStringLiteral("UPDATE KAVRO_FIS.REINF_2050_COMERCIALIZACAO SET ID_REINF_2050 = :ID_REINF_2050,\n"
                           "  INDICATIVO_COMERCIALIZACAO = :INDICATIVO_COMERCIALIZACAO, VALOR_RECEITA_BRUTA = "
                           ":VALOR_RECEITA_BRUTA\n"
                           "WHERE ID_REINF_2050_COMERCIALIZACAO = :OLD_ID_REINF_2050_COMERCIALIZACAO"),
            QStringLiteral("DELETE FROM KAVRO_FIS.REINF_2050_COMERCIALIZACAO\n"
                           " WHERE ID_REINF_2050_COMERCIALIZACAO = :OLD_ID_REINF_2050_COMERCIALIZACAO")};
    }();
    return lista;
}

} // namespace

// The controls bind to the caller's row through m_registro, while the grid's rows live in this
// dialog's own query. Widgets come first, then the list and its handlers, then the signal
// connections, because each step uses objects made by the one before.
TF_ApuracaoReinfDetalhesR2050::TF_ApuracaoReinfDetalhesR2050(shell::LibraryContext& context, QWidget* pOwner,
                                                             db::DataSource& dsr2050, bool pPermitirAlterar,
                                                             double pCodigoEmpresa)
    : DialogoEstabelecimento(context, pOwner, dsr2050, pCodigoEmpresa), FPermiteAlteracao(pPermitirAlterar)
{
    setObjectName(QStringLiteral("TF_ApuracaoReinfDetalhesR2050"));
    setWindowTitle(QString::fromUtf8("R-2050 - Informações do Estabelecimento"));
    auto* corpo = new QVBoxLayout(clientArea());
    linhaEmpresa(corpo, new QHBoxLayout);

    auto* contribuicoes = new QGroupBox(QString::fromUtf8("Contribuições"), clientArea());
    auto* grade = new QGridLayout(contribuicoes);
    // Builds one amount column: the title goes in row 0 and its edit in row 1 of the same grid
    // column. The call with coluna 2, for instance, places the SENAR label at (0, 2) and its edit
    // at (1, 2).
    const auto valor = [&](const char* nome, const char* campo, const char* titulo, int coluna) {
        auto* e = new ui::DbCurrencyEdit(contribuicoes);
        e->setObjectName(QLatin1String(nome));
        e->setDataSource(&m_registro);
        e->setDataField(QLatin1String(campo));
        auto* rotulo = new QLabel(QString::fromUtf8(titulo), contribuicoes);
        rotulo->setBuddy(e); // the amount's refusal names it so
        grade->addWidget(rotulo, 0, coluna);
        grade->addWidget(e, 1, coluna);
        return e;
    };
    edtContribuicao = valor("edtContribuicao", "VALOR_CONTRIBUICAO", "Previdenciária", 0);
    edtContribuicaoGilrat = valor("edtContribuicaoGilrat", "VALOR_CONTRIBUICAO_GILRAT", "Previdenciária GILRAT", 1);
    edtContribuicaoSenar = valor("edtContribuicaoSenar", "VALOR_CONTRIBUICAO_SENAR", "Previdenciária SENAR", 2);
    corpo->addWidget(contribuicoes);

    // Field names here must match the aliases of the select in comercializacoes(). The 0 or 1
    // after each title pairs the column with one of the two band titles: the kind's own
    // description and amount carry 0, the three suspended totals carry 1.
    const Grupo tipos =
        grupoDaLista(corpo, dsr2050Comercializacao,
                     {"Tipos de Comercialização",
                      {"btnAdicionarComercializacao", "btnAlterarComercializacao", "btnRemoverComercializacao"},
                      {QString::fromUtf8("Tipo de Comercialização"),
                       QString::fromUtf8("Total Suspensões por Processos")},
                      130,
                      true,
                      {{"descricao_indicativo_comerc", "Ind. de Comercialização", 0, false},
                       {"valor_receita_bruta", "Valor Comercialização", 0, true},
                       {"valor_contrib_suspensa", "Contrib. Previdenciaria", 1, true},
                       {"valor_contrib_suspensa_gilrat", "Contrib. Previdenciaria GILRAT", 1, true},
                       {"valor_contrib_suspensa_senar", "Contrib. Previdenciaria SENAR", 1, true}}});
    // The indexes follow the order of the button names given above, so reordering those names
    // would swap the actions.
    btnAdicionarComercializacao = tipos.botoes[0];
    btnAlterarComercializacao = tipos.botoes[1];
    btnRemoverComercializacao = tipos.botoes[2];

    using F = TF_ApuracaoReinfDetalhesR2050;
    // The lambdas call the virtual handlers through this, so a derived class that overrides one of
    // them is reached once construction is complete.
    preparaLista(qry2050Comercializacao, upd2050Comercializacao, dsr2050Comercializacao, comercializacoes(),
                 {[this](db::Dataset& ds) { qry2050ComercializacaoAfterInsert(ds); },
                  [this](db::Dataset& ds) { qry2050ComercializacaoBeforePost(ds); },
                  [this](db::Dataset& ds) { qry2050ComercializacaoAfterPost(ds); }});
    identificaLinhas(qry2050Comercializacao,
                     {QStringLiteral("descricao_indicativo_comerc"), QStringLiteral("valor_receita_bruta")});
    // A refused post ends in core::Abort, and Qt does not support exceptions that escape a slot,
    // so further handlers that may post belong on a guarded connection too.
    ui::connectGuarded(btnAdicionarComercializacao, &QPushButton::clicked, this, &F::btnAdicionarComercializacaoClick);
    ui::connectGuarded(btnAlterarComercializacao, &QPushButton::clicked, this, &F::btnAlterarComercializacaoClick);
    ui::connectGuarded(btnRemoverComercializacao, &QPushButton::clicked, this, &F::btnRemoverComercializacaoClick);
    ui::connectGuarded(grdTipo, &ui::GridView::cellDoubleClicked, this, &F::grdTipoDBBandedTableView1CellDblClick);

    // The dialog arrives as an argument instead of being captured, so a replacement function needs
    // no access to this constructor. Handing over dsr2050Comercializacao makes the editor work on
    // the grid's current row rather than on a copy.
    CriaDetalhes = [](TF_ApuracaoReinfDetalhesR2050& dono, bool permite) -> forms::FormPtr<forms::TF_DetailGrid5> {
        return forms::Create<TF_ApuracaoReinfDetalhesR2050Detalhes>(dono.context(),
                                                                    dono.context().application().owner(),
                                                                    dono.dsr2050Comercializacao, permite);
    };

    edtEmpresa->setFocus();
    // No caption cut: the columns as wide as their titles and their bands' titles.
    for (ui::GridView* g : findChildren<ui::GridView*>())
        g->fitCaptions();
    resize(720, 420);
}

// Child widgets are deleted by the QWidget base destructor, after this class's own query and data
// source are gone. Detaching the edits and the grid here keeps them from reaching a destroyed
// source during that later step.
TF_ApuracaoReinfDetalhesR2050::~TF_ApuracaoReinfDetalhesR2050()
{
    for (ui::DbEdit* e : {static_cast<ui::DbEdit*>(edtContribuicao), static_cast<ui::DbEdit*>(edtContribuicaoGilrat),
                          static_cast<ui::DbEdit*>(edtContribuicaoSenar)})
        e->setDataSource(nullptr);
    grdTipo->setDataSource(nullptr);
}

// Goes through the replaceable CriaDetalhes, which must hold a callable: an empty std::function
// throws when invoked. The editor receives the same permission as this dialog.
forms::FormPtr<forms::TF_DetailGrid5> TF_ApuracaoReinfDetalhesR2050::criaDetalhes()
{
    return CriaDetalhes(*this, FPermiteAlteracao);
}

void TF_ApuracaoReinfDetalhesR2050::btnAdicionarComercializacaoClick() { abreDetalhes(Operacao::Nova); }

void TF_ApuracaoReinfDetalhesR2050::btnAlterarComercializacaoClick()
{
    // A change needs a current row, so an empty list ignores the click. The double click handler
    // calls this one and gets the same check.
    if (!qry2050Comercializacao.IsEmpty())
        abreDetalhes(Operacao::Alteracao);
}

void TF_ApuracaoReinfDetalhesR2050::grdTipoDBBandedTableView1CellDblClick() { btnAlterarComercializacaoClick(); }

void TF_ApuracaoReinfDetalhesR2050::btnRemoverComercializacaoClick()
{
    // An empty list has no row to remove, so neither the delete nor the reopening of the grid
    // runs.
    if (qry2050Comercializacao.IsEmpty())
        return;
    qry2050Comercializacao.Delete();
    reabreGrade(qry2050Comercializacao);
}

// Runs for each newly inserted row, giving it its key before the user has filled in any value.
void TF_ApuracaoReinfDetalhesR2050::qry2050ComercializacaoAfterInsert(db::Dataset& DataSet)
{
    numeraLinha(DataSet, comercializacoes());
}

// Throwing from here is what stops the post. Permission is tested first, so a locked record is
// refused whatever its values are.
void TF_ApuracaoReinfDetalhesR2050::qry2050ComercializacaoBeforePost(db::Dataset& DataSet)
{
    const auto erro = [&](const char* texto) {
        context().dialogs().messageBox(QString::fromUtf8(texto), QString::fromUtf8("Comercialização da Produção"),
                                       ui::MessageIcon::Error, ui::MessageButtons::OK);
        throw core::Abort();
    };
    if (!FPermiteAlteracao) {
        // A locked record's changes are discarded before the message. The two checks below do not
        // cancel, so the pending row keeps what was typed and can be completed.
        DataSet.Cancel();
        erro("Não é permitido alterar registros que já foram enviados a Receita");
    }
    if (DataSet.FieldByName(QStringLiteral("INDICATIVO_COMERCIALIZACAO")).IsNull())
        erro("Não foi informado o indicativo de comercialização");
    // Just a null amount is refused; an entered 0.00 passes this check.
    if (DataSet.FieldByName(QStringLiteral("VALOR_RECEITA_BRUTA")).IsNull())
        erro("Não foi informado o valor da receita bruta");
}

void TF_ApuracaoReinfDetalhesR2050::qry2050ComercializacaoAfterPost(db::Dataset& DataSet) { aplicaGrade(DataSet); }

} // namespace reinf
