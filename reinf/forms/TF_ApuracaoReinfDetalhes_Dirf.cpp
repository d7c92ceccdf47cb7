// The R-4040 and R-4080 pages of the DIRF tab: the payments to unidentified beneficiaries and the
// withholdings on receipts the user enters row by row, their queries and checks, the entry
// dialogs, the exclusion (at the authority first for an authorized row) and the exports.
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "reinf/apportionment/SituacaoRegistroReinf.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/ReabreAoFim.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4040.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR4080.h"
#include "shell/ExportaGridExcel.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

/// The state of the row's event of the same apportionment; one named by a later event row of
/// type `tipo` counts as none.
QString situacaoEvento(const QString& tipo)
{
    // The alias must match the one given to the main table in both queries below, R.
    JuncaoEvento juncao;
    juncao.alias = QStringLiteral("R");
    juncao.tipoOculto = tipo;
    juncao.eventoDaApuracao = true;
    return juncaoEventoRegistro(juncao);
}

// Used in both queries, right after their FROM and JOIN lines, and it relies on the alias R too.
// As a left join it keeps a row whose nature code is not in the table; only its description and
// tribute are then null.
const QString naturezaRendimento = QStringLiteral(
    "  LEFT JOIN KAVRO_FIS.NATUREZA_RENDIMENTOS NR ON NR.CODIGO_NATUREZA_RENDIMENTO = R.CODIGO_NATUREZA_RENDIMENTO\n");

void formatos(db::Dataset& ds, std::initializer_list<const char*> campos)
{
    // Thousands separator and two decimals; zero is shown as well, since the format has a digit
    // before the decimal point.
    for (const char* campo : campos)
        ds.FieldByName(QLatin1String(campo)).setDisplayFormat(QStringLiteral("#,0.00"));
}

// Blanks alone count as empty. A zero does not, which is why the amounts get a second test for
// being greater than zero.
bool vazio(const db::Field& f) { return f.IsNull() || f.AsString().trimmed().isEmpty(); }

/// One check before a post: when `falha`, its warning, the focus on `foco` when it can take it,
/// and the silent abort.
void recusaSe(ui::Dialogs& dialogos, bool falha, const char* texto, QWidget* foco)
{
    // A call that passes simply returns, so a handler can list its checks one after another. The
    // first failure throws, and a later call's condition is worked out only when the earlier ones
    // have passed.
    if (!falha)
        return;
    // The message comes before the focus change, so that closing it does not take the focus away
    // again. There is no editor to go to when the entry dialog is not open; the warning is shown
    // all the same.
    dialogos.messageDlg(QString::fromUtf8(texto), ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    if (foco && foco->isVisible() && foco->isEnabled() && foco->focusPolicy() != Qt::NoFocus)
        foco->setFocus(Qt::OtherFocusReason);
    // The exception is what stops the post; the caller has no result to test.
    throw core::Abort();
}

// Both ends belong to the period, and the time of day is dropped on each side: the 31st at 18:00
// is still inside a period that ends on the 31st at 00:00. The date must not be empty, so callers
// test that first.
bool foraDoPeriodo(const db::Field& data, core::TDateTime inicio, core::TDateTime fim)
{
    const core::TDateTime dia = data.AsDateTime().datePart();
    return dia > fim.datePart() || dia < inicio.datePart();
}

// The common start of the columns in both grids. It returns the column itself, so that format,
// kind and footer can be chained to it.
ui::GridColumn& coluna(ui::GridView* g, const char* campo, const char* titulo, int largura, int banda)
{
    return TF_ApuracaoReinfDetalhes::colunaGrade(g, QLatin1String(campo), titulo, largura, banda).setReadOnly(true);
}

} // namespace

// The company handed to the entry dialogs; 0 when there is no main table yet.
double TF_ApuracaoReinfDetalhes::empresaApuracao() const
{
    return MainTable ? MainTable->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat() : 0;
}

