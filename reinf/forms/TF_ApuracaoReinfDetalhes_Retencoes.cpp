// The DIRF page's responsible person lookup and the R-4010 and R-4020 grids: marking rows, the
// nature of income typed or chosen (which recomputes the row's taxes from the incoming invoice),
// the accounting-entry date, deleting marked rows and the exports.
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

#include "forms/TF_PesquisaGlobal5.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "reinf/apportionment/NaturezaRendimento.h"
#include "reinf/apportionment/RetencoesR4020.h"
#include "reinf/apportionment/SituacaoRegistroReinf.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/ReabreAoFim.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "shell/ExportaGridExcel.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace reinf {

namespace {

// Column suffixes of REINF_4020: each becomes a BASE_ and a VALOR_ column in the SELECT, the
// UPDATE, the clearing in validaNatureza and the writing in calcularImpostosR4020. The order
// matters, because calcularImpostosR4020 pairs these entries by index with its own list of flags.
const QString pares4020[] = {QStringLiteral("IR"), QStringLiteral("AGREGADO"), QStringLiteral("CSLL"),
                             QStringLiteral("COFINS"), QStringLiteral("PIS_PASEP")};

// Second half of a retention SELECT, from the situation columns to the ORDER BY; it goes after
// colunasComuns and the grid's own amount columns. The joins to tax type, invoice and supplier are
// inner, so a row lacking one of them is not listed. The nature of income is a left join, so a row
// whose nature is still empty does show.
QString situacaoRetencao(const QString& alias, const QString& tipoOculto)
{
    JuncaoEvento juncao;
    juncao.alias = alias;
    juncao.tipoOculto = tipoOculto;
    juncao.eventoDaApuracao = true;
    // MARCADO is selected as the constant 0 and no UPDATE below writes it, so a mark lives in the
    // open dataset only and is gone once the query is read again.
    return QStringLiteral("       ") + colunasSituacaoRegistro()
        + QStringLiteral(",\n       %1.DATA_ENCERRAMENTO, %1.OBSERVACAO, 0 MARCADO\n").arg(alias)
        + QStringLiteral("  FROM KAVRO_FIS.REINF_%1 %2\n")
              .arg(tipoOculto == QLatin1String("R4010") ? QStringLiteral("4010") : QStringLiteral("4020"), alias)
        + QStringLiteral("  JOIN KAVRO_FIS.TIPO_IMPOSTO T ON T.CODIGO_TIPO_IMPOSTO = %1.CODIGO_TIPO_IMPOSTO\n"
                         "  JOIN KAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = %1.SEQUENCIAL_NOTA_ENTRADA\n"
                         "  JOIN KAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = %1.CODIGO_FORNECEDOR\n"
                         "  LEFT JOIN KAVRO_FIS.NATUREZA_RENDIMENTOS NR ON NR.CODIGO_NATUREZA_RENDIMENTO = "
                         "%1.CODIGO_NATUREZA_RENDIMENTO\n")
              .arg(alias)
        + juncaoEventoRegistro(juncao)
        + QStringLiteral(
              " WHERE %1.ID_REINF_APURACAO = :id_reinf_apuracao\n"
              " ORDER BY %1.DATA, %1.CODIGO_EMPRESA, %1.CODIGO_FORNECEDOR, %1.CODIGO_TIPO_IMPOSTO, N.NUMERO_NOTA")
              .arg(alias);
}

/// A row whose fate at the authority is unknown shows no editor, no check box that flips.
void travaSeAguardaReceita(db::Dataset& ds)
{
    // Read only is a property of the field, not of the row, so the flag is written in both
    // directions: moving from a waiting row to a free one must unlock the fields again. That is
    // why this runs after the open and after each scroll.
    const bool travada = aguardaReceita(ds);
    for (int i = 0; i < ds.FieldCount(); ++i)
        ds.Fields(i).setReadOnly(travada);
}

// First half of a retention SELECT. The alias picks the key column: R1 gives R1.ID_REINF_4010, any
// other alias gives ID_REINF_4020. The text ends in a comma, so the caller has to append at least
// one more column. The parameter descricao is an SQL expression, not a value.
QString colunasComuns(const QString& alias, const QString& descricao)
{
    return QStringLiteral("SELECT %1.ID_REINF_%2, %1.ID_REINF_APURACAO, %1.ID_REINF_EVENTO, %1.CODIGO_EMPRESA,\n"
                          "       %1.CODIGO_TIPO_IMPOSTO, T.DESCRICAO IMPOSTO_DESCRICAO, %1.SEQUENCIAL_NOTA_ENTRADA,\n"
                          "       N.NUMERO_NOTA NOTA_ENTRADA, %1.DATA, %1.CODIGO_FORNECEDOR, F.CGC, F.RAZAO_SOCIAL,\n"
                          "       %1.CODIGO_NATUREZA_RENDIMENTO, %3 DESCRICAO, NR.TRIBUTO, %1.VALOR_BRUTO,\n")
        .arg(alias, alias == QLatin1String("R1") ? QStringLiteral("4010") : QStringLiteral("4020"), descricao);
}

// The retention grids' columns are read only unless a column says otherwise.
ui::GridColumn& coluna(ui::GridView* g, const QString& campo, const char* titulo, int largura = 90, int banda = -1)
{
    return TF_ApuracaoReinfDetalhes::colunaGrade(g, campo, titulo, largura, banda).setReadOnly(true);
}

} // namespace

// Posts what has been written so far, which fires the BeforePost and AfterPost handlers, and
// leaves the row in edit so that the caller and the grid cell can go on writing. A post refused by
// an exception never reaches the Edit.
void TF_ApuracaoReinfDetalhes::gravaEReedita(db::Dataset& DataSet)
{
    DataSet.Post();
    DataSet.Edit();
}

