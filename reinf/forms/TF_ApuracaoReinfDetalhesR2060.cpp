/*
 * Edits one establishment row, held by the data source passed in, and lists its economic
 * activities below it. The list runs on the SQL in `atividades`, handed to the shared base
 * together with the row hooks that number, check and apply a row. Add, change, remove and double
 * click all end in abreDetalhes, which differs only by the operation given; the activity dialog
 * built by CriaDetalhes then works on the current row of the same qry2060Atividade. FormShow
 * brings the type combo and the number's mask in line with the row, which the constructor leaves
 * undone.
 */
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060Detalhes.h"
#include "shell/LibraryContext.h"

namespace reinf {

namespace {

// Each total comes from its own subquery, so that no adjustment or process is counted twice.
const DialogoLista::Lista atividades{
    "id_reinf_2060",
    "id_reinf_2060_atividade",
    "kavro_fis.sq_reinf_2060_atividade",
    QStringLiteral(
        "SELECT X.*, X.valor_receita_atividade + X.valor_ajuste_adicoes - X.valor_ajuste_exclusoes base_calculo_cprb\n"
        "  FROM (SELECT A.ID_REINF_2060_ATIVIDADE id_reinf_2060_atividade, A.ID_REINF_2060 id_reinf_2060,\n"
        "               A.CODIGO_ATIVIDADE_ECONOMICA codigo_atividade_economica,\n"
        "               A.VALOR_RECEITA_ATIVIDADE valor_receita_atividade,\n"
        "               A.VALOR_CONTRIB_RECEITA_BRUTA valor_contrib_receita_bruta,\n"
        "               COALESCE((SELECT SUM(P.VALOR_CONTRIBUICAO_SUSPENSA) FROM KAVRO_FIS.REINF_2060_PROCESSO P\n"
        "                           JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO S\n"
        "                             ON S.ID_REINF_PROCESSO_SUSPENSAO = P.ID_REINF_PROCESSO_SUSPENSAO\n"
        "                          WHERE P.ID_REINF_2060_ATIVIDADE = A.ID_REINF_2060_ATIVIDADE\n"
        "                            AND S.CODIGO_INDICATIVO_SUSPENSAO <> 92), 0) valor_contribuicao_suspensa,\n"
        "               COALESCE((SELECT SUM(J.VALOR_AJUSTE) FROM KAVRO_FIS.REINF_2060_AJUSTE J\n"
        "                          WHERE J.ID_REINF_2060_ATIVIDADE = A.ID_REINF_2060_ATIVIDADE\n"
        "                            AND J.TIPO_AJUSTE = 0), 0) valor_ajuste_exclusoes,\n"
        "               COALESCE((SELECT SUM(J.VALOR_AJUSTE) FROM KAVRO_FIS.REINF_2060_AJUSTE J\n"
        "                          WHERE J.ID_REINF_2060_ATIVIDADE = A.ID_REINF_2060_ATIVIDADE\n"
        "                            AND J.TIPO_AJUSTE = 1), 0) valor_ajuste_adicoes\n"
        "          FROM KAVRO_FIS.REINF_2060_ATIVIDADE A\n"
        "         WHERE A.ID_REINF_2060 = :id_reinf_2060) X\n"
        " ORDER BY X.id_reinf_2060_atividade"),
    QStringLiteral("INSERT INTO KAVRO_FIS.REINF_2060_ATIVIDADE (ID_REINF_2060_ATIVIDADE, ID_REINF_2060, "
                   "CODIGO_ATIVIDADE_ECONOMICA,\n"
                   "  VALOR_RECEITA_ATIVIDADE, VALOR_CONTRIB_RECEITA_BRUTA)\n"
                   "VALUES (:ID_REINF_2060_ATIVIDADE, :ID_REINF_2060, :CODIGO_ATIVIDADE_ECONOMICA, "
                   ":VALOR_RECEITA_ATIVIDADE,\n"
                   "  :VALOR_CONTRIB_RECEITA_BRUTA)"),
    QStringLiteral("UPDATE KAVRO_FIS.REINF_2060_ATIVIDADE SET ID_REINF_2060_ATIVIDADE = :ID_REINF_2060_ATIVIDADE,\n"
                   "  ID_REINF_2060 = :ID_REINF_2060, CODIGO_ATIVIDADE_ECONOMICA = :CODIGO_ATIVIDADE_ECONOMICA,\n"
                   "  VALOR_RECEITA_ATIVIDADE = :VALOR_RECEITA_ATIVIDADE, VALOR_CONTRIB_RECEITA_BRUTA = "
                   ":VALOR_CONTRIB_RECEITA_BRUTA\n"
                   "WHERE ID_REINF_2060_ATIVIDADE = :OLD_ID_REINF_2060_ATIVIDADE"),
    QStringLiteral(
        "DELETE FROM KAVRO_FIS.REINF_2060_ATIVIDADE WHERE ID_REINF_2060_ATIVIDADE = :OLD_ID_REINF_2060_ATIVIDADE")};

} // namespace

// The month is kept as a member because it is needed long after construction: each activity dialog
// opened later receives it to date its new adjustments.
TF_ApuracaoReinfDetalhesR2060::TF_ApuracaoReinfDetalhesR2060(shell::LibraryContext& context, QWidget* pOwner,
                                                             db::DataSource& dsr2060, double pCodigoEmpresa,
                                                             const QString& pMesAjuste)
    : DialogoEstabelecimento(context, pOwner, dsr2060, pCodigoEmpresa), m_mesAjuste(pMesAjuste)
{
    setObjectName(QStringLiteral("TF_ApuracaoReinfDetalhesR2060"));
    setWindowTitle(QString::fromUtf8("R-2060 - Informações do Estabelecimento"));
    auto* corpo = new QVBoxLayout(clientArea());
    auto* linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QString::fromUtf8("Tipo Inscrição"), clientArea()));
    // Shown only: the type stays the row's default.
    cbxTipoInscricao = new QComboBox(clientArea());
    cbxTipoInscricao->setObjectName(QStringLiteral("cbxTipoInscricao"));
    cbxTipoInscricao->addItem(QStringLiteral("CNPJ"), 1);
    cbxTipoInscricao->addItem(QStringLiteral("CNO"), 4);
    cbxTipoInscricao->setEnabled(false);
    linha->addWidget(cbxTipoInscricao);
    linhaEmpresa(corpo, linha);

    // The number after each title picks the band: 0 is the untitled one, 1 is "Ajustes da
    // Contribuição". The suspended, exclusion, addition and base columns are computed by the
    // select and have no place in the insert or update statements, so they follow saved rows only
    // when the select runs again. The base is revenue plus additions minus exclusions: 1000.00
    // with 200.00 added and 50.00 excluded shows 1150.00.
    const Grupo lista = grupoDaLista(corpo, dsr2060Atividade,
                                     {"Tipos de Atividade Econômica",
                                      {"btnAdicionarAtividade", "btnAlterarAtividade", "btnRemoverAtividade"},
                                      {QString(), QString::fromUtf8("Ajustes da Contribuição")},
                                      120,
                                      false,
                                      {{"codigo_atividade_economica", "Código da Atividade Econômica", 0, false},
                                       {"valor_contrib_receita_bruta", "Valor da CPRB", 0, true},
                                       {"valor_contribuicao_suspensa", "Total da CPRB Suspensa", 0, true},
                                       {"valor_receita_atividade", "Valor Receita da Atividade", 1, true},
                                       {"valor_ajuste_exclusoes", "Total Exclusões Receita Bruta", 1, true},
                                       {"valor_ajuste_adicoes", "Total Adições Receita Bruta", 1, true},
                                       {"base_calculo_cprb", "Base Calculo CPRB", 1, true}}});
    // The buttons come back in the order their names were given above, so a change to that order
    // has to be made here too.
    btnAdicionarAtividade = lista.botoes[0];
    btnAlterarAtividade = lista.botoes[1];
    btnRemoverAtividade = lista.botoes[2];

    using F = TF_ApuracaoReinfDetalhesR2060;
    // The hooks are positional: after insert, before post, after post. They are lambdas calling
    // virtual methods, so an override in a derived class takes effect without a new binding.
    preparaLista(qry2060Atividade, upd2060Atividade, dsr2060Atividade, atividades,
                 {[this](db::Dataset& ds) { qry2060AtividadeAfterInsert(ds); },
                  [this](db::Dataset& ds) { qry2060AtividadeBeforePost(ds); },
                  [this](db::Dataset& ds) { qry2060AtividadeAfterPost(ds); }});
    identificaLinhas(qry2060Atividade, {QStringLiteral("codigo_atividade_economica")});
    ui::connectGuarded(btnAdicionarAtividade, &QPushButton::clicked, this, &F::btnAdicionarAtividadeClick);
    ui::connectGuarded(btnAlterarAtividade, &QPushButton::clicked, this, &F::btnAlterarAtividadeClick);
    ui::connectGuarded(btnRemoverAtividade, &QPushButton::clicked, this, &F::btnRemoverAtividadeClick);
    ui::connectGuarded(grdTipo, &ui::GridView::cellDoubleClicked, this, &F::grdTipoDBBandedTableView1CellDblClick);

    // The owner dialog comes in as a parameter instead of being captured, so a replacement
    // function can be assigned from outside. The activity dialog gets this form's data source by
    // reference and edits its current row directly; this form therefore has to outlive it.
    CriaDetalhes = [](TF_ApuracaoReinfDetalhesR2060& dono) -> forms::FormPtr<forms::TF_DetailGrid5> {
        return forms::Create<TF_ApuracaoReinfDetalhesR2060Detalhes>(dono.context(),
                                                                    dono.context().application().owner(),
                                                                    dono.dsr2060Atividade, dono.m_mesAjuste);
    };
    edtEmpresa->setFocus();
    // No caption cut: the columns as wide as their titles and their bands' titles.
    for (ui::GridView* g : findChildren<ui::GridView*>())
        g->fitCaptions();
    resize(760, 420);
}