// Gives both queries their texts, update statements and handlers, and opens neither. What the user
// edits is held in the query and written by the update statements, which touch only the row's own
// table: names that come from the joins are for display.
void TF_ApuracaoReinfDetalhes::defineConsultasDirf()
{
    // The columns from colunasSituacaoRegistro and the join from situacaoEvento belong together.
    // Among those columns is SITUACAO_RFB, which excluiDirf reads. The company is an inner join,
    // so a row whose company is not found is not listed.
    Qr_R4040.SQL().setText(
        QStringLiteral("SELECT R.ID_REINF_4040, R.ID_REINF_APURACAO, R.ID_REINF_EVENTO, R.CODIGO_EMPRESA, "
                       "EM.RAZAO_SOCIAL,\n"
                       "       R.DATA_FATO_GERADOR, R.DESCRICAO_PAGAMENTO, R.CODIGO_NATUREZA_RENDIMENTO,\n"
                       "       SUBSTR(NR.DESCRICAO, 1, 190) DESCRICAO, NR.TRIBUTO, R.VALOR_LIQUIDO, R.VALOR_BASE_IR,\n"
                       "       R.VALOR_IR, ")
        + colunasSituacaoRegistro()
        + QStringLiteral(", R.DATA_ENCERRAMENTO\n"
                         "  FROM KAVRO_FIS.REINF_4040 R\n"
                         "  JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n")
        + naturezaRendimento + situacaoEvento(QStringLiteral("R4040"))
        + QStringLiteral(" WHERE R.ID_REINF_APURACAO = :id_reinf_apuracao\n ORDER BY R.ID_REINF_4040"));
    // The parameters carry the names of the query's fields, and each of them must be in the SELECT
    // above. A new column needs a place in the SELECT, here and in the update.
    Upd_R4040.InsertSQL().setText(QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_4040 (ID_REINF_4040, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,\n"
        "  DATA_FATO_GERADOR, DESCRICAO_PAGAMENTO, CODIGO_NATUREZA_RENDIMENTO, VALOR_LIQUIDO, VALOR_BASE_IR, "
        "VALOR_IR,\n"
        "  DATA_ENCERRAMENTO)\n"
        "VALUES (:ID_REINF_4040, :ID_REINF_APURACAO, :ID_REINF_EVENTO, :CODIGO_EMPRESA, :DATA_FATO_GERADOR,\n"
        "  :DESCRICAO_PAGAMENTO, :CODIGO_NATUREZA_RENDIMENTO, :VALOR_LIQUIDO, :VALOR_BASE_IR, :VALOR_IR,\n"
        "  :DATA_ENCERRAMENTO)"));
    // The apportionment and the event are left out, so editing a row never moves it or changes its
    // link to an event. The OLD_ parameter stands for the key as it was read.
    Upd_R4040.ModifySQL().setText(QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_4040 SET CODIGO_EMPRESA = :CODIGO_EMPRESA, DATA_FATO_GERADOR = :DATA_FATO_GERADOR,\n"
        "  DESCRICAO_PAGAMENTO = :DESCRICAO_PAGAMENTO, CODIGO_NATUREZA_RENDIMENTO = :CODIGO_NATUREZA_RENDIMENTO,\n"
        "  VALOR_LIQUIDO = :VALOR_LIQUIDO, VALOR_BASE_IR = :VALOR_BASE_IR, VALOR_IR = :VALOR_IR,\n"
        "  DATA_ENCERRAMENTO = :DATA_ENCERRAMENTO\n"
        "WHERE ID_REINF_4040 = :OLD_ID_REINF_4040"));
    Upd_R4040.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_4040 WHERE ID_REINF_4040 = :OLD_ID_REINF_4040"));

    // Code, tax number and name of the paying source come from the entity joined by
    // ID_ENTIDADE_FONTE_PAGADORA. It is a left join, so a row without a source still appears.
    Qr_R4080.SQL().setText(
        QStringLiteral("SELECT R.ID_REINF_4080, R.ID_REINF_APURACAO, R.ID_REINF_EVENTO, R.CODIGO_EMPRESA, "
                       "EM.RAZAO_SOCIAL,\n"
                       "       R.DATA_RECEBIMENTO, R.ID_ENTIDADE_FONTE_PAGADORA, EN.CODIGO_ENTIDADE, EN.CPF_CNPJ, "
                       "EN.NOME,\n"
                       "       R.CODIGO_NATUREZA_RENDIMENTO, SUBSTR(NR.DESCRICAO, 1, 190) DESCRICAO, NR.TRIBUTO,\n"
                       "       R.VALOR_BRUTO, R.VALOR_BASE_IR, R.VALOR_IR, ")
        + colunasSituacaoRegistro()
        + QStringLiteral(",\n"
                         "       R.OBSERVACAO\n"
                         "  FROM KAVRO_FIS.REINF_4080 R\n"
                         "  JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
                         "  LEFT JOIN KAVRO_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = R.ID_ENTIDADE_FONTE_PAGADORA\n")
        + naturezaRendimento + situacaoEvento(QStringLiteral("R4080"))
        + QStringLiteral(" WHERE R.ID_REINF_APURACAO = :id_reinf_apuracao\n ORDER BY R.ID_REINF_4080"));
    // Of the paying source only the id is written. CODIGO_ENTIDADE and NOME exist in the row just
    // for the editors, which is why Edit_CodigoEntidadeExit has to set the id whenever the code
    // changes.
    Upd_R4080.InsertSQL().setText(QStringLiteral(
        "INSERT INTO KAVRO_FIS.REINF_4080 (ID_REINF_4080, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,\n"
        "  DATA_RECEBIMENTO, ID_ENTIDADE_FONTE_PAGADORA, CODIGO_NATUREZA_RENDIMENTO, VALOR_BRUTO, VALOR_BASE_IR,\n"
        "  VALOR_IR, OBSERVACAO)\n"
        "VALUES (:ID_REINF_4080, :ID_REINF_APURACAO, :ID_REINF_EVENTO, :CODIGO_EMPRESA, :DATA_RECEBIMENTO,\n"
        "  :ID_ENTIDADE_FONTE_PAGADORA, :CODIGO_NATUREZA_RENDIMENTO, :VALOR_BRUTO, :VALOR_BASE_IR, :VALOR_IR,\n"
        "  :OBSERVACAO)"));
    // Apportionment and event stay as they are here too; the observation is the one column written
    // that no check requires.
    Upd_R4080.ModifySQL().setText(QStringLiteral(
        "UPDATE KAVRO_FIS.REINF_4080 SET CODIGO_EMPRESA = :CODIGO_EMPRESA, DATA_RECEBIMENTO = :DATA_RECEBIMENTO,\n"
        "  ID_ENTIDADE_FONTE_PAGADORA = :ID_ENTIDADE_FONTE_PAGADORA,\n"
        "  CODIGO_NATUREZA_RENDIMENTO = :CODIGO_NATUREZA_RENDIMENTO, VALOR_BRUTO = :VALOR_BRUTO,\n"
        "  VALOR_BASE_IR = :VALOR_BASE_IR, VALOR_IR = :VALOR_IR, OBSERVACAO = :OBSERVACAO\n"
        "WHERE ID_REINF_4080 = :OLD_ID_REINF_4080"));
    Upd_R4080.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_4080 WHERE ID_REINF_4080 = :OLD_ID_REINF_4080"));

    // With cached updates a post changes only the query's local copy, and the database is written
    // when the updates are applied through the update object. Without that object a joined query
    // like these would have no statements to apply.
    for (auto [q, u] : {std::pair{&Qr_R4040, &Upd_R4040}, std::pair{&Qr_R4080, &Upd_R4080}}) {
        q->setCachedUpdates(true);
        q->setUpdateObject(u);
    }
    // The handlers run in the order of a row's life: the apportionment id goes in as the row is
    // inserted, the checks run before it is posted. The queries are members of this form, so
    // capturing it is enough.
    Qr_R4040.BeforeOpen = [this](db::Dataset& ds) { Qr_R4040BeforeOpen(ds); };
    Qr_R4040.AfterOpen = [this](db::Dataset& ds) { Qr_R4040AfterOpen(ds); };
    Qr_R4040.AfterInsert = [this](db::Dataset& ds) { Qr_R4040AfterInsert(ds); };
    Qr_R4040.BeforePost = [this](db::Dataset& ds) { Qr_R4040BeforePost(ds); };
    Qr_R4040.AfterPost = [this](db::Dataset& ds) { Qr_R4040AfterPost(ds); };
    Qr_R4040.AfterDelete = [this](db::Dataset& ds) { Qr_R4040AfterDelete(ds); };
    Qr_R4080.BeforeOpen = [this](db::Dataset& ds) { Qr_R4080BeforeOpen(ds); };
    Qr_R4080.AfterOpen = [this](db::Dataset& ds) { Qr_R4080AfterOpen(ds); };
    Qr_R4080.AfterInsert = [this](db::Dataset& ds) { Qr_R4080AfterInsert(ds); };
    Qr_R4080.BeforePost = [this](db::Dataset& ds) { Qr_R4080BeforePost(ds); };
    Qr_R4080.AfterPost = [this](db::Dataset& ds) { Qr_R4080AfterPost(ds); };
    Qr_R4080.AfterDelete = [this](db::Dataset& ds) { Qr_R4080AfterDelete(ds); };
}