// Gives the two retention queries their SQL, their update statements and their event handlers. It
// has to run before the first open, since the period's parameters, the display formats and the row
// lock all come from the handlers set here.
void TF_ApuracaoReinfDetalhes::defineConsultasRetencao()
{
    const auto apuracao = [this](db::Dataset& ds) { vinculaApuracao(ds); };
    const auto formatos = [](db::Dataset& ds) {
        for (db::Field* f : {&ds.FieldByName(QStringLiteral("VALOR_BRUTO"))})
            f->setDisplayFormat(QStringLiteral("#,0.00"));
        // VALOR_BRUTO is in both SELECTs and is fetched by name above. The columns listed here
        // belong to one query or the other, so a missing one is skipped by the null test.
        for (const char* campo :
             {"RENDIMENTO_TRIBUTAVEL", "VALOR_IR", "BASE_IR", "BASE_AGREGADO", "VALOR_AGREGADO", "BASE_CSLL",
              "VALOR_CSLL", "BASE_COFINS", "VALOR_COFINS", "BASE_PIS_PASEP", "VALOR_PIS_PASEP"})
            if (db::Field* f = ds.FindField(QLatin1String(campo)))
                f->setDisplayFormat(QStringLiteral("#,0.00"));
    };

    Qr_R4010.SQL().setText(colunasComuns(QStringLiteral("R1"), QStringLiteral("NR.DESCRICAO"))
                           + QStringLiteral("       R1.RENDIMENTO_TRIBUTAVEL, R1.VALOR_IR,\n")
                           + situacaoRetencao(QStringLiteral("R1"), QStringLiteral("R4010")));
    // Only the nature, the computed amounts, the entry date and the note are written back; the
    // gross value is left out here, while the R-4020 statement does include it. The key is
    // compared through its OLD_ value, the one the row had when it was read.
    Upd_R4010.ModifySQL().setText(
        QStringLiteral("UPDATE KAVRO_FIS.REINF_4010 SET CODIGO_NATUREZA_RENDIMENTO = :CODIGO_NATUREZA_RENDIMENTO,\n"
                       "  RENDIMENTO_TRIBUTAVEL = :RENDIMENTO_TRIBUTAVEL, VALOR_IR = :VALOR_IR,\n"
                       "  DATA_ENCERRAMENTO = :DATA_ENCERRAMENTO, OBSERVACAO = :OBSERVACAO\n"
                       "WHERE ID_REINF_4010 = :OLD_ID_REINF_4010"));
    Upd_R4010.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_4010 WHERE ID_REINF_4010 = :OLD_ID_REINF_4010"));

    QString pares;
    QString atribuicoes;
    // Expands the five suffixes into SQL. IR, for example, yields "R2.BASE_IR, R2.VALOR_IR, " for
    // the SELECT and "BASE_IR = :BASE_IR, VALOR_IR = :VALOR_IR," for the UPDATE. The trailing
    // commas are needed, as more columns follow in both statements.
    for (const QString& p : pares4020) {
        pares += QStringLiteral("R2.BASE_%1, R2.VALOR_%1, ").arg(p);
        atribuicoes += QStringLiteral("  BASE_%1 = :BASE_%1, VALOR_%1 = :VALOR_%1,\n").arg(p);
    }
    // R9000 is handed to the event join as its tipoOculto. In situacaoRetencao it also selects
    // REINF_4020, since anything other than R4010 does.
    Qr_R4020.SQL().setText(colunasComuns(QStringLiteral("R2"), QStringLiteral("SUBSTR(NR.DESCRICAO, 1, 190)"))
                           + QStringLiteral("       ") + pares + QStringLiteral("\n")
                           + situacaoRetencao(QStringLiteral("R2"), QStringLiteral("R9000")));
    Upd_R4020.ModifySQL().setText(
        QStringLiteral("UPDATE KAVRO_FIS.REINF_4020 SET CODIGO_NATUREZA_RENDIMENTO = :CODIGO_NATUREZA_RENDIMENTO,\n"
                       "  VALOR_BRUTO = :VALOR_BRUTO,\n")
        + atribuicoes
        + QStringLiteral("  DATA_ENCERRAMENTO = :DATA_ENCERRAMENTO, OBSERVACAO = :OBSERVACAO\n"
                         "WHERE ID_REINF_4020 = :OLD_ID_REINF_4020"));
    Upd_R4020.DeleteSQL().setText(
        QStringLiteral("DELETE FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 = :OLD_ID_REINF_4020"));

    // Both queries share the same wiring, except for BeforePost. Updates are cached and carried
    // out through the update object, and aplicaGrade is called after each post and each delete.
    for (auto [q, u] : {std::pair{&Qr_R4010, &Upd_R4010}, std::pair{&Qr_R4020, &Upd_R4020}}) {
        q->setCachedUpdates(true);
        q->setUpdateObject(u);
        q->BeforeOpen = apuracao;
        // The lambda formatos is captured by copy because this handler outlives the function. The
        // lock is set here as well as on scroll, so that the first row is right as soon as the
        // query opens.
        q->AfterOpen = [formatos](db::Dataset& ds) {
            formatos(ds);
            travaSeAguardaReceita(ds);
        };
        q->AfterScroll = travaSeAguardaReceita;
        // Second barrier beside the read-only fields: code that calls Edit directly, as marking
        // and the tax computations do, also passes through this check.
        q->BeforeEdit = [this](db::Dataset& ds) { recusaSeAguardaReceita(ds); };
        q->AfterPost = [this](db::Dataset& ds) { aplicaGrade(ds); };
        q->AfterDelete = q->AfterPost;
    }
    Qr_R4010.BeforePost = [this](db::Dataset& ds) { Qr_R4010BeforePost(ds); };
    Qr_R4020.BeforePost = [this](db::Dataset& ds) { Qr_R4020BeforePost(ds); };

    // A GRUPO of 0 switches the filter off and lists every group. The value is set in BeforeOpen
    // from the tab shown, so the list follows a tab change only when it is opened again.
    Qr_NaturezaRendimentos.SQL().setText(
        QStringLiteral("SELECT CODIGO_NATUREZA_RENDIMENTO, DESCRICAO FROM KAVRO_FIS.NATUREZA_RENDIMENTOS\n"
                       " WHERE GRUPO = :GRUPO OR :GRUPO = 0\n"
                       " ORDER BY GRUPO, CODIGO_NATUREZA_RENDIMENTO"));
    Qr_NaturezaRendimentos.BeforeOpen = [this](db::Dataset& ds) { Qr_NaturezaRendimentosBeforeOpen(ds); };

    // Single entry to the search dialog, used for the responsible person and for the nature of
    // income. Both callers take a null result to mean that nothing was chosen.
    Pesquisa = [this](const QString& sql, int resultado, int campo, int operador) {
        auto pesquisa = forms::Create<forms::TF_PesquisaGlobal5>(context(), this);
        return pesquisa->Open(sql, resultado, campo, operador, forms::pgWordSearch, QString());
    };
}