// The data source is a member and is destroyed before the QWidget base deletes its child widgets.
// Unlinking the grid first keeps it from reaching a source that no longer exists.
TF_ApuracaoReinfDetalhesR2060::~TF_ApuracaoReinfDetalhesR2060() { grdTipo->setDataSource(nullptr); }

// Routes the base's factory hook through the replaceable function. CriaDetalhes must not be
// emptied, since calling an empty std::function throws.
forms::FormPtr<forms::TF_DetailGrid5> TF_ApuracaoReinfDetalhesR2060::criaDetalhes() { return CriaDetalhes(*this); }

void TF_ApuracaoReinfDetalhesR2060::FormShow()
{
    // The base's show comes first; the type and mask are then set from the row as it stands at
    // that moment.
    DialogoEstabelecimento::FormShow();
    qryTipoInscricaoAfterScroll();
}

// Shows the row's registration type in the disabled combo and fits the number's mask to it. Type 1
// selects CNPJ and sets a mask of 14 digits (2+3+3+4+2); type 4 selects CNO and clears the mask.
// With another value findData gives -1, which leaves the combo with nothing selected. The record's
// source must already have a dataset, as the pointer is used unchecked.
void TF_ApuracaoReinfDetalhesR2060::qryTipoInscricaoAfterScroll()
{
    db::Dataset& ds = *m_registro.DataSet();
    const int tipo = ds.FieldByName(QStringLiteral("TIPO_INSCRICAO")).AsInteger();
    cbxTipoInscricao->setCurrentIndex(cbxTipoInscricao->findData(tipo));
    // The number field is optional, hence FindField and the test, while TIPO_INSCRICAO is fetched
    // by FieldByName as a field the dataset must have.
    if (db::Field* numero = ds.FindField(QStringLiteral("numero_inscricao")))
        numero->setEditMask(tipo == 1 ? QStringLiteral("99\\.999\\.999\\/9999\\-99;0;_") : QString());
}