// Builds the two grids and the action buttons. The pages and the action panels must already have
// layouts, because the new widgets are added to them without a test.
void TF_ApuracaoReinfDetalhes::montaGradesDirf()
{
    const QString dinheiro = QStringLiteral("#,0.00");
    // The grids are lists only: editing is off, and a row is entered in its dialog. The footer is
    // shown because the amount columns put their sums there.
    const auto grade = [](QWidget* pagina, const char* nome, db::DataSource& fonte) {
        auto* g = new ui::GridView(pagina);
        g->setObjectName(QLatin1String(nome));
        g->setDataSource(&fonte);
        g->setEditing(false);
        g->setFooterVisible(true);
        g->setBandHeadersVisible(true);
        pagina->layout()->addWidget(g);
        return g;
    };
    // Each amount gets the same format in its cells and in its footer sum, so the total reads like
    // the values above it.
    const auto valores = [&](ui::GridView* g, int banda,
                             std::initializer_list<std::pair<const char*, const char*>> cs) {
        for (const auto& [campo, titulo] : cs)
            coluna(g, campo, titulo, 100, banda)
                .setDisplayFormat(dinheiro)
                .setFooterSummary(ui::GridSummaryKind::Sum, dinheiro);
    };
    // For long texts: the column stays narrow, and the whole text opens in a popup.
    const auto texto = [](ui::GridView* g, const char* campo, const char* titulo, int largura, int banda) {
        coluna(g, campo, titulo, largura, banda).setKind(ui::GridColumnKind::PopupMemo);
    };
    const auto data = [](ui::GridView* g, const char* campo, const char* titulo, int banda, int largura = 115) {
        coluna(g, campo, titulo, largura, banda).setKind(ui::GridColumnKind::Date);
    };

    // R-4040
    Grid_R4040 = View_R4040 = grade(TbS_R4040, "Grid_R4040", Ds_R4040);
    // The band numbers belong to the grid that returned them. They are asked for again for R-4080,
    // and each column must get a number from its own grid.
    int retencao = Grid_R4040->addBand(QString::fromUtf8("Retenção"));
    int pagamento = Grid_R4040->addBand(QString::fromUtf8("Informações de Pagamento"));
    coluna(Grid_R4040, "CODIGO_EMPRESA", "Emp.", 45, retencao);
    coluna(Grid_R4040, "CODIGO_NATUREZA_RENDIMENTO", "Natureza Rendimento", 120, retencao);
    texto(Grid_R4040, "DESCRICAO", "Descrição", 160, retencao);
    data(Grid_R4040, "DATA_FATO_GERADOR", "Data Fato Gerador", retencao);
    texto(Grid_R4040, "DESCRICAO_PAGAMENTO", "Descrição Pagamento", 180, retencao);
    valores(Grid_R4040, retencao,
            {{"VALOR_LIQUIDO", "Valor Líquido"}, {"VALOR_BASE_IR", "Valor Base IR"}, {"VALOR_IR", "Valor IR"}});
    // Wider than the usual 115 because this is the only column of its band, whose title needs the
    // room.
    data(Grid_R4040, "DATA_ENCERRAMENTO", "Data Escr. Contábil", pagamento, 170);

    // R-4080
    Grid_R4080 = View_R4080 = grade(TbS_R4080, "Grid_R4080", Ds_R4080);
    // The same two variables now hold the bands of the second grid; from here on the R-4040
    // numbers are gone.
    retencao = Grid_R4080->addBand(QString::fromUtf8("Retenção"));
    pagamento = Grid_R4080->addBand(QString::fromUtf8("Informação de Pagamento"));
    coluna(Grid_R4080, "CODIGO_EMPRESA", "Emp.", 45, retencao);
    coluna(Grid_R4080, "CODIGO_ENTIDADE", "Código Fonte Pagadora", 130, retencao);
    // Two columns of this grid carry the title Descrição: this one is the paying source's name,
    // and the later one describes the nature.
    texto(Grid_R4080, "NOME", "Descrição", 160, retencao);
    coluna(Grid_R4080, "CODIGO_NATUREZA_RENDIMENTO", "Natureza Rendimento", 120, retencao);
    texto(Grid_R4080, "DESCRICAO", "Descrição", 160, retencao);
    data(Grid_R4080, "DATA_RECEBIMENTO", "Data Recebimento", retencao);
    valores(Grid_R4080, retencao,
            {{"VALOR_BRUTO", "Valor Bruto"}, {"VALOR_BASE_IR", "Valor Base IR"}, {"VALOR_IR", "Valor IR"}});
    texto(Grid_R4080, "OBSERVACAO", "Observação", 200, pagamento);

    // The pages' actions; the export sits with them and follows the form's edit state too.
    for (QPushButton* b : {BtnIncluirR4040, BtnIncluirR4080})
        b->setText(QStringLiteral("Inclui Item"));
    for (QPushButton* b : {BtnExcluirR4040, BtnExcluirR4080})
        b->setText(QStringLiteral("Exclui Item"));
    // Export buttons are created here, while the include and exclude buttons already exist and
    // only get their texts. The panel is the parent and so owns the button.
    SpeedButton12 = new QPushButton(QStringLiteral("Exportar"), pnlR4040Acoes);
    SpeedButton12->setObjectName(QStringLiteral("SpeedButton12"));
    pnlR4040Acoes->layout()->addWidget(SpeedButton12);
    SpeedButton9 = new QPushButton(QStringLiteral("Exportar"), pnlR4080Acoes);
    SpeedButton9->setObjectName(QStringLiteral("SpeedButton9"));
    pnlR4080Acoes->layout()->addWidget(SpeedButton9);
    // All six actions go through ligaAcao, after the export buttons have been created.
    ligaAcao(BtnIncluirR4040, [this] { BtnIncluirR4040Click(); });
    ligaAcao(BtnIncluirR4080, [this] { BtnIncluirR4080Click(); });
    ligaAcao(BtnExcluirR4040, [this] { BtnExcluirR4040Click(); });
    ligaAcao(BtnExcluirR4080, [this] { BtnExcluirR4080Click(); });
    ligaAcao(SpeedButton12, [this] { SpeedButton12Click(); });
    ligaAcao(SpeedButton9, [this] { SpeedButton9Click(); });
}