// Builds the two grids with their export buttons, then connects the actions. Helpers shared by the
// grids are local lambdas. Those called only while building may capture each other by reference;
// handlers stored in a column capture by value, because they run long after this function has
// returned.
void TF_ApuracaoReinfDetalhes::montaGradesRetencao()
{
    // Creates a grid on its page with the three columns both grids begin with: the mark, the
    // situation and the hidden key.
    const auto monta = [this](QWidget* pagina, QWidget* acoes, const char* nome, db::DataSource& fonte,
                              const char* chave) {
        auto* g = new ui::GridView(pagina);
        g->setObjectName(QLatin1String(nome));
        g->setDataSource(&fonte);
        g->setFilterRowVisible(true);
        pagina->layout()->addWidget(g);
        // The helper coluna makes columns read only, so the mark has to be opened explicitly. It
        // does not go through linhaLivre, so it has no per-row rule of its own.
        coluna(g, QStringLiteral("MARCADO"), " ", 30)
            .setKind(ui::GridColumnKind::CheckBox)
            .setCheckValues(1, 0)
            .setReadOnly(false);
        coluna(g, QStringLiteral("SITUACAO_RFB_DESC"), "Situação", 95);
        // Hidden from the user but needed: marcarRegistros reads the row identifiers from the grid
        // by this field's name.
        coluna(g, QLatin1String(chave), "ID", 60).setVisible(false);
        (void)acoes;
        return g;
    };
    const auto banda = [](ui::GridView* g, const char* titulo) { return g->addBand(QString::fromUtf8(titulo)); };
    // A row's data follow the same rule as its nature's button; the mark stays free.
    const auto linhaLivre = [this](ui::GridView* g, ui::GridColumn& c) {
        // Asked for one given record, which need not be the current one, so the situation is read
        // with recordValue instead of from the current row. Without a dataset or without the
        // SITUACAO_RFB field the answer is not editable.
        c.OnRecordEditable = [this, g](int registro) {
            db::Dataset* ds = g->dataSet();
            db::Field* rfb = ds ? ds->FindField(QStringLiteral("SITUACAO_RFB")) : nullptr;
            return rfb && motivoSemEscrita(ds->recordValue(registro, rfb->Index()).toString()).isEmpty();
        };
    };
    // Adds the nature's code, with its search button, and its description. The flag pessoaFisica
    // decides which validation handler the code cell calls, and a band of -1 leaves the columns
    // outside any band.
    const auto natureza = [this, &linhaLivre](ui::GridView* g, int b, bool pessoaFisica) {
        // The code and, beside it, the whole caption of its button.
        const QFontMetrics fm = g->tableView()->fontMetrics();
        const QString legenda = QStringLiteral("Natureza Rendimento");
        // The width is measured with the grid's own font: the button's caption, plus room for six
        // digits, plus 24 pixels. A fixed width could cut the caption under a larger font.
        ui::GridColumn& codigo =
            coluna(g, QStringLiteral("CODIGO_NATUREZA_RENDIMENTO"), "Código",
                   fm.horizontalAdvance(legenda) + fm.horizontalAdvance(QStringLiteral("000000")) + 24, b);
        codigo.setKind(ui::GridColumnKind::ButtonEdit).setButtonCaption(legenda);
        codigo.setReadOnly(false);
        linhaLivre(g, codigo);
        // Runs when a typed code is confirmed. Both handlers end in validaNatureza, which may
        // throw core::Abort to refuse the cell.
        codigo.OnValidate = [this, pessoaFisica](ui::GridColumn&, ui::GridValidation& v) {
            if (pessoaFisica)
                View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesValidate(v);
            else
                View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesValidate(v);
        };
        coluna(g, QStringLiteral("DESCRICAO"), "Descrição", 220, b).setKind(ui::GridColumnKind::PopupMemo);
    };
    // The entry date and the note are the other cells the user may type into. They are opened
    // first and then bound to the per-row rule, so an authorised row shows them but does not let
    // them change.
    const auto pagamento = [&linhaLivre](ui::GridView* g, int b) {
        linhaLivre(g,
                   coluna(g, QStringLiteral("DATA_ENCERRAMENTO"), "Data Escr. Contábil", 110, b)
                       .setKind(ui::GridColumnKind::Date)
                       .setReadOnly(false));
        linhaLivre(g, coluna(g, QStringLiteral("OBSERVACAO"), "Observações", 200, b).setReadOnly(false));
    };
    const QString dinheiro = QStringLiteral("#,0.00");

    // R-4010
    SpeedButton10 = new QPushButton(QStringLiteral("Exportar"), pnlR4010Acoes);
    SpeedButton10->setObjectName(QStringLiteral("SpeedButton10"));
    pnlR4010Acoes->layout()->addWidget(SpeedButton10);
    // Grid_R4010 and View_R4010 point to the same object, so a setting made through one is seen
    // through the other. The same holds for the R-4020 pair.
    Grid_R4010 = View_R4010 = monta(TbS_R4010, pnlR4010Acoes, "Grid_R4010", Ds_R4010, "ID_REINF_4010");
    coluna(Grid_R4010, QStringLiteral("CODIGO_EMPRESA"), "Emp.", 45);
    coluna(Grid_R4010, QStringLiteral("NOTA_ENTRADA"), "Documento", 80);
    coluna(Grid_R4010, QStringLiteral("DATA"), "Data", 85).setKind(ui::GridColumnKind::Date);
    coluna(Grid_R4010, QStringLiteral("IMPOSTO_DESCRICAO"), "Imposto", 120);
    coluna(Grid_R4010, QStringLiteral("CODIGO_FORNECEDOR"), "Código", 60);
    coluna(Grid_R4010, QStringLiteral("CGC"), "CPF", 115);
    coluna(Grid_R4010, QStringLiteral("RAZAO_SOCIAL"), "Nome", 180);
    natureza(Grid_R4010, banda(Grid_R4010, "Natureza Rendimento"), true);
    // The three amounts are only shown: the two taxed ones are filled by calcularImpostosR4010 and
    // the gross value comes from the query.
    const int rendimento = banda(Grid_R4010, "Rendimento");
    for (const auto& [campo, titulo] :
         {std::pair{"VALOR_BRUTO", "Rendimento Bruto"}, std::pair{"RENDIMENTO_TRIBUTAVEL", "Rendimento Tributável"},
          std::pair{"VALOR_IR", "Valor IR"}})
        coluna(Grid_R4010, QLatin1String(campo), titulo, 110, rendimento).setDisplayFormat(dinheiro);
    pagamento(Grid_R4010, banda(Grid_R4010, "Informações Pagamento"));

    // R-4020
    SpeedButton11 = new QPushButton(QStringLiteral("Exportar"), pnlR4020Acoes);
    SpeedButton11->setObjectName(QStringLiteral("SpeedButton11"));
    pnlR4020Acoes->layout()->addWidget(SpeedButton11);
    Grid_R4020 = View_R4020 = monta(TbS_R4020, pnlR4020Acoes, "Grid_R4020", Ds_R4020, "ID_REINF_4020");
    coluna(Grid_R4020, QStringLiteral("IMPOSTO_DESCRICAO"), "Imposto", 120);
    coluna(Grid_R4020, QStringLiteral("CODIGO_EMPRESA"), "Emp", 45);
    coluna(Grid_R4020, QStringLiteral("NOTA_ENTRADA"), "Documento", 80);
    coluna(Grid_R4020, QStringLiteral("DATA"), "Data", 85).setKind(ui::GridColumnKind::Date);
    coluna(Grid_R4020, QStringLiteral("CODIGO_FORNECEDOR"), "Código", 60);
    coluna(Grid_R4020, QStringLiteral("CGC"), "CNPJ", 130);
    coluna(Grid_R4020, QStringLiteral("RAZAO_SOCIAL"), "Nome", 180);
    // This grid has no bands, so the shared helpers get -1 here and in the call to pagamento
    // below.
    natureza(Grid_R4020, -1, false);
    coluna(Grid_R4020, QStringLiteral("VALOR_BRUTO"), "Valor Bruto", 100).setDisplayFormat(dinheiro);
    for (const auto& [p, titulo] : {std::pair{"IR", "IR"}, std::pair{"AGREGADO", "Agregado"}, std::pair{"CSLL", "CSLL"},
                                    std::pair{"COFINS", "Cofins"}, std::pair{"PIS_PASEP", "PIS/PASEP"}}) {
        // The caption is composed from two parts, so the column is created with an empty title and
        // named afterwards. PIS_PASEP, for example, gives the field BASE_PIS_PASEP with the
        // caption "Base PIS/PASEP", followed by its VALOR_ column.
        coluna(Grid_R4020, QStringLiteral("BASE_") + QLatin1String(p), "", 95)
            .setCaption(QStringLiteral("Base ") + QLatin1String(titulo))
            .setDisplayFormat(dinheiro);
        coluna(Grid_R4020, QStringLiteral("VALOR_") + QLatin1String(p), "", 95)
            .setCaption(QStringLiteral("Valor ") + QLatin1String(titulo))
            .setDisplayFormat(dinheiro);
    }
    pagamento(Grid_R4020, -1);

    // Captions of the sub-pages' actions.
    for (QPushButton* b : {btnItemExcluirR4010, btnItemExcluirR4020})
        b->setText(QStringLiteral("Exclui Item"));
    for (QPushButton* b : {btnDesmarcaSelecaoR4010, btnDesmarcaSelecaoR4020})
        b->setText(QStringLiteral("Desmarcar Todos"));

    // The connections come last because some of the widgets, such as the two export buttons and
    // the grids, are created earlier in this same function.
    ligaAcao(btnPesquisaResponsavel, [this] { b_entidadeClick(); });
    ligaAcao(btnSelecionaTodosR4010, [this] { b_SelecionarTodos4010Click(); });
    ligaAcao(btnDesmarcaSelecaoR4010, [this] { b_DesmarcarTodos4010Click(); });
    ligaAcao(btnInverterSelecaoR4010, [this] { b_InverterSelecao4010Click(); });
    ligaAcao(btnSelecionaTodosR4020, [this] { btnSelecionaTodosR4020Click(); });
    ligaAcao(btnDesmarcaSelecaoR4020, [this] { btnDesmarcaSelecaoR4020Click(); });
    ligaAcao(btnInverterSelecaoR4020, [this] { btnInverterSelecaoR4020Click(); });
    ligaAcao(btnItemExcluirR4010, [this] { btnItemExcluirR4010Click(); });
    ligaAcao(btnItemExcluirR4020, [this] { btnItemExcluirR4020Click(); });
    ligaAcao(SpeedButton10, [this] { SpeedButton10Click(); });
    ligaAcao(SpeedButton11, [this] { SpeedButton11Click(); });
    // The clicked column is ignored because the nature's code is the only button column this
    // function gives the grid.
    ui::connectGuarded(Grid_R4010, &ui::GridView::buttonClicked, this,
                       [this](ui::GridColumn*) { View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesButtonClick(); });
    ui::connectGuarded(Grid_R4020, &ui::GridView::buttonClicked, this,
                       [this](ui::GridColumn*) { View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesButtonClick(); });
    // The signal covers edits in any cell, so the field name is tested: typing a note or ticking
    // the mark must not count as a change of the nature's code.
    ui::connectGuarded(Grid_R4010, &ui::GridView::editValueChanged, this, [this](ui::GridColumn* c, const QString&) {
        if (c && c->FieldName() == QLatin1String("CODIGO_NATUREZA_RENDIMENTO"))
            View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesChange();
    });
    ui::connectGuarded(Grid_R4020, &ui::GridView::editValueChanged, this, [this](ui::GridColumn* c, const QString&) {
        if (c && c->FieldName() == QLatin1String("CODIGO_NATUREZA_RENDIMENTO"))
            View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesChange();
    });
}