void TF_ApuracaoReinfDetalhesR2060::btnAdicionarAtividadeClick() { abreDetalhes(Operacao::Nova); }

void TF_ApuracaoReinfDetalhesR2060::btnAlterarAtividadeClick()
{
    // An empty list has no current row to edit, so the click does nothing. The double click passes
    // through here and needs no test of its own.
    if (!qry2060Atividade.IsEmpty())
        abreDetalhes(Operacao::Alteracao);
}

void TF_ApuracaoReinfDetalhesR2060::grdTipoDBBandedTableView1CellDblClick() { btnAlterarAtividadeClick(); }

// Nothing is deleted here: the removal goes through abreDetalhes like the other operations, marked
// as Exclusao.
void TF_ApuracaoReinfDetalhesR2060::btnRemoverAtividadeClick()
{
    if (!qry2060Atividade.IsEmpty())
        abreDetalhes(Operacao::Exclusao);
}

void TF_ApuracaoReinfDetalhesR2060::qry2060AtividadeAfterInsert(db::Dataset& DataSet)
{
    // `atividades` names both the key column and its sequence, so the numbering follows the list's
    // definition.
    numeraLinha(DataSet, atividades);
}

// Refuses a row that lacks its code, revenue or CPRB amount. Only null counts as missing, so an
// amount of 0 passes. Unlike the adjustment and process rows of the activity dialog, the row is
// not cancelled here, and what was typed stays in it.
void TF_ApuracaoReinfDetalhesR2060::qry2060AtividadeBeforePost(db::Dataset& DataSet)
{
    // The order decides which message appears: with both revenue and CPRB missing, only the one
    // about revenue is shown. The texts hold accents and are read as UTF-8; the field names are
    // plain ASCII.
    const std::pair<const char*, const char*> exigidos[] = {
        {"codigo_atividade_economica", "Não foi informado o código de atividade economica"},
        {"valor_receita_atividade", "Não foi informado o valor da receita da atividade"},
        {"valor_contrib_receita_bruta", "Não foi informado o valor da CPRB"},
    };
    for (const auto& [campo, texto] : exigidos)
        if (DataSet.FieldByName(QLatin1String(campo)).IsNull()) {
            context().dialogs().messageBox(QString::fromUtf8(texto), QStringLiteral("CPRB"), ui::MessageIcon::Error,
                                           ui::MessageButtons::OK);
            // Leaving by exception is what stops the post; a plain return would let the incomplete
            // row through.
            throw core::Abort();
        }
}

void TF_ApuracaoReinfDetalhesR2060::qry2060AtividadeAfterPost(db::Dataset& DataSet) { aplicaGrade(DataSet); }

} // namespace reinf