// ---------------------------------------------------------------- query handlers

void TF_ApuracaoReinfDetalhes::Qr_R4040AfterOpen(db::Dataset& DataSet)
{
    // Set again on each opening, as the query is closed and read again after inclusions and
    // exclusions.
    formatos(DataSet, {"VALOR_LIQUIDO", "VALOR_BASE_IR", "VALOR_IR"});
}

void TF_ApuracaoReinfDetalhes::Qr_R4080AfterOpen(db::Dataset& DataSet)
{
    formatos(DataSet, {"VALOR_BRUTO", "VALOR_BASE_IR", "VALOR_IR"});
}

void TF_ApuracaoReinfDetalhes::Qr_R4040AfterInsert(db::Dataset& DataSet)
{
    // The key is taken as soon as the row is inserted, so it has its identity before any check or
    // post, and INSERT can send it like any other field.
    DataSet.FieldByName(QStringLiteral("ID_REINF_4040"))
        .setValue(static_cast<std::int64_t>(shell::ProximoSequencial(QStringLiteral("KAVRO_FIS.SQ_REINF_4040"))));
    // Ties the row to the apportionment on screen. The query filters by this id, so without it the
    // row would not come back when the query is read again.
    DataSet.FieldByName(QStringLiteral("ID_REINF_APURACAO"))
        .setValue(MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO")).Value());
    // Zero instead of null lets the amount editors start with a number. An amount the user never
    // touched therefore passes the test for empty and is refused by the one for greater than zero.
    for (const char* campo : {"VALOR_LIQUIDO", "VALOR_BASE_IR", "VALOR_IR"})
        DataSet.FieldByName(QLatin1String(campo)).setValue(0.0);
}

void TF_ApuracaoReinfDetalhes::Qr_R4080AfterInsert(db::Dataset& DataSet)
{
    // Same steps as for R-4040, with the sequence of its own table.
    DataSet.FieldByName(QStringLiteral("ID_REINF_4080"))
        .setValue(static_cast<std::int64_t>(shell::ProximoSequencial(QStringLiteral("KAVRO_FIS.SQ_REINF_4080"))));
    DataSet.FieldByName(QStringLiteral("ID_REINF_APURACAO"))
        .setValue(MainTable->FieldByName(QStringLiteral("ID_REINF_APURACAO")).Value());
    // The gross value takes the place of the net value; the rule on starting at zero is the same.
    for (const char* campo : {"VALOR_BRUTO", "VALOR_BASE_IR", "VALOR_IR"})
        DataSet.FieldByName(QLatin1String(campo)).setValue(0.0);
}

// Checks the row from top to bottom in the order of the form, and stops at the first failure, so
// the user sees one message at a time with the focus on the field it names.
void TF_ApuracaoReinfDetalhes::Qr_R4040BeforePost(db::Dataset& DataSet)
{
    TF_ApuracaoReinfDetalhesR4040* d = F_ApuracaoReinfDetalhesR4040;
    // Turns a member of the dialog into the widget to focus, or null when no dialog is open. The
    // parameter is generic because the editors are of different classes.
    const auto editor = [d](auto membro) -> QWidget* { return d ? d->*membro : nullptr; };
    using D = TF_ApuracaoReinfDetalhesR4040;
    ui::Dialogs& dialogos = context().dialogs();
    const auto campo = [&](const char* nome) -> db::Field& { return DataSet.FieldByName(QLatin1String(nome)); };

    recusaSe(dialogos, vazio(campo("CODIGO_EMPRESA")), "Atenção! O Campo Empresa Deve ser informado!",
             editor(&D::Edit_CodigoEmpresa));
    recusaSe(dialogos, vazio(campo("CODIGO_NATUREZA_RENDIMENTO")),
             "Atenção! O Campo Natureza Rendimento Deve ser informado!", editor(&D::Edit_CodigoNaturezaRendimento));
    recusaSe(dialogos, vazio(campo("DATA_FATO_GERADOR")), "Atenção! O Campo Data Fato Gerador Deve ser informado!",
             editor(&D::Edt_DataRecebimento));
    // Comes after the test for empty, as foraDoPeriodo reads the date. The period is the one held
    // in the two V_ members, which the R-4080 check uses too.
    recusaSe(dialogos, foraDoPeriodo(campo("DATA_FATO_GERADOR"), V_DataInicioPeriodo, V_DataUltimoDiaPeriodo),
             "Atenção! A Data Fato Gerador deve estar compreendida no período de apuração.!",
             editor(&D::Edt_DataRecebimento));
    // Empty and not positive are two tests so that each gets its own message: a cleared field is
    // missing, while 0 or a negative amount is too small.
    recusaSe(dialogos, vazio(campo("VALOR_LIQUIDO")), "Atenção! O Campo Valor Líquido Deve ser informado!",
             editor(&D::Edt_ValorLiquido));
    recusaSe(dialogos, campo("VALOR_LIQUIDO").AsFloat() <= 0, "Atenção! O Campo Valor Líquido Deve ser maior que zero!",
             editor(&D::Edt_ValorLiquido));
    recusaSe(dialogos, vazio(campo("VALOR_BASE_IR")), "Atenção! O Campo Valor Base IR Deve ser informado!",
             editor(&D::Edit_ValorBaseIR));
    recusaSe(dialogos, campo("VALOR_BASE_IR").AsFloat() <= 0, "Atenção! O Campo Valor Base IR Deve ser maior que zero!",
             editor(&D::Edit_ValorBaseIR));
    recusaSe(dialogos, vazio(campo("VALOR_IR")), "Atenção! O Campo Valor IR Deve ser informado!",
             editor(&D::Edit_ValorIR));
    recusaSe(dialogos, campo("VALOR_IR").AsFloat() <= 0, "Atenção! O Campo Valor IR Deve ser maior que zero!",
             editor(&D::Edit_ValorIR));
    // A description made up of blanks is refused as well.
    recusaSe(dialogos, vazio(campo("DESCRICAO_PAGAMENTO")), "Atenção! O Campo Descrição Pagamento Deve ser informado!",
             editor(&D::Memo_DescricaoPagamento));
    // The accounting date is optional: without it the row is complete and the checks end here.
    const db::Field& encerramento = campo("DATA_ENCERRAMENTO");
    if (vazio(encerramento) || !MainTable)
        return;
    // The period is worked out afresh from the start date: with 1 February it ends on the 28th, or
    // on the 29th in a leap year. The members are overwritten, so later checks of both row types
    // read these values.
    V_DataInicioPeriodo = MainTable->FieldByName(QStringLiteral("DATA_INICIAL")).AsDateTime().datePart();
    V_DataUltimoDiaPeriodo = core::EndOfTheMonth(V_DataInicioPeriodo).datePart();
    recusaSe(dialogos, foraDoPeriodo(encerramento, V_DataInicioPeriodo, V_DataUltimoDiaPeriodo),
             "Atenção! O Campo Data Escrituração Contábil deve estar compreendida no Período da Apuração!",
             editor(&D::edtDataEncerramento));
}

// The R-4080 counterpart, with the same order and the same stop at the first failure. It also
// demands a paying source; the observation may be left empty.
void TF_ApuracaoReinfDetalhes::Qr_R4080BeforePost(db::Dataset& DataSet)
{
    TF_ApuracaoReinfDetalhesR4080* d = F_ApuracaoReinfDetalhesR4080;
    const auto editor = [d](auto membro) -> QWidget* { return d ? d->*membro : nullptr; };
    using D = TF_ApuracaoReinfDetalhesR4080;
    ui::Dialogs& dialogos = context().dialogs();
    const auto campo = [&](const char* nome) -> db::Field& { return DataSet.FieldByName(QLatin1String(nome)); };

    recusaSe(dialogos, vazio(campo("CODIGO_EMPRESA")), "Atenção! O Campo Empresa Deve ser informado!",
             editor(&D::Edit_CodigoEmpresa));
    // Tests the code, which is what the user sees and can correct; the id stored with the row is
    // set along with it when the editor is left.
    recusaSe(dialogos, vazio(campo("CODIGO_ENTIDADE")), "Atenção! O Campo Fonte Pagadora Deve ser informado!",
             editor(&D::Edit_CodigoEntidade));
    recusaSe(dialogos, vazio(campo("CODIGO_NATUREZA_RENDIMENTO")),
             "Atenção! O Campo Natureza Rendimento Deve ser informado!", editor(&D::Edit_CodigoNaturezaRendimento));
    recusaSe(dialogos, vazio(campo("DATA_RECEBIMENTO")), "Atenção! O Campo Data Recebimento Deve ser informado!",
             editor(&D::Edt_DataRecebimento));
    // Both period limits are taken from the members as they stand; this handler does not work them
    // out again.
    recusaSe(dialogos, foraDoPeriodo(campo("DATA_RECEBIMENTO"), V_DataInicioPeriodo, V_DataUltimoDiaPeriodo),
             "Atenção! A Data do Recebimento deve estar compreendida no período de apuração.!",
             editor(&D::Edt_DataRecebimento));
    recusaSe(dialogos, vazio(campo("VALOR_BRUTO")), "Atenção! O Campo Valor Bruto Deve ser informado!",
             editor(&D::Edt_ValorBruto));
    // Like the other amounts, the gross value starts at 0 in a new row, so this is the test that
    // catches one left untouched.
    recusaSe(dialogos, campo("VALOR_BRUTO").AsFloat() <= 0, "Atenção! O Campo Valor Bruto Deve ser maior que zero!",
             editor(&D::Edt_ValorBruto));
    recusaSe(dialogos, vazio(campo("VALOR_BASE_IR")), "Atenção! O Campo Valor Base IR Deve ser informado!",
             editor(&D::Edit_ValorBaseIR));
    recusaSe(dialogos, campo("VALOR_BASE_IR").AsFloat() <= 0, "Atenção! O Campo Valor Base IR Deve ser maior que zero!",
             editor(&D::Edit_ValorBaseIR));
    recusaSe(dialogos, vazio(campo("VALOR_IR")), "Atenção! O Campo Valor IR Deve ser informado!",
             editor(&D::Edit_ValorIR));
    recusaSe(dialogos, campo("VALOR_IR").AsFloat() <= 0, "Atenção! O Campo Valor IR Deve ser maior que zero!",
             editor(&D::Edit_ValorIR));
}

// ---------------------------------------------------------------- include, exclude, export

void TF_ApuracaoReinfDetalhes::incluiDirf(db::Query& consulta, const QString& chave,
                                          const std::function<forms::FormPtr<forms::TF_DetailGrid5>()>& cria)
{
    // The apportionment is dealt with first, because the new row takes its id from there. The
    // responsible person is checked next; if missing, no dialog is created and the query stays as
    // it is.
    postaEReedita();
    if (!validarResponsavelDirf())
        return;
    forms::FormPtr<forms::TF_DetailGrid5> dialogo = cria();
    // Read before the inclusion moves the query to the new row. It stays null when there was no
    // row to come back to.
    const core::Variant anterior =
        consulta.Active() && !consulta.IsEmpty() ? consulta.FieldByName(chave).Value() : core::Variant();
    // In every case the dialog goes, and the query is read again (the new row's joined names and
    // state) and back on the former row.
    const auto volta = [&] {
        // The dialog goes first, since its editors are bound to the query about to be read again.
        // Then the former row is found by key: with the cursor on id 12 and a new row 15, the user
        // is back on 12. With a single row there is nothing to look for.
        dialogo.reset();
        reabreGrade(consulta);
        if (consulta.RecordCount() > 1 && !anterior.isNull())
            consulta.Locate(chave, anterior);
    };
    // A failure has to leave the form in the same state as a success: no dialog, and the query
    // read again. The cleanup may fail too; its error is swallowed, and the bare throw passes on
    // the first one.
    try {
        dialogo->NovoRegistro(consulta);
    } catch (...) {
        try {
            volta();
        } catch (...) {
            // the inclusion's own error is the one to show
        }
        throw;
    }
    // Stands outside the try, so an error while reading the query again is reported as such and
    // does not start a second cleanup.
    volta();
}

// The dialogs are windows of their own owned by this form (so closing one never counts as the
// application's last window); the inclusion frees them.
void TF_ApuracaoReinfDetalhes::BtnIncluirR4040Click()
{
    // The dialog is made inside the function so that it exists only once the checks have passed.
    // Its typed pointer is kept before ownership moves to the general one: Qr_R4040BeforePost
    // needs it to find the editors when the row is posted from the dialog. That member owns
    // nothing.
    incluiDirf(Qr_R4040, QStringLiteral("ID_REINF_4040"), [this] {
        auto dialogo = forms::Create<TF_ApuracaoReinfDetalhesR4040>(context(), this, Ds_R4040, empresaApuracao());
        F_ApuracaoReinfDetalhesR4040 = dialogo.get();
        return forms::FormPtr<forms::TF_DetailGrid5>(dialogo.release());
    });
}

void TF_ApuracaoReinfDetalhes::BtnIncluirR4080Click()
{
    // Same order as for R-4040: the pointer used by Qr_R4080BeforePost is set before the dialog is
    // handed over.
    incluiDirf(Qr_R4080, QStringLiteral("ID_REINF_4080"), [this] {
        auto dialogo = forms::Create<TF_ApuracaoReinfDetalhesR4080>(context(), this, Ds_R4080, empresaApuracao());
        F_ApuracaoReinfDetalhesR4080 = dialogo.get();
        return forms::FormPtr<forms::TF_DetailGrid5>(dialogo.release());
    });
}

// The shared path for excluding a row of either type. The caller supplies the two steps that
// differ as pointers to members: the exclusion at the authority and the removal of the local row.
// The first is called only for an authorized row, the second only when nothing stopped the process
// before.
void TF_ApuracaoReinfDetalhes::excluiDirf(db::Query& consulta, const QString& chave, const QString& titulo,
                                          void (TReinfApuracao::*exclusao)(std::int64_t), const char* nomeExclusao,
                                          void (TF_ApuracaoReinfDetalhes::*excluiRegistro)(std::int64_t,
                                                                                           const core::Variant&))
{
    if (!consulta.Active() || consulta.IsEmpty())
        return;
    // Its result is not used, so a refusal has to leave by an exception. It comes before the
    // question, so the user is not asked about a row that cannot go.
    recusaSeAguardaReceita(consulta);
    // The second condition is evaluated only after a Yes, so decideAlteracaoGrade does nothing
    // when the user declines.
    if (context().dialogs().messageBox(QString::fromUtf8("Deseja excuir Registro Gerado?"), titulo,
                                       ui::MessageIcon::Question, ui::MessageButtons::YesNo)
            != ui::DialogResult::Yes
        || !decideAlteracaoGrade(consulta))
        return;
    // Created only now, so the early returns above leave the query untouched. From here on it acts
    // when the function ends, by whatever way: done, refused or failed.
    const ReabreAoFim reabreAoFim(*this, consulta);
    // Taken before anything is excluded, and as a variant, so that a row without an event passes
    // null on and not 0.
    const core::Variant evento = consulta.FieldByName(QStringLiteral("ID_REINF_EVENTO")).Value();
    // Only a row in state A is known to the authority. Any other state skips this block and goes
    // straight to the local removal.
    if (consulta.FieldByName(QStringLiteral("SITUACAO_RFB")).AsString() == QLatin1String("A")) {
        const std::int64_t id = consulta.FieldByName(QStringLiteral("ID_REINF_EVENTO")).AsLargeInt();
        // The call brings back no result; whether the event was excluded is asked afterwards from
        // the database, by the event's id.
        excluiNoMotor(QLatin1String(nomeExclusao), [&] { ((*FReinf).*exclusao)(id); });
        // Refused or unanswered: the authority keeps the event, so the row keeps its data.
        if (!exclusaoAceita(banco(), id))
            return;
    }
    (this->*excluiRegistro)(consulta.FieldByName(chave).AsLargeInt(), evento);
}

// The pointer and the text beside it must name the same operation, since nothing links the two.
void TF_ApuracaoReinfDetalhes::BtnExcluirR4040Click()
{
    excluiDirf(Qr_R4040, QStringLiteral("ID_REINF_4040"), QStringLiteral("Excluir R4040"),
               &TReinfApuracao::ExcluirPagamentosCreditosBeneficiarioNI, "ExcluirPagamentosCreditosBeneficiarioNI",
               &TF_ApuracaoReinfDetalhes::excluirRegistroR4040);
}

void TF_ApuracaoReinfDetalhes::BtnExcluirR4080Click()
{
    // The key, the exclusion and the local removal must all belong to R-4080: the types of the
    // arguments are the same for both row types, so the compiler would accept a mix.
    excluiDirf(Qr_R4080, QStringLiteral("ID_REINF_4080"), QStringLiteral("Excluir R4080"),
               &TReinfApuracao::ExcluirRetencaoRecebimento, "ExcluirRetencaoRecebimento",
               &TF_ApuracaoReinfDetalhes::excluirRegistroR4080);
}

// Exports the R-4040 grid. A query that is closed or has no rows gives no export and no message.
void TF_ApuracaoReinfDetalhes::SpeedButton12Click()
{
    if (Qr_R4040.Active() && !Qr_R4040.IsEmpty())
        shell::ExportaGridExcel(*Grid_R4040);
}

// The same for the R-4080 grid; the button numbers do not follow the order of the pages.
void TF_ApuracaoReinfDetalhes::SpeedButton9Click()
{
    if (Qr_R4080.Active() && !Qr_R4080.IsEmpty())
        shell::ExportaGridExcel(*Grid_R4080);
}

} // namespace reinf