// Reloads the natures list, closes the four detail queries and opens only the one whose tab is
// shown. The others stay closed, which avoids reading rows nobody is looking at.
void TF_ApuracaoReinfDetalhes::abreGradesRetencao()
{
    reabreGrade(Qr_NaturezaRendimentos);
    const std::pair<QWidget*, db::Query*> paginas[] = {
        {TbS_R4010, &Qr_R4010}, {TbS_R4020, &Qr_R4020}, {TbS_R4040, &Qr_R4040}, {TbS_R4080, &Qr_R4080}};
    // A query holding a change stays open with it (its edit and row too), whichever tab is shown.
    for (const auto& [pagina, consulta] : paginas)
        fechaGrade(*consulta);
    // The Active test is needed because fechaGrade may have left the query open with a pending
    // change; opening it again could disturb that edit.
    for (const auto& [pagina, consulta] : paginas)
        if (PgC_Dirf->currentWidget() == pagina && !consulta->Active())
            consulta->Open();
}

// ---------------------------------------------------------------- responsible person

void TF_ApuracaoReinfDetalhes::b_entidadeClick()
{
    Edt_CodigoResponsavel->setFocus();
    // Lists active employees who are natural persons. The punctuation is taken out of the document
    // number before it is cut to 11 characters, so 111.222.333-44 is shown as 11122233344 and
    // loses no digit.
    const core::Variant codigo =
        Pesquisa(QStringLiteral(
                     "SELECT E.CODIGO_ENTIDADE \"Código\", E.NOME \"Descrição\",\n"
                     "       SUBSTR(REPLACE(REPLACE(REPLACE(E.CPF_CNPJ, '/', ''), '.', ''), '-', ''), 1, 11) \"CPF\"\n"
                     "  FROM KAVRO_VEN.ENTIDADE E\n"
                     "  JOIN KAVRO_RH.FUNCIONARIO F ON F.ID_ENTIDADE = E.ID_ENTIDADE\n"
                     " WHERE F.SITUACAO = 'A' AND E.TIPO_ENTIDADE = 'F'\n"
                     " ORDER BY E.NOME, E.CODIGO_ENTIDADE"),
                 1, 3, 3);
    // A closed search leaves the record as it was, not even in edit.
    if (codigo.isNull() || !MainTable)
        return;
    // The code is written into the record but not posted here; saving remains a separate step.
    MainTable->Edit();
    MainTable->FieldByName(QStringLiteral("CODIGO_ENTIDADE")).setAsFloat(codigo.toDouble());
    // The value came from the search and not from typing, so the edit's exit handling is run by
    // hand.
    Edt_CodigoResponsavelExit();
}

// ---------------------------------------------------------------- marking

void TF_ApuracaoReinfDetalhes::marcarRegistros(db::Query& consulta, ui::GridView& grade, QPushButton* apurar,
                                               const QString& chave, int pOpcao)
{
    // The tab's calculation button serves as the permission: while it is disabled, no mark can be
    // changed. The parameter pOpcao is 1 to mark, 0 to clear and 2 to invert.
    if (!apurar->isEnabled())
        return;
    if (!consulta.Active())
        consulta.Open();
    consulta.First();
    // Rows inside a collapsed group would not be among the view rows counted below, so the groups
    // are opened first.
    grade.expandAll();
    // The identifiers first: the rows as the grid shows them now, before any post moves them.
    std::vector<core::Variant> ids;
    // Group header rows carry no record and are skipped. Walking the grid instead of the dataset
    // means that rows hidden by the filter row keep their mark as it is.
    for (int row = 0; row < grade.ViewRowCount(); ++row)
        if (!grade.isGroupRow(row))
            ids.push_back(grade.displayedValue(row, chave));
    for (const core::Variant& id : ids) {
        // A row waiting for the authority takes no mark: nothing may be done with it.
        if (!consulta.Locate(chave, id) || aguardaReceita(consulta))
            continue;
        db::Field& marcado = consulta.FieldByName(QStringLiteral("MARCADO"));
        // When inverting, 1 becomes 0 and anything else becomes 1; otherwise pOpcao itself is the
        // new value. Each row is posted on its own, so the post handlers run once per marked row.
        const int novo = pOpcao == 2 ? (marcado.AsInteger() != 1 ? 1 : 0) : pOpcao;
        consulta.Edit();
        marcado.setValue(novo);
        consulta.Post();
    }
}

// Ties the shared marking to this tab: its query, its grid, the button that permits it and the key
// by which rows are found again.
void TF_ApuracaoReinfDetalhes::marcarRegistrosR4010(int pOpcao)
{
    marcarRegistros(Qr_R4010, *View_R4010, BtnApurarR4010, QStringLiteral("ID_REINF_4010"), pOpcao);
}

// Same as above for R-4020. The key name must match both the hidden grid column and the query's
// field, or no row is found.
void TF_ApuracaoReinfDetalhes::marcarRegistrosR4020(int pOpcao)
{
    marcarRegistros(Qr_R4020, *View_R4020, BtnApurarR4020, QStringLiteral("ID_REINF_4020"), pOpcao);
}

// ---------------------------------------------------------------- nature of income

bool TF_ApuracaoReinfDetalhes::pesquisarNaturezaRendimento(db::Dataset& DataSet, const QString& pDeclarante)
{
    // Returns true only when a nature was chosen and posted to the row; an empty dataset or a
    // closed search returns false.
    if (!DataSet.Active() || DataSet.IsEmpty())
        return false;
    recusaSeAguardaReceita(DataSet);
    // The tax type is a number of the row and the letters the caller's: both are written as
    // literals only after being checked.
    const std::int64_t tipo = DataSet.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).AsLargeInt();
    // Anything other than PF becomes PJ, so only these two texts can ever reach the SQL.
    const QString declarante = pDeclarante == QLatin1String("PF") ? QStringLiteral("PF") : QStringLiteral("PJ");
    // Offers active natures linked to the row's tax type and meant for this kind of declarant: no
    // declarant set, 'A', or the same letters. The code naturezaLivre is exempt from the declarant
    // test only; it must still be active and linked to the tax.
    const core::Variant codigo =
        Pesquisa(QString::fromUtf8(
                     "SELECT N.CODIGO_NATUREZA_RENDIMENTO \"Código\", SUBSTR(N.DESCRICAO, 1, 250) \"Descrição\"\n"
                     "  FROM KAVRO_FIS.NATUREZA_RENDIMENTOS N\n"
                     " WHERE N.ATIVA = 1\n"
                     "   AND EXISTS (SELECT 1 FROM KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS I\n"
                     "                WHERE I.CODIGO_NATUREZA_RENDIMENTO = N.CODIGO_NATUREZA_RENDIMENTO\n"
                     "                  AND I.CODIGO_TIPO_IMPOSTO = %1)\n"
                     "   AND (N.DECLARANTE IS NULL OR N.DECLARANTE = 'A' OR N.DECLARANTE = '%2'\n"
                     "        OR N.CODIGO_NATUREZA_RENDIMENTO = %3)\n"
                     " ORDER BY N.GRUPO, N.CODIGO_NATUREZA_RENDIMENTO")
                     .arg(tipo)
                     .arg(declarante)
                     .arg(naturezaLivre),
                 1, 2, 1);
    if (codigo.isNull())
        return false;
    // The row may already be in edit, since gravaEReedita leaves it so after an earlier choice.
    if (!db::isEditing(DataSet))
        DataSet.Edit();
    DataSet.FieldByName(QStringLiteral("CODIGO_NATUREZA_RENDIMENTO")).setValue(codigo);
    // The description belongs to a joined table and no UPDATE writes it. It is copied into the row
    // so that the grid shows the new text without reading the query again.
    DataSet.FieldByName(QStringLiteral("DESCRICAO"))
        .setValue(shell::BuscaValor(QStringLiteral("KAVRO_FIS.NATUREZA_RENDIMENTOS"), QStringLiteral("DESCRICAO"),
                                    QStringLiteral("CODIGO_NATUREZA_RENDIMENTO"), QString(), codigo));
    gravaEReedita(DataSet);
    return true;
}

// Gives the reason a row may not be changed, or an empty text when it may. The general reasons
// come first: in a closed period even an authorised row is answered with the request to reopen the
// period. The grids use it to lock cells and escritaPermitida to refuse actions, so both follow
// one rule.
QString TF_ApuracaoReinfDetalhes::motivoSemEscrita(const QString& situacaoRfb) const
{
    if (somenteLeitura())
        return QString::fromUtf8("Usuário sem permissão para alterar registros.");
    if (situacao() != QLatin1String("AB"))
        return QString::fromUtf8("A apuração não está aberta: reabra-a para alterar registros.");
    if (situacaoRfb == QLatin1String("A"))
        return QString::fromUtf8("Registro autorizado pela Receita: exclua o evento para corrigi-lo.");
    if (situacaoRfb == QLatin1String("P"))
        return textoAguardandoReceita();
    return {};
}

bool TF_ApuracaoReinfDetalhes::escritaPermitida(db::Dataset& consulta)
{
    // A row waiting for the authority says so in its own words (and aborts).
    if (consulta.Active() && !consulta.IsEmpty())
        recusaSeAguardaReceita(consulta);
    // Without a current row the situation is empty, and only the reasons that concern the user and
    // the whole period can apply.
    const QString rfb = consulta.Active() && !consulta.IsEmpty()
        ? consulta.FieldByName(QStringLiteral("SITUACAO_RFB")).AsString()
        : QString();
    const QString motivo = motivoSemEscrita(rfb);
    if (motivo.isEmpty())
        return true;
    // This refusal shows the reason and returns false, so the caller has to stop by itself; the
    // waiting-row check above ends the action by an exception instead.
    context().dialogs().messageDlg(motivo, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    return false;
}

void TF_ApuracaoReinfDetalhes::View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesButtonClick()
{
    // The row tests come first, so that a click on an empty grid does nothing and shows no
    // message.
    if (!Qr_R4010.Active() || Qr_R4010.IsEmpty() || !escritaPermitida(Qr_R4010))
        return;
    pesquisarNaturezaRendimento(Qr_R4010, QStringLiteral("PF"));
    // Runs whatever the search returned: the taxes are computed from the code the row now holds,
    // so closing the search without a choice recomputes them for the existing nature.
    calcularImpostosR4010(Qr_R4010);
}

void TF_ApuracaoReinfDetalhes::View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesButtonClick()
{
    if (!Qr_R4020.Active() || Qr_R4020.IsEmpty() || !escritaPermitida(Qr_R4020))
        return;
    // Same flow as R-4010, but the search is limited to natures open to legal entities and the
    // taxes go to the five base and value pairs.
    pesquisarNaturezaRendimento(Qr_R4020, QStringLiteral("PJ"));
    calcularImpostosR4020(Qr_R4020);
}

// Checks a typed nature for either grid. An empty text clears the row's nature and taxes; a
// refused code warns, clears them too and aborts; an accepted one stores code and description and
// recomputes the taxes, which also posts the row.
void TF_ApuracaoReinfDetalhes::validaNatureza(db::Query& consulta, ui::GridView& grade, bool pessoaFisica,
                                              ui::GridValidation& Validation)
{
    // The computed amounts depend on the nature, so they are zeroed together with it; otherwise
    // the row would keep taxes worked out for a code it no longer has. The gross value is not
    // touched.
    const auto limpa = [&] {
        consulta.FieldByName(QStringLiteral("CODIGO_NATUREZA_RENDIMENTO")).Clear();
        consulta.FieldByName(QStringLiteral("DESCRICAO")).Clear();
        if (pessoaFisica) {
            consulta.FieldByName(QStringLiteral("RENDIMENTO_TRIBUTAVEL")).setValue(0.0);
            consulta.FieldByName(QStringLiteral("VALOR_IR")).setValue(0.0);
        } else {
            for (const QString& p : pares4020) {
                consulta.FieldByName(QStringLiteral("BASE_") + p).setValue(0.0);
                consulta.FieldByName(QStringLiteral("VALOR_") + p).setValue(0.0);
            }
        }
    };
    // V_OnValidade is the form's memory between validations: "N" lets the check run, and a refusal
    // below sets it to "S". While it is not "N", the cell is simply emptied and the warning is not
    // repeated.
    if (V_OnValidade != QLatin1String("N")) {
        // A refused code stays out of the row until its text changes.
        Validation.value = core::Variant();
        return;
    }
    // The reason has already been shown at this point, so the abort only stops the edit.
    if (!escritaPermitida(consulta))
        throw core::Abort();
    const QString texto = Validation.displayText.trimmed();
    // Typing into a cell puts its row in edit.
    if (!db::isEditing(consulta))
        consulta.Edit();
    // Leaving the cell empty is allowed: the row stays in edit, with its nature cleared, and
    // nothing is posted here.
    if (texto.isEmpty()) {
        limpa();
        Validation.value = core::Variant();
        return;
    }
    bool numero = false;
    // The whole text must be a decimal number. For "15A" the flag numero is false, the lookup
    // below is skipped and the result stays Inexistente.
    const std::int64_t codigo = texto.toLongLong(&numero);
    consulta.FieldByName(QStringLiteral("CODIGO_NATUREZA_RENDIMENTO"))
        .setValue(numero ? core::Variant(codigo) : core::Variant(texto));
    ResultadoNatureza resultado = ResultadoNatureza::Inexistente;
    QString descricao;
    if (numero) {
        db::Query q(context().session(), QStringLiteral("Data_Base"));
        // Reads the nature only if it is active, and counts in VINCULOS its links to the row's tax
        // type. No row means the code is unknown or inactive; a row with 0 links means that it
        // exists but does not belong to this tax.
        q.SQL().setText(QStringLiteral("SELECT N.DESCRICAO, N.DECLARANTE,\n"
                                       "       (SELECT COUNT(*) FROM KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS I\n"
                                       "         WHERE I.CODIGO_NATUREZA_RENDIMENTO = N.CODIGO_NATUREZA_RENDIMENTO\n"
                                       "           AND I.CODIGO_TIPO_IMPOSTO = :codigo_tipo_imposto) VINCULOS\n"
                                       "  FROM KAVRO_FIS.NATUREZA_RENDIMENTOS N\n"
                                       " WHERE N.ATIVA = 1 AND N.CODIGO_NATUREZA_RENDIMENTO = :codigo"));
        q.ParamByName(QStringLiteral("codigo_tipo_imposto"))
            .setValue(consulta.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).Value());
        q.ParamByName(QStringLiteral("codigo")).setValue(codigo);
        q.Open();
        // The database facts are passed as plain values and the verdict is left to avaliaNatureza.
        // The query has no current row when it is empty, hence the defaults of 0 and an empty
        // text.
        resultado = avaliaNatureza(pessoaFisica ? Declarante::PF : Declarante::PJ, codigo, !q.IsEmpty(),
                                   q.IsEmpty() ? 0 : q.FieldByName(QStringLiteral("VINCULOS")).AsInteger(),
                                   q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("DECLARANTE")).AsString());
        if (!q.IsEmpty())
            descricao = q.FieldByName(QStringLiteral("DESCRICAO")).AsString();
    }
    if (resultado != ResultadoNatureza::Aceita) {
        // Set before the message opens, so a validation that runs again while the dialog or the
        // focus change is in progress takes the early return at the top.
        V_OnValidade = QStringLiteral("S");
        context().dialogs().messageDlg(
            mensagemNatureza(resultado, texto, consulta.FieldByName(QStringLiteral("IMPOSTO_DESCRICAO")).AsString()),
            ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        limpa();
        // Moves the focus off the refused cell to the description beside it, which is read only,
        // before the exception ends the validation.
        grade.setFocusedColumn(grade.columnByField(QStringLiteral("DESCRICAO")));
        throw core::Abort();
    }
    consulta.FieldByName(QStringLiteral("DESCRICAO")).setValue(descricao);
    // The cell receives the number and not the typed text, so " 0123 " ends up as 123.
    Validation.value = codigo;
    if (pessoaFisica)
        calcularImpostosR4010(consulta);
    else
        calcularImpostosR4020(consulta);
}

void TF_ApuracaoReinfDetalhes::View_R4010CODIGO_NATUREZA_RENDIMENTOPropertiesValidate(ui::GridValidation& Validation)
{
    validaNatureza(Qr_R4010, *View_R4010, true, Validation);
}

void TF_ApuracaoReinfDetalhes::View_R4020CODIGO_NATUREZA_RENDIMENTOPropertiesValidate(ui::GridValidation& Validation)
{
    validaNatureza(Qr_R4020, *View_R4020, false, Validation);
}

// ---------------------------------------------------------------- tax computations

void TF_ApuracaoReinfDetalhes::calcularImpostosR4010(db::Dataset& DataSet)
{
    if (!DataSet.Active() || DataSet.IsEmpty())
        return;
    // The callers may come with the row already in edit, after the search or the validation, or
    // merely positioned on it.
    if (!db::isEditing(DataSet))
        DataSet.Edit();
    const core::Variant natureza = DataSet.FieldByName(QStringLiteral("CODIGO_NATUREZA_RENDIMENTO")).Value();
    const core::Variant nota = DataSet.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).Value();
    // Empty means that no matching tax was found. This is kept apart from a tax that was found
    // with null amounts, which are then passed on to the row as they are.
    std::optional<std::pair<core::Variant, core::Variant>> valores;
    {
        // The withholding taxes the nature's list names for IR, as the invoice holds them.
        const core::Variant tributo =
            shell::BuscaValor(QStringLiteral("KAVRO_FIS.NATUREZA_RENDIMENTOS"), QStringLiteral("TRIBUTO"),
                              QStringLiteral("CODIGO_NATUREZA_RENDIMENTO"), QString(), natureza);
        const QStringList itens = itensTributo(tributo.toString(), QStringLiteral("IR"));
        db::Query q(context().session(), QStringLiteral("Data_Base"));
        // First attempt: the invoice's own taxes that are withheld at source, in order of tax
        // code. The match is made on the tax's description, against the items taken from the
        // nature's TRIBUTO.
        q.SQL().setText(
            QStringLiteral("SELECT T.DESCRICAO, TE.BASE_CALCULO, TE.IMPOSTO_CREDITADO\n"
                           "  FROM KAVRO_FIS.TIPO_IMPOSTO T\n"
                           "  JOIN KAVRO_MAT.TRIBUTACAO_ENTRADA TE ON TE.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO\n"
                           " WHERE T.RETENCAO_FONTE = 1 AND TE.SEQUENCIAL_NOTA_ENTRADA = :nota\n"
                           " ORDER BY T.CODIGO_TIPO_IMPOSTO"));
        q.ParamByName(QStringLiteral("nota")).setValue(nota);
        q.Open();
        // Stops at the first tax that matches; amounts are not added up when several would.
        for (; !q.Eof() && !valores; q.Next())
            if (impostoDosItens(q.FieldByName(QStringLiteral("DESCRICAO")).AsString(), itens))
                valores.emplace(q.FieldByName(QStringLiteral("BASE_CALCULO")).Value(),
                                q.FieldByName(QStringLiteral("IMPOSTO_CREDITADO")).Value());
    }
    // Second attempt, when no description matched: the taxes linked to the nature that are on this
    // invoice and have 'IR' somewhere in their description. The first by tax code is taken, and
    // here withholding at source is not required.
    if (!valores) {
        db::Query q(context().session(), QStringLiteral("Data_Base"));
        q.SQL().setText(
            QStringLiteral("SELECT TE.BASE_CALCULO, TE.IMPOSTO_CREDITADO\n"
                           "  FROM KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS NI\n"
                           "  JOIN KAVRO_FIS.TIPO_IMPOSTO T ON T.CODIGO_TIPO_IMPOSTO = NI.CODIGO_TIPO_IMPOSTO\n"
                           "  JOIN KAVRO_MAT.TRIBUTACAO_ENTRADA TE ON TE.CODIGO_TIPO_IMPOSTO = NI.CODIGO_TIPO_IMPOSTO\n"
                           "       AND TE.SEQUENCIAL_NOTA_ENTRADA = :nota\n"
                           " WHERE NI.CODIGO_NATUREZA_RENDIMENTO = :natureza AND INSTR(T.DESCRICAO, 'IR') > 0\n"
                           " ORDER BY NI.CODIGO_TIPO_IMPOSTO"));
        q.ParamByName(QStringLiteral("nota")).setValue(nota);
        q.ParamByName(QStringLiteral("natureza")).setValue(natureza);
        q.Open();
        if (!q.IsEmpty())
            valores.emplace(q.FieldByName(QStringLiteral("BASE_CALCULO")).Value(),
                            q.FieldByName(QStringLiteral("IMPOSTO_CREDITADO")).Value());
    }
    // With nothing found, both fields become 0, so amounts of a previous nature do not linger. A
    // tax with base 1000.00 and credited amount 150.00 gives a taxable income of 1000.00 and an IR
    // of 150.00.
    DataSet.FieldByName(QStringLiteral("RENDIMENTO_TRIBUTAVEL"))
        .setValue(valores ? valores->first : core::Variant(0.0));
    DataSet.FieldByName(QStringLiteral("VALOR_IR")).setValue(valores ? valores->second : core::Variant(0.0));
    // The post goes through Qr_R4010BeforePost, so an entry date outside the allowed period can
    // still abort it here.
    gravaEReedita(DataSet);
}

void TF_ApuracaoReinfDetalhes::calcularImpostosR4020(db::Dataset& DataSet)
{
    if (!DataSet.Active() || DataSet.IsEmpty())
        return;
    if (!db::isEditing(DataSet))
        DataSet.Edit();
    db::Query q(context().session(), QStringLiteral("Data_Base"));
    // Looks only for the row's own tax type, which must be linked to the nature and be present on
    // the invoice. Unlike R-4010 there is no second attempt: if any of these is missing, the
    // result is empty.
    q.SQL().setText(QStringLiteral(
        "SELECT T.DESCRICAO, NR.TRIBUTO, TE.BASE_CALCULO, TE.IMPOSTO_CREDITADO\n"
        "  FROM KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS NI\n"
        "  JOIN KAVRO_FIS.TIPO_IMPOSTO T ON T.CODIGO_TIPO_IMPOSTO = NI.CODIGO_TIPO_IMPOSTO\n"
        "  JOIN KAVRO_FIS.NATUREZA_RENDIMENTOS NR ON NR.CODIGO_NATUREZA_RENDIMENTO = NI.CODIGO_NATUREZA_RENDIMENTO\n"
        "  JOIN KAVRO_MAT.TRIBUTACAO_ENTRADA TE ON TE.CODIGO_TIPO_IMPOSTO = NI.CODIGO_TIPO_IMPOSTO\n"
        "       AND TE.SEQUENCIAL_NOTA_ENTRADA = :nota\n"
        " WHERE NI.CODIGO_NATUREZA_RENDIMENTO = :natureza AND NI.CODIGO_TIPO_IMPOSTO = :tipo"));
    q.ParamByName(QStringLiteral("nota"))
        .setValue(DataSet.FieldByName(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).Value());
    q.ParamByName(QStringLiteral("natureza"))
        .setValue(DataSet.FieldByName(QStringLiteral("CODIGO_NATUREZA_RENDIMENTO")).Value());
    q.ParamByName(QStringLiteral("tipo")).setValue(DataSet.FieldByName(QStringLiteral("CODIGO_TIPO_IMPOSTO")).Value());
    q.Open();
    RetencoesR4020 pares;
    // These zeros are what the row receives when the query is empty, so in that case the flags
    // make no difference.
    core::Variant base(0.0), valor(0.0);
    if (!q.IsEmpty()) {
        // The tax's description and the nature's TRIBUTO together decide which of the five pairs
        // the amounts belong to.
        pares = retencoesR4020(q.FieldByName(QStringLiteral("DESCRICAO")).AsString().toStdString(),
                               q.FieldByName(QStringLiteral("TRIBUTO")).AsString().toStdString());
        base = q.FieldByName(QStringLiteral("BASE_CALCULO")).Value();
        valor = q.FieldByName(QStringLiteral("IMPOSTO_CREDITADO")).Value();
    }
    // Must keep the order and the number of pares4020, and the loop's limit of 5 goes with both.
    // Swapping two entries would put the amounts under another tax without any error.
    const bool preenche[] = {pares.ir, pares.agregado, pares.csll, pares.cofins, pares.pisPasep};
    for (int i = 0; i < 5; ++i) {
        // Each flagged pair receives the full base and value; nothing is divided among them. With
        // only csll set, a base of 1000.00 and a value of 10.00 go to BASE_CSLL and VALOR_CSLL and
        // the other eight columns become 0. Writing the zeros removes what an earlier nature had
        // left.
        DataSet.FieldByName(QStringLiteral("BASE_") + pares4020[i]).setValue(preenche[i] ? base : core::Variant(0.0));
        DataSet.FieldByName(QStringLiteral("VALOR_") + pares4020[i]).setValue(preenche[i] ? valor : core::Variant(0.0));
    }
    gravaEReedita(DataSet);
}

// ---------------------------------------------------------------- checks, deletion, export

void TF_ApuracaoReinfDetalhes::Qr_R4010BeforePost(db::Dataset& DataSet)
{
    db::Field& data = DataSet.FieldByName(QStringLiteral("DATA_ENCERRAMENTO"));
    // The entry date is optional: an empty one is posted without any check.
    if (data.IsNull() || !MainTable)
        return;
    V_DataInicioPeriodo = MainTable->FieldByName(QStringLiteral("DATA_INICIAL")).AsDateTime();
    const core::DateParts p = core::DecodeDate(V_DataInicioPeriodo);
    // The limit is the last day of the month in which the period starts, whatever the starting
    // day: a period beginning on 10 February of a leap year gives 29 February.
    V_DataUltimoDiaPeriodo = core::EncodeDate(p.year, p.month, core::DaysInMonth(p.year, p.month));
    // Date values count in days, so adding 1.0 gives midnight of the following day. Any hour of
    // the last day is therefore accepted, and the first instant of the next month is refused.
    if (data.AsDateTime() >= V_DataUltimoDiaPeriodo + 1.0) {
        context().dialogs().messageDlg(QString::fromUtf8("Atenção! O Campo Data Escrituração Contábil deverá ser uma "
                                                         "data igual ou anterior ao Período da Apuração!"),
                                       ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
        // Stops the post with the row still in edit, so the user can correct the date.
        throw core::Abort();
    }
}

void TF_ApuracaoReinfDetalhes::Qr_NaturezaRendimentosBeforeOpen(db::Dataset& DataSet)
{
    // 0 matches the query's ":GRUPO = 0" branch, so the R-4010 and R-4020 tabs list the natures of
    // every group.
    int grupo = 0;
    if (PgC_Dirf->currentWidget() == TbS_R4040)
        grupo = 19;
    else if (PgC_Dirf->currentWidget() == TbS_R4080)
        grupo = 20;
    // The cast relies on this handler being attached to Qr_NaturezaRendimentos only, which is a
    // db::Query; a plain dataset would not have the parameter.
    static_cast<db::Query&>(DataSet).ParamByName(QStringLiteral("GRUPO")).setValue(grupo);
}

void TF_ApuracaoReinfDetalhes::excluiItensMarcados(
    db::Query& consulta, const QString& chave, const QString& titulo, void (TReinfApuracao::*exclusao)(std::int64_t),
    const char* nomeExclusao, void (TF_ApuracaoReinfDetalhes::*excluiRegistro)(std::int64_t, const core::Variant&))
{
    // The pending change is dealt with only after the user has said yes, because the condition
    // stops at the first refusal. A false from decideAlteracaoGrade cancels the deletion as well.
    if (context().dialogs().messageBox(QString::fromUtf8("Deseja excuir Registro Gerado?"), titulo,
                                       ui::MessageIcon::Question, ui::MessageButtons::YesNo)
            != ui::DialogResult::Yes
        || !decideAlteracaoGrade(consulta))
        return;
    // Has to be a named object: it lives until the function ends, whether by the early return
    // below, at the end of the loop or through an exception from a deletion.
    const ReabreAoFim reabreAoFim(*this, consulta);
    if (!consulta.Active())
        return;
    consulta.First();
    while (!consulta.Eof()) {
        // Rows waiting for the authority are skipped even if marked, as their outcome is not yet
        // known.
        if (consulta.FieldByName(QStringLiteral("MARCADO")).AsInteger() == 1 && !aguardaReceita(consulta)) {
            // Read before the engine is called, so the deletion below gets the event the row
            // pointed to when its turn came.
            const core::Variant evento = consulta.FieldByName(QStringLiteral("ID_REINF_EVENTO")).Value();
            bool excluido = true;
            // Only an authorised row has an event to be withdrawn at the authority first; in any
            // other situation the row is deleted directly.
            if (consulta.FieldByName(QStringLiteral("SITUACAO_RFB")).AsString() == QLatin1String("A")) {
                const std::int64_t id = consulta.FieldByName(QStringLiteral("ID_REINF_EVENTO")).AsLargeInt();
                excluiNoMotor(QLatin1String(nomeExclusao), [&] { ((*FReinf).*exclusao)(id); });
                // Refused or unanswered: the authority keeps the event, so the row keeps its data.
                excluido = exclusaoAceita(banco(), id);
            }
            if (excluido)
                (this->*excluiRegistro)(consulta.FieldByName(chave).AsLargeInt(), evento);
        }
        // Steps on after each row, deleted or kept, so one refused deletion does not stop the
        // remaining ones. It also counts on excluiRegistro leaving this dataset's cursor in place.
        consulta.Next();
    }
}

void TF_ApuracaoReinfDetalhes::btnItemExcluirR4010Click()
{
    // The engine's method is passed twice, as a pointer to call and as a name for excluiNoMotor;
    // the two have to be changed together.
    excluiItensMarcados(Qr_R4010, QStringLiteral("ID_REINF_4010"), QStringLiteral("Excluir R4010"),
                        &TReinfApuracao::ExcluirPagamentosCreditosPessoaFisica, "ExcluirPagamentosCreditosPessoaFisica",
                        &TF_ApuracaoReinfDetalhes::excluirRegistroR4010);
}

void TF_ApuracaoReinfDetalhes::btnItemExcluirR4020Click()
{
    // Same deletion for R-4020, with the legal-entity method of the engine and its own row
    // deletion. The key name has to belong to the query given, since the row's identifier is read
    // through it.
    excluiItensMarcados(Qr_R4020, QStringLiteral("ID_REINF_4020"), QStringLiteral("Excluir R4020"),
                        &TReinfApuracao::ExcluirPagamentosCreditosPessoaJuridica,
                        "ExcluirPagamentosCreditosPessoaJuridica", &TF_ApuracaoReinfDetalhes::excluirRegistroR4020);
}

void TF_ApuracaoReinfDetalhes::SpeedButton10Click()
{
    // With the query closed or without rows the button does nothing, so no empty sheet is
    // produced.
    if (Qr_R4010.Active() && !Qr_R4010.IsEmpty())
        shell::ExportaGridExcel(*Grid_R4010);
}

void TF_ApuracaoReinfDetalhes::SpeedButton11Click()
{
    // Same condition as the R-4010 export, tested on this tab's own query.
    if (Qr_R4020.Active() && !Qr_R4020.IsEmpty())
        shell::ExportaGridExcel(*Grid_R4020);
}

} // namespace reinf
