// The detail form's event grids and family actions offscreen on the demo month of March 2024
// (open, AB), reached through the apportionment list's "Alterar" with real clicks and keys; the
// engine's calls pass the form's seam, which records them and, where a test says so, fails one
// or stands in for a send to the authority. Rows are checked with SQL after each road.
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include "forms/BrowseForms.h"
#include "platform/core/Errors.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/SpreadsheetReader.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

/// The detail form with the engine's seam watched.
class DetalhesTeste : public TF_ApuracaoReinfDetalhes {
public:
    using TF_ApuracaoReinfDetalhes::TF_ApuracaoReinfDetalhes;

    // Each engine call the form makes comes through here in a fixed order: record, maybe fail,
    // then either the exclusion hook or the real call. Failing comes before the hook, so an
    // exclusion told to fail leaves no trace in the database.
    void chamaMotor(const QString& operacao, const std::function<void()>& chamada) override
    {
        // Recorded before the throw, so a call that fails still shows up in `chamadas`; the tests
        // count on that when they expect two exclusions and the second one fails.
        chamadas << operacao;
        // `vezes` counts only the calls whose name matches, because `&&` stops before the
        // increment for others. With falhaNaVez = 2 the first matching call goes through (1 == 2
        // is false), the second throws, and a third would go through again.
        if (operacao == falhaEm && ++vezes == falhaNaVez)
            throw core::Error("falha simulada");
        // The comparison is case-sensitive and the operation names come in both spellings, such as
        // "excluirCPRB" and "ExcluirEntidadeLigada", hence the two prefixes. "excluirPendentes" is
        // caught here as well, so none of these reaches the real engine.
        if (operacao.startsWith(QLatin1String("excl")) || operacao.startsWith(QLatin1String("Excl"))) {
            // What the engine's exclusion leaves once the authority accepted it.
            if (exclusao)
                exclusao();
            return;
        }
        // Other operations, the generations among them, run for real against the demo database, so
        // the rows they leave can be checked with SQL.
        chamada();
    }
    QStringList chamadas;
    QString falhaEm;
    // Which matching call throws, counted from 1; the default fails the first one.
    int falhaNaVez = 1;
    int vezes = 0;
    // Writes the rows an accepted exclusion would leave, normally an authorized R9000 event that
    // references the excluded one. Left unset, an exclusion is recorded and changes nothing, so
    // the form goes on seeing the event as not excluded.
    std::function<void()> exclusao;
};

// Gives each test a fresh demo month plus `naTela`, which drives one full visit to the detail
// form. A test may call `naTela` several times and change the tables with SQL between visits.
class Detalhes : public browse_forms::BrowseFixture {
protected:
    // The month has to be filled before its key can be looked up. If the March 2024 row of company
    // 1 were absent, std::stoll would throw on the text it gets and the test would stop here
    // instead of running with key 0.
    Detalhes()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        marco = std::stoll(banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                                 " AND DATA_INICIAL = '2024-03-01 00:00:00'"));
    }

    /// Opens the list, then the March row's detail form, runs `passos` on it and saves.
    void naTela(const std::function<void(DetalhesTeste&)>& passos)
    {
        // The list is created once and kept across visits. A test that changes the apportionment
        // with SQL calls lista.reset() first, so that this branch builds a new list that reads the
        // changed row.
        if (!lista) {
            lista = forms::Create<TF_ApuracaoReinf>(*context);
            // The list asks this factory for its detail form, so replacing it is what puts the
            // watched subclass on screen. `quandoAbrir<DetalhesTeste>` below relies on that exact
            // type.
            lista->CriaDetalhe = [](shell::LibraryContext& c,
                                    TF_ApuracaoReinf& l) -> forms::FormPtr<forms::TF_DetailGrid5> {
                return forms::Create<DetalhesTeste>(c, l);
            };
            lista->show();
            lista->activateWindow();
            // A fatal assertion leaves only this function, not the test that called it; `passos`
            // then never runs and the checks after the visit still do.
            ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
        }
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(marco)));
        // Registered before the click below, because the form opens during that click and the
        // steps must already be waiting for it.
        quandoAbrir<DetalhesTeste>([&](DetalhesTeste& d) {
            passos(d);
            // Empties the dialog record before saving, so the steps must make their checks on
            // `script` themselves; nothing they showed can be read after the visit.
            script->clear();
            // Steps that hide the form themselves skip the save, which is how a test looks at the
            // form without writing it. The second check hides a form that the save left open, so
            // that it does not stay up into the next visit.
            if (d.isVisible())
                clica(d.B_Grava);
            if (d.isVisible())
                d.hide();
        });
        lista->B_AlteraClick();
    }
    // The event loop runs once after the switch, so that work triggered by showing the page is
    // done before the next click or check. Nested pages have to be chosen from the outside in.
    void pagina(QTabWidget* abas, QWidget* aba)
    {
        abas->setCurrentWidget(aba);
        QApplication::processEvents();
    }
    std::string banco1(const std::string& s) { return banco(s); }
    static QStringList textos(const testing_support::ScriptedDialogs& s) { return s.texts(); }

    /// Apportions R-4010 (or R-4020) on the DIRF page.
    void apuraRetencao(DetalhesTeste& d, bool r4010)
    {
        // The R-4020 page sits one level deeper, inside PgC_Dirf, and is chosen only when needed;
        // for R-4010 the inner page is taken as it stands when the form opens.
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbDirf);
        if (!r4010)
            pagina(d.PgC_Dirf, d.TbS_R4020);
        // The answer is queued before the click because the question appears while the click is
        // being handled. The clear afterwards lets callers count dialogs from zero.
        script->answer(DialogResult::Yes);
        clica(r4010 ? d.BtnApurarR4010 : d.BtnApurarR4020);
        script->clear();
    }

    // Key of the March 2024 apportionment, used both to find the row in the list and to build the
    // SQL of the tests.
    std::int64_t marco = 0;
    forms::FormPtr<TF_ApuracaoReinf> lista;
};

// Checks one apportionment from three sides: the engine call made, the grouping the grid shows,
// and the shown totals against a sum worked out separately in SQL.
TEST_F(Detalhes, WholePeriodApurarFillsTheServicesTakenGroupedExpandedWithTheItemsTotals)
{
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbServicosTomados);
        script->answer(DialogResult::Yes);
        clica(d.btnApurar);
        EXPECT_EQ(d.chamadas, QStringList{"gerarServicosTomados"});
        EXPECT_EQ(script->shown().at(0).text, QString::fromUtf8("Deseja apurar todas as informações do período?"));
        ui::GridView& g = *d.grdServicosTomados;
        const std::string itens = banco(
            "SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS WHERE ID_REINF_APURACAO = " + std::to_string(marco));
        // With no items the counts and totals below could agree at zero and prove nothing, so the
        // test stops here.
        ASSERT_GT(std::stoi(itens), 0);
        // Two companies: two headings, every group open.
        int grupos = 0;
        for (int r = 0; r < g.ViewRowCount(); ++r)
            if (g.isGroupRow(r)) {
                // A heading that is closed would hide its items; together with the comparison of
                // shown records to the SQL count this proves that every item is reachable in the
                // grid.
                ++grupos;
                EXPECT_TRUE(g.groupExpanded(r));
            }
        EXPECT_EQ(grupos, 2);
        EXPECT_EQ(static_cast<int>(g.shownRecords().size()), std::stoi(itens));
        // The totals the grid shows add up to the items' sums in SQL (missing process sums as 0).
        double total = 0;
        // Group headings are skipped, so only the item rows are added up.
        for (int r = 0; r < g.ViewRowCount(); ++r)
            if (!g.isGroupRow(r))
                total += g.displayedValue(r, "VALOR_TOTAL").toDouble();
        // An item's total is (principal - subcontracted - process amounts of type P) + (additional
        // - process amounts of type A). With 110, 10, 20, 15 and 5 that gives (110 - 10 - 20) +
        // (15 - 5) = 90. Each part is coalesced to 0, since one NULL would turn the item's whole
        // sum into NULL and drop it from the total.
        const std::string esperado = banco(
            "SELECT printf('%.2f', SUM((COALESCE(I.PREV_RETENCAO_PRINCIPAL,0) - "
            "COALESCE(I.PREV_RETENCAO_SUBCONTRATADO,0)"
            " - COALESCE((SELECT SUM(VALOR) FROM KAVRO_MAT.ITEM_ENTRADA_PROCESSO P WHERE P.SEQUENCIAL_ITEM_ENTRADA ="
            " I.SEQUENCIAL_ITEM_ENTRADA AND TIPO = 'P'),0)) + (COALESCE(I.PREV_RETENCAO_ADICIONAL,0) - COALESCE((SELECT"
            " SUM(VALOR) FROM KAVRO_MAT.ITEM_ENTRADA_PROCESSO P WHERE P.SEQUENCIAL_ITEM_ENTRADA ="
            " I.SEQUENCIAL_ITEM_ENTRADA AND TIPO = 'A'),0)))) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS S JOIN"
            " KAVRO_MAT.ITEM_ENTRADA I ON I.SEQUENCIAL_ITEM_ENTRADA = S.SEQUENCIAL_ITEM_ENTRADA WHERE"
            " S.ID_REINF_APURACAO = "
            + std::to_string(marco));
        // Both sides are rounded to two decimals and compared as text, so the residue of adding
        // doubles in a different order does not matter.
        EXPECT_EQ(QString::number(total, 'f', 2).toStdString(), esperado);
        EXPECT_GT(total, 0);
    });
    // Recorded and written by the post.
    EXPECT_EQ(banco("SELECT DATA_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = "
                    + std::to_string(marco)),
              "2026-12-15 12:00:00");
}

// The short road of the family: with no authorized event and no authorized closing, apportioning
// goes straight to the generation and clearing needs no engine call to remove the rows.
TEST_F(Detalhes, R2055ApurarAndExcluirWithoutAnAuthorizedClosing)
{
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
        script->answer(DialogResult::Yes);
        clica(d.btnApurarR2055);
        EXPECT_EQ(script->shown().at(0).text, QString::fromUtf8("Deseja apurar as informações da Produção Rural?"));
        EXPECT_EQ(script->shown().at(0).caption, QString::fromUtf8("Apurar Produção Rural"));
        // A single call: no exclusion runs before the generation when nothing was authorized.
        EXPECT_EQ(d.chamadas, QStringList{"gerarAquisicaoProducaoRural"});
        // The clearing further down would pass on an empty grid, so rows must exist first. The
        // next check ties the grid's row count to the table's.
        ASSERT_GT(d.qry2055.RecordCount(), 0);
        EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2055 WHERE ID_REINF_APURACAO = " + std::to_string(marco)),
                  std::to_string(d.qry2055.RecordCount()));
        EXPECT_GT(d.grd2055->footerValue(*d.grd2055->columnByField("VALOR_FUNRURAL")).toDouble(), 0);
        EXPECT_FALSE(d.qry2055.FieldByName("NOME").AsString().isEmpty());

        // Without this the first shown dialog would still be the apportionment question, and the
        // text check below would read the wrong one.
        script->clear();
        script->answer(DialogResult::Yes);
        clica(d.btnLimparProducaoRural);
        EXPECT_EQ(script->shown().at(0).text, QString::fromUtf8("Deseja excluir as informações da Produção Rural?"));
        EXPECT_TRUE(d.qry2055.IsEmpty());
    });
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2055 R JOIN KAVRO_FIS.REINF_2055_AQUISICAO A ON"
                    " A.ID_REINF_2055 = R.ID_REINF_2055 WHERE R.ID_REINF_APURACAO = "
                    + std::to_string(marco)),
              "0");
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2055 WHERE ID_REINF_APURACAO = " + std::to_string(marco)),
              "0");
}

// Two visits: the first creates a real R-2055 row and saves, then SQL turns the month into one the
// authority has accepted, and the second apportions it again with the second exclusion failing.
TEST_F(Detalhes, R2055ApurarWithAnAuthorizedClosingKeepsTheFirstExclusionWhenTheSecondFails)
{
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
        script->answer(DialogResult::Yes);
        clica(d.btnApurarR2055);
        ASSERT_GT(d.qry2055.RecordCount(), 0);
    });
    const std::string m = std::to_string(marco);
    // Two authorized R-2055 rows and an authorized closing.
    sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A' WHERE TIPO_EVENTO = 'R2055' AND ID_REINF_APURACAO = "
        + m);
    // The R2099 event in state A is the authorized closing; its presence sends the form down the
    // road that excludes before generating.
    sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB) VALUES"
        " (9001, "
        + m + ", 'R2099', 'A')");
    // A second establishment row sharing nothing with the first, authorized too.
    sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB) VALUES"
        " (9002, "
        + m + ", 'R2055', 'A')");
    // This row has its own event and company 2, so it needs an exclusion of its own. With the
    // generated row that makes two exclusions, the least that lets the first succeed and the
    // second fail.
    sql("INSERT INTO KAVRO_FIS.REINF_2055 (ID_REINF_2055, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,"
        " TIPO_INSCRICAO, NUMERO_INSCRICAO) VALUES (9002, "
        + m + ", 9002, 2, 1, '00000000000')");
    const std::string antes = banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2055 WHERE ID_REINF_APURACAO = " + m);
    // One row from the generation and one inserted. Any other count would make "the second call"
    // mean something else.
    ASSERT_EQ(antes, "2");
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
        d.chamadas.clear();
        // Compared letter by letter with the name the form passes to the seam, so the spelling
        // must stay exactly as it is in the expected list below.
        d.falhaEm = "excluiraAquisicaoProducaoRural";
        d.falhaNaVez = 2;
        int n = 0;
        // Runs only for the exclusion that succeeds, as the failing call throws before reaching
        // it. It writes event 9101 (9100 + 1), an R9000 that references the event of the row with
        // the lowest ID_REINF_2055.
        d.exclusao = [&] {
            ++n;
            sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
                " ID_REINF_EVENTO_REFERENCIA) SELECT 9100 + "
                + std::to_string(n) + ", " + m
                + ", 'R9000', 'A', ID_REINF_EVENTO FROM KAVRO_FIS.REINF_2055 WHERE ID_REINF_APURACAO = " + m
                + " ORDER BY ID_REINF_2055 LIMIT 1");
        };
        script->answer(DialogResult::Yes);
        clica(d.btnApurarR2055);
        // W1 under the authorized title, two exclusions, no generation after the failure.
        EXPECT_TRUE(script->shown().at(0).text.startsWith(QString::fromUtf8("ATENÇÃO! Este evento já foi autorizado")));
        // The failing call is in the list because it is recorded before it throws. The absence of
        // a "gerar" entry shows that the failure stopped the road before the generation.
        EXPECT_EQ(d.chamadas, (QStringList{"excluiraAquisicaoProducaoRural", "excluiraAquisicaoProducaoRural"}));
        ASSERT_EQ(script->shown().size(), 2u);
        EXPECT_EQ(script->shown().at(1).text,
                  QString::fromUtf8("Não foi Possível Reabrir o Reinf na Receita.\rSegue abaixo o erro retornado.\r"
                                    "falha simulada"));
        EXPECT_EQ(script->shown().at(1).caption, "Reabrir Reinf");
    });
    // The first exclusion was committed: the rollback of the failing row does not erase it.
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R9000' AND ID_REINF_APURACAO = "
                    + m),
              "1");
    // Both rows are still there: neither the accepted exclusion nor the failed one deleted any
    // R-2055 row, and nothing was generated anew.
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2055 WHERE ID_REINF_APURACAO = " + m), "2");
}

TEST_F(Detalhes, R4010ApurarNeedsTheResponsiblePerson)
{
    // Proves that the check on the responsible person comes before the question: one warning, no
    // "Deseja apurar" and no engine call.
    const std::string m = std::to_string(marco);
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET ID_RESONSAVEL_BLOCO_4000 = NULL WHERE ID_REINF_APURACAO = " + m);
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbDirf);
        // The open record is cleared as well as the table, so the result does not hang on values
        // the form may have read or filled in when it opened.
        d.MainTable->FieldByName("CODIGO_ENTIDADE").Clear();
        d.MainTable->FieldByName("ID_RESONSAVEL_BLOCO_4000").Clear();
        // No answer is queued, because no question is expected; the warning is the only dialog
        // allowed.
        clica(d.BtnApurarR4010);
        EXPECT_TRUE(d.chamadas.isEmpty());
        EXPECT_TRUE(script->texts().filter(QString::fromUtf8("Deseja apurar")).isEmpty());
        ASSERT_EQ(script->shown().size(), 1u);
        EXPECT_EQ(script->shown().at(0).type, ui::MsgDlgType::Warning);
    });
}

// The engine call runs for real here, so the grid's rows come from the generation and must match
// the table in number.
TEST_F(Detalhes, R4010ApurarFillsTheGridFromThePackage)
{
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbDirf);
        script->answer(DialogResult::Yes);
        clica(d.BtnApurarR4010);
        EXPECT_EQ(d.chamadas, QStringList{"GerarPagamentosCreditosPessoaFisica"});
        ASSERT_GT(d.Qr_R4010.RecordCount(), 0);
        EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4010 WHERE ID_REINF_APURACAO = " + std::to_string(marco)),
                  std::to_string(d.Qr_R4010.RecordCount()));
    });
}

// Each pairing of apportionment state and row state is run for both families, 2 x 8 = 16 visits,
// and in each one the enabled state of three buttons is read.
TEST_F(Detalhes, R2050AndR2060ButtonRulesFollowTheStateAndTheRowsEvent)
{
    struct Caso {
        const char* situacao;
        const char* rfb; // "" empty grid
        bool retificar, alterar;
    };
    // The table holds two rules. Rectifying needs an open month and an authorized row (AB with A).
    // Altering and removing need an open month and a row that is absent or unsent (AB with "" or
    // NE). P blocks all three, and so does FE whatever the row.
    const Caso casos[] = {{"AB", "", false, true},   {"AB", "NE", false, true}, {"AB", "P", false, false},
                          {"AB", "A", true, false},  {"FE", "", false, false},  {"FE", "NE", false, false},
                          {"FE", "P", false, false}, {"FE", "A", false, false}};
    const std::string m = std::to_string(marco);
    for (const bool r2050 : {true, false}) {
        const std::string tabela = r2050 ? "KAVRO_FIS.REINF_2050" : "KAVRO_FIS.REINF_2060";
        for (const Caso& c : casos) {
            SCOPED_TRACE(tabela + " " + c.situacao + "/" + c.rfb);
            // Key 9500 is used again by every case, so the previous case's row and event have to
            // go before the new ones are inserted; the row goes first because it names the event.
            sql("DELETE FROM " + tabela + " WHERE ID_REINF_APURACAO = " + m);
            sql("DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = 9500");
            if (*c.rfb) {
                sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB)"
                    " VALUES (9500, "
                    + m + ", '" + (r2050 ? "R2050" : "R2060") + "', '" + c.rfb + "')");
                // For NE the row gets no event at all, so this case shows that a row without an
                // event counts as unsent. For P and A the row points to event 9500, whose state
                // decides.
                const std::string evento = std::string(c.rfb) == "NE" ? "NULL" : "9500";
                sql(r2050 ? "INSERT INTO KAVRO_FIS.REINF_2050 (ID_REINF_2050, ID_REINF_APURACAO, ID_REINF_EVENTO,"
                            " CODIGO_EMPRESA, TIPO_INSCRICAO, VALOR_CONTRIBUICAO, VALOR_CONTRIBUICAO_GILRAT,"
                            " VALOR_CONTRIBUICAO_SENAR) VALUES (9500, "
                            + m + ", " + evento + ", 1, 1, 1, 1, 1)"
                          : "INSERT INTO KAVRO_FIS.REINF_2060 (ID_REINF_2060, ID_REINF_APURACAO, ID_REINF_EVENTO,"
                            " CODIGO_EMPRESA, TIPO_INSCRICAO) VALUES (9500, "
                            + m + ", " + evento + ", 1, 1)");
            }
            sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = '" + std::string(c.situacao)
                + "' WHERE ID_REINF_APURACAO = " + m);
            // Forces a new list, and with it a new detail form, that reads the SITUACAO just
            // written.
            lista.reset();
            naTela([&](DetalhesTeste& d) {
                pagina(d.pgctrlApuracao, d.tbApuracao);
                pagina(d.pgctrlEventos, r2050 ? d.tbProducaoRural : d.tbCPRB);
                // Only the rectify button follows `retificar`; alter and remove share one flag
                // because they are allowed in the same states.
                EXPECT_EQ((r2050 ? d.btnExcluir2050Receita : d.btnExcluir2060Receita)->isEnabled(), c.retificar);
                EXPECT_EQ((r2050 ? d.btnAlterar2050 : d.btnAlterar2060)->isEnabled(), c.alterar);
                EXPECT_EQ((r2050 ? d.btnRemover2050 : d.btnRemover2060)->isEnabled(), c.alterar);
                // Hiding the form makes `naTela` skip the save: this test only reads button
                // states, and half of the cases have the month in state FE.
                if (d.isVisible())
                    d.hide();
            });
        }
    }
}

/// The entry dialog's stand-in: the issue of the R-2050 and R-2060 dialogs plugs in the real one.
class DialogoEstabelecimento : public forms::TF_DetailGrid5 {
public:
    DialogoEstabelecimento(shell::LibraryContext& context, QWidget* parent) : TF_DetailGrid5(context, parent)
    {
        setObjectName("DialogoEstabelecimento");
        resize(300, 120);
    }
};

// Covers the empty grid from both buttons: altering must open the dialog on a row being inserted,
// and removing must do nothing.
TEST_F(Detalhes, AlterarOnAnEmptyR2050GridOpensTheDialogOnANewRowAndRemoverAsksNothing)
{
    const std::string m = std::to_string(marco);
    sql("DELETE FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = " + m);
    naTela([&](DetalhesTeste& d) {
        int criados = 0;
        bool permissao = false;
        double empresa = 0;
        // Takes the place of the dialog factory and keeps the arguments it was called with. The
        // pointer is released from its own FormPtr and wrapped again as the base type, so it has
        // one owner throughout.
        d.CriaDialogoR2050 = [&](TF_ApuracaoReinfDetalhes& f, bool permite, double codigo) {
            ++criados;
            permissao = permite;
            empresa = codigo;
            return forms::FormPtr<forms::TF_DetailGrid5>(forms::Create<DialogoEstabelecimento>(*context, &f).release());
        };
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbProducaoRural);
        ASSERT_TRUE(d.qry2050.IsEmpty());
        ASSERT_TRUE(d.btnAlterar2050->isEnabled());
        db::DataSetState estado = db::DataSetState::Inactive;
        core::Variant tipo;
        // The data set's state and default are copied while the dialog is open. After it closes
        // the query is opened again, so checking then would no longer show the insert.
        quandoAbrir<DialogoEstabelecimento>([&](DialogoEstabelecimento& dialogo) {
            estado = d.qry2050.State();
            tipo = d.qry2050.FieldByName("TIPO_INSCRICAO").Value();
            dialogo.hide();
        });
        clica(d.btnAlterar2050);
        // One dialog was created, with permission to edit since the month is open and the grid is
        // empty, and with company 1, the company of the demo month.
        EXPECT_EQ(criados, 1);
        EXPECT_TRUE(permissao);
        EXPECT_EQ(empresa, 1);
        EXPECT_EQ(estado, db::DataSetState::Insert);
        EXPECT_EQ(tipo.toString(), "1");
        // Reopened after the dialog, still empty; "Remover" on it creates nothing and asks nothing.
        EXPECT_TRUE(d.qry2050.IsEmpty());
        script->clear();
        clica(d.btnRemover2050);
        // The counter still at 1 shows that no second dialog was created, and the empty record
        // shows that no question was asked.
        EXPECT_EQ(criados, 1);
        EXPECT_TRUE(script->shown().empty());
    });
}

// Follows linked entities from adding to removal, and shows which event rows survive: an
// authorized one stays, a shared unsent one stays while another row names it, and an unsent one
// goes with its last row.
TEST_F(Detalhes, R1050AddChecksDefaultsAndDeletesAuthorizedAndSharedRows)
{
    const std::string m = std::to_string(marco);
    // The demo's linked fund is authorized; two more rows share one unsent event row.
    sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB) VALUES"
        " (9600, "
        + m + ", 'R1050', 'A'), (9700, " + m + ", 'R1050', 'NE')");
    // Links the month's existing linked entities to event 9600. The count of 3 checked in the form
    // confirms that there was one, next to the two inserted below.
    sql("UPDATE KAVRO_FIS.REINF_1050 SET ID_REINF_EVENTO = 9600 WHERE ID_REINF_APURACAO = " + m);
    // Both rows name event 9700, which is what makes the event shared when 9701 is removed.
    sql("INSERT INTO KAVRO_FIS.REINF_1050 (ID_REINF_1050, ID_REINF_APURACAO, ID_REINF_EVENTO, DATA_INICIO_VIGENCIA,"
        " CLASSIFICACAO, OPERACAO, CNPJ) VALUES (9701, "
        + m
        + ", 9700, '2024-03-01 00:00:00', 2, 1, '11222333000181'),"
          " (9702, "
        + m + ", 9700, '2024-03-01 00:00:00', 3, 1, '11444777000161')");
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbParametros);
        ASSERT_EQ(d.qry1050.RecordCount(), 3);
        EXPECT_TRUE(d.btnAdicionar1050->isEnabled());
        // The grid is read-only until the add button puts the query in insert, and it goes back to
        // read-only after a successful post.
        EXPECT_FALSE(d.grdEntidade1050->Editing());
        clica(d.btnAdicionar1050);
        EXPECT_EQ(d.qry1050.State(), db::DataSetState::Insert);
        EXPECT_TRUE(d.grdEntidade1050->Editing());
        EXPECT_EQ(d.qry1050.FieldByName("CLASSIFICACAO").AsInteger(), 1);
        EXPECT_EQ(d.qry1050.FieldByName("OPERACAO").AsInteger(), 1);
        // The post is refused with a message and core::Abort, and the data set stays in insert.
        // That is why the fields can be filled in below and posted again without adding a new row.
        EXPECT_THROW(d.qry1050.Post(), core::Abort);
        EXPECT_EQ(script->texts(), QStringList{"Não foi informado o CNPJ"});
        EXPECT_EQ(script->shown().at(0).caption, "Entidades Ligadas");
        d.qry1050.FieldByName("CNPJ").setValue(QString("11555666000107"));
        d.qry1050.FieldByName("DATA_INICIO_VIGENCIA").setValue(core::EncodeDate(2024, 3, 1));
        // Clears a default on purpose: the SQL check below reads "1|1", which shows that the post
        // fills OPERACAO with 1 again when it is empty.
        d.qry1050.FieldByName("OPERACAO").Clear();
        d.qry1050.Post();
        EXPECT_FALSE(d.grdEntidade1050->Editing());
        EXPECT_EQ(
            banco("SELECT CLASSIFICACAO || '|' || OPERACAO FROM KAVRO_FIS.REINF_1050 WHERE CNPJ = '11555666000107'"),
            "1|1");

        // The authorized row: its exclusion goes first, then the row; its event row stays.
        script->clear();
        ASSERT_TRUE(d.qry1050.Locate("ID_REINF_EVENTO", core::Variant(std::int64_t(9600))));
        // Leaves the R9000 that answers event 9600, so the form finds the exclusion accepted and
        // may delete the row.
        d.exclusao = [&] {
            sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
                " ID_REINF_EVENTO_REFERENCIA) VALUES (9601, "
                + m + ", 'R9000', 'A', 9600)");
        };
        script->answer(DialogResult::Yes);
        clica(d.btnRemover1050);
        EXPECT_EQ(script->shown().at(0).text, QString::fromUtf8("Deseja excuir Registro Gerado?"));
        EXPECT_EQ(script->shown().at(0).caption, "Excluir R1050");
        // The list holds one entry so far. Row 9701, removed next, is unsent and goes without an
        // exclusion at the authority.
        EXPECT_EQ(d.chamadas, QStringList{"ExcluirEntidadeLigada"});
        // A shared unsent event row stays while another row names it.
        ASSERT_TRUE(d.qry1050.Locate("ID_REINF_1050", core::Variant(std::int64_t(9701))));
        script->answer(DialogResult::Yes);
        clica(d.btnRemover1050);
    });
    // Row 9600's entity is gone while both event rows remain: 9600 because it was authorized, 9700
    // because entity 9702 still names it.
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_1050 WHERE ID_REINF_EVENTO = 9600"), "0");
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO IN (9600, 9700)"), "2");
    EXPECT_EQ(banco("SELECT GROUP_CONCAT(ID_REINF_1050) FROM KAVRO_FIS.REINF_1050 WHERE ID_REINF_EVENTO = 9700"),
              "9702");
    // The last row naming it takes the unsent event row with it.
    sql("DELETE FROM KAVRO_FIS.REINF_1050 WHERE ID_REINF_1050 = 9702");
    // Event 9700 is now named by this row alone, so removing it must take the event along.
    sql("INSERT INTO KAVRO_FIS.REINF_1050 (ID_REINF_1050, ID_REINF_APURACAO, ID_REINF_EVENTO, CLASSIFICACAO, CNPJ,"
        " DATA_INICIO_VIGENCIA) VALUES (9703, "
        + m + ", 9700, 1, '11444777000161', '2024-03-01 00:00:00')");
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbParametros);
        ASSERT_TRUE(d.qry1050.Locate("ID_REINF_1050", core::Variant(std::int64_t(9703))));
        script->answer(DialogResult::Yes);
        clica(d.btnRemover1050);
        // A new form starts with an empty call list, so this shows that removing an unsent row
        // makes no engine call.
        EXPECT_TRUE(d.chamadas.isEmpty());
    });
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = 9700"), "0");
}

// Both exports are written in one visit and read back as files, so captions, values and cell types
// are checked as a spreadsheet user would get them.
TEST_F(Detalhes, R2055AndR4010ExportsReadBackWithCaptionsRowsAndNumbers)
{
    const QString r2055 = QDir(hostDir.path()).filePath("r2055.xlsx");
    const QString r4010 = QDir(hostDir.path()).filePath("r4010.xlsx");
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
        script->answer(DialogResult::Yes);
        clica(d.btnApurarR2055);
        // The file name is queued before the export click, because the dialog that asks for it
        // opens during the click.
        script->answerFile(r2055);
        clica(d.btnExportaExcel);
        pagina(d.pgctrlEventos, d.tbDirf);
        script->answer(DialogResult::Yes);
        clica(d.BtnApurarR4010);
        script->answerFile(r4010);
        clica(d.SpeedButton10);
    });
    const grid_test::ReadSheet a = grid_test::readBack(r2055, "xlsx");
    ASSERT_TRUE(a.error.isEmpty()) << a.error.toStdString();
    QStringList titulos;
    // The captions are taken from the row at index 1 and the first data from row 2. A caption's
    // place in this list is also its column number for the value check below.
    for (const auto& c : a.rows.at(1))
        titulos << c.text;
    EXPECT_TRUE(titulos.contains("Funrural")) << titulos.join('|').toStdString();
    const int funrural = static_cast<int>(titulos.indexOf("Funrural"));
    // Kind 'n' means that the amount was written as a number and not as formatted text, so a
    // spreadsheet can add it up.
    EXPECT_EQ(a.at(2, funrural).kind, 'n');
    // The cell is one R-2055 row, while the SQL adds up contribution, GILRAT and SENAR over the
    // whole acquisition table. The two agree because the demo month generates a single R-2055 row;
    // more demo rows would need a filter here.
    EXPECT_EQ(QString::number(a.at(2, funrural).number, 'f', 2).toStdString(),
              banco("SELECT printf('%.2f', SUM(COALESCE(VALOR_CONTRIBUICAO,0) + COALESCE(VALOR_CONTRIBUICAO_GILRAT,0) +"
                    " COALESCE(VALOR_CONTRIBUICAO_SENAR,0))) FROM KAVRO_FIS.REINF_2055_AQUISICAO"));
    const grid_test::ReadSheet b = grid_test::readBack(r4010, "xlsx");
    ASSERT_TRUE(b.error.isEmpty()) << b.error.toStdString();
    // The captions are looked for among all cells, so the check does not depend on which row of
    // this export holds them.
    QStringList t4010;
    for (const auto& r : b.rows)
        for (const auto& c : r)
            t4010 << c.text;
    EXPECT_TRUE(t4010.contains("Valor IR")) << t4010.join('|').toStdString();
    EXPECT_TRUE(t4010.contains(QString::fromUtf8("Rendimento Tributável")));
}

// Types a nature code into a real grid cell and checks both outcomes: a refused code gives a
// warning and leaves code and tax empty, an accepted one is stored and fills the taxes from the
// invoice.
TEST_F(Detalhes, NatureCodesTypedIntoRetentionRowsGiveTheMessagesAndTheStoredTaxes)
{
    // One typed code, with the state its nature needs beforehand and the warning expected, if
    // there is one.
    struct Caso {
        bool r4010;
        const char* codigo;
        const char* declarante12052; // nullptr: as it is
        bool desvincula; // the nature loses its link to IRRF
        const char* mensagem; // nullptr: accepted
    };
    // Read in pairs: 10002 is accepted for R-4010 and refused for R-4020, and 15001 the other way
    // round. Code 12052 without its link is accepted for R-4010 when its declarant is PJ, but for
    // R-4020 it is refused with PF and accepted with NULL. Losing the link is enough to refuse
    // 20002.
    const Caso casos[] = {
        {true, "10002", nullptr, false, nullptr},
        {true, "15001", nullptr, false, "Natureza não permitida para o Imposto IRRF!"},
        {true, "20002", nullptr, true, "Natureza não permitida para o Imposto IRRF!"},
        {true, "12052", "PJ", true, nullptr},
        {true, "99999", nullptr, false, "Código Natureza Rendimento 99999 inválido ou não cadastrado."},
        {false, "15001", nullptr, false, nullptr},
        {false, "10002", nullptr, false, "Natureza não permitida para o Imposto IRRF!"},
        {false, "12052", "PF", true, "Natureza não permitida para o Imposto IRRF!"},
        {false, "12052", nullptr, true, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.r4010 ? "R-4010 " : "R-4020 ") + c.codigo
                     + (c.declarante12052 ? c.declarante12052 : ""));
        // Set in every case, also back to NULL, because the cases share one database and the PJ of
        // an earlier case would otherwise carry over.
        sql("UPDATE KAVRO_FIS.NATUREZA_RENDIMENTOS SET DECLARANTE = "
            + (c.declarante12052 ? "'" + std::string(c.declarante12052) + "'" : std::string("NULL"))
            + " WHERE CODIGO_NATUREZA_RENDIMENTO = 12052");
        // Restores the links an earlier case may have deleted, ignoring those still present. It
        // has to come before the delete below, which takes away the link of this case's nature
        // only.
        sql("INSERT OR IGNORE INTO KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS VALUES (12052, 1), (20002, 1)");
        if (c.desvincula)
            sql(std::string("DELETE FROM KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS WHERE CODIGO_TIPO_IMPOSTO = 1 AND"
                            " CODIGO_NATUREZA_RENDIMENTO = ")
                + c.codigo);
        lista.reset();
        naTela([&](DetalhesTeste& d) {
            apuraRetencao(d, c.r4010);
            db::Query& q = c.r4010 ? d.Qr_R4010 : d.Qr_R4020;
            ui::GridView& g = c.r4010 ? *d.Grid_R4010 : *d.Grid_R4020;
            ASSERT_GT(q.RecordCount(), 0);
            // Type 1 is the IRRF row; the stored taxes are compared below with the invoice's
            // withholding of the same type.
            ASSERT_TRUE(q.Locate("CODIGO_TIPO_IMPOSTO", core::Variant(std::int64_t(1))));
            const QString chave = c.r4010 ? "ID_REINF_4010" : "ID_REINF_4020";
            const std::string id = q.FieldByName(chave).AsString().toStdString();
            const std::string nota = q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsString().toStdString();
            // The grid may show its rows in another order than the query, so the grid's row number
            // is found through the key it displays. The loop ends because the located row is among
            // those shown.
            int linha = 0;
            while (g.displayedValue(linha, chave).toString() != QString::fromStdString(id))
                ++linha;
            digitaCelula(g, linha, "CODIGO_NATUREZA_RENDIMENTO", QString::fromUtf8(c.codigo));
            const std::string tabela = c.r4010 ? "KAVRO_FIS.REINF_4010" : "KAVRO_FIS.REINF_4020";
            const std::string ir = c.r4010 ? "RENDIMENTO_TRIBUTAVEL || '|' || VALOR_IR" : "BASE_IR || '|' || VALOR_IR";
            const std::string where = " FROM " + tabela + " WHERE " + chave.toStdString() + " = " + id;
            if (c.mensagem) {
                ASSERT_EQ(script->shown().size(), 1u);
                EXPECT_EQ(script->shown().at(0).text, QString::fromUtf8(c.mensagem));
                EXPECT_EQ(script->shown().at(0).type, ui::MsgDlgType::Warning);
                // The refused code is not kept in the row and the tax is 0, so a warning never
                // leaves a half-applied nature behind.
                EXPECT_TRUE(q.FieldByName("CODIGO_NATUREZA_RENDIMENTO").IsNull());
                EXPECT_DOUBLE_EQ(q.FieldByName("VALOR_IR").AsFloat(), 0);
                // The focus has moved on to the next field in spite of the refusal, so the user is
                // not held in the cell.
                EXPECT_EQ(g.FocusedColumn()->FieldName(), "DESCRICAO");
                // Not validated again until the text changes: leaving once more asks nothing and
                // stores nothing.
                script->clear();
                g.commitValue(linha, *g.columnByField("CODIGO_NATUREZA_RENDIMENTO"), QString::fromUtf8(c.codigo),
                              QString::fromUtf8(c.codigo));
                EXPECT_TRUE(script->shown().empty());
                EXPECT_TRUE(q.FieldByName("CODIGO_NATUREZA_RENDIMENTO").IsNull());
            } else {
                EXPECT_TRUE(script->shown().empty()) << script->texts().join('|').toStdString();
                // The test has not posted anything at this point, so reading the code from the
                // table shows that accepting it in the grid is enough to store it.
                EXPECT_EQ(banco("SELECT CODIGO_NATUREZA_RENDIMENTO" + where), c.codigo);
                // The taxes the invoice withheld for IRRF; R-4020 takes only the nature's linked
                // tax types, so an unlinked 12052 fills nothing there.
                const std::string retido = banco("SELECT BASE_CALCULO || '|' || IMPOSTO_CREDITADO FROM"
                                                 " KAVRO_MAT.TRIBUTACAO_ENTRADA WHERE CODIGO_TIPO_IMPOSTO = 1 AND"
                                                 " SEQUENCIAL_NOTA_ENTRADA = "
                                                 + nota);
                // Code 12052 without its link is expected as "0|0" for R-4020 and as the invoice's
                // base and tax for R-4010, which does not go by the link when filling them.
                EXPECT_EQ(banco("SELECT " + ir + where), !c.r4010 && c.desvincula ? std::string("0|0") : retido);
                // An empty code clears the row's taxes.
                digitaCelula(g, linha, "CODIGO_NATUREZA_RENDIMENTO", QString());
                // Emptying the cell leaves the row in edit, so it is posted here before reading.
                // The NULL code is read as '-', as a NULL would make the whole concatenated text
                // NULL.
                q.Post();
                EXPECT_EQ(banco("SELECT COALESCE(CODIGO_NATUREZA_RENDIMENTO, '-') || '|' || VALOR_IR" + where), "-|0");
            }
        });
    }
}

// Tests the limit from both sides: 31 March is stored, 1 April is refused, and a date in an
// earlier year is accepted, so only the end of the month bounds it.
TEST_F(Detalhes, AccountingDateOnTheMonthsLastDayIsStoredTheNextDayRefused)
{
    naTela([&](DetalhesTeste& d) {
        apuraRetencao(d, true);
        db::Query& q = d.Qr_R4010;
        ASSERT_FALSE(q.IsEmpty());
        const std::string id = q.FieldByName("ID_REINF_4010").AsString().toStdString();
        q.Edit();
        q.FieldByName("DATA_ENCERRAMENTO").setValue(core::EncodeDate(2024, 4, 1));
        // The refused post leaves the row in edit, so the next date is set without another Edit.
        // After the successful post the edit is over, which is why the third date starts with its
        // own.
        EXPECT_THROW(q.Post(), core::Abort);
        EXPECT_EQ(script->texts(),
                  QStringList{QString::fromUtf8("Atenção! O Campo Data Escrituração Contábil deverá "
                                                "ser uma data igual ou anterior ao Período da Apuração!")});
        q.FieldByName("DATA_ENCERRAMENTO").setValue(core::EncodeDate(2024, 3, 31));
        q.Post();
        EXPECT_EQ(banco("SELECT DATA_ENCERRAMENTO FROM KAVRO_FIS.REINF_4010 WHERE ID_REINF_4010 = " + id),
                  "2024-03-31 00:00:00");
        q.Edit();
        q.FieldByName("DATA_ENCERRAMENTO").setValue(core::EncodeDate(2023, 12, 1));
        q.Post();
    });
}

// The first visit checks the marks, the second removes marked rows of which one event is
// authorized and the other unsent.
TEST_F(Detalhes, MarkingFlipsOnlyTheShownRowsAndExcluiItemRemovesTheMarkedOnes)
{
    const std::string m = std::to_string(marco);
    naTela([&](DetalhesTeste& d) {
        apuraRetencao(d, true);
        db::Query& q = d.Qr_R4010;
        // The expected counts of 1 and 2 marks, and the split of the event list into two keys,
        // rest on exactly two rows.
        ASSERT_EQ(q.RecordCount(), 2);
        // The user filters by name: "Inverter Seleção" flips only the row shown.
        d.Grid_R4010->columnByField("RAZAO_SOCIAL")->setFilterText("Roberto");
        QApplication::processEvents();
        ASSERT_EQ(d.Grid_R4010->shownRecords().size(), 1u);
        clica(d.btnInverterSelecaoR4010);
        int marcados = 0;
        // Walks the query and not the grid: the filter belongs to the grid, so the hidden row is
        // visited too, and a total of 1 proves that it was not flipped.
        for (q.First(); !q.Eof(); q.Next())
            marcados += q.FieldByName("MARCADO").AsInteger();
        EXPECT_EQ(marcados, 1);
        ASSERT_TRUE(q.Locate("MARCADO", core::Variant(1)));
        EXPECT_TRUE(q.FieldByName("RAZAO_SOCIAL").AsString().startsWith("Roberto"));
        d.Grid_R4010->columnByField("RAZAO_SOCIAL")->setFilterText(QString());
        // The filter is removed first, so "select all" has both rows in view and the total goes to
        // 2.
        clica(d.btnSelecionaTodosR4010);
        marcados = 0;
        for (q.First(); !q.Eof(); q.Next())
            marcados += q.FieldByName("MARCADO").AsInteger();
        EXPECT_EQ(marcados, 2);
    });
    // One row's event authorized, the other's unsent.
    const std::string eventos =
        banco("SELECT GROUP_CONCAT(ID_REINF_EVENTO) FROM (SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_4010 WHERE"
              " ID_REINF_APURACAO = "
              + m + " ORDER BY ID_REINF_4010)");
    // A list such as "12,13" is split at the comma into the authorized key 12 and the unsent key
    // 13. Without a comma there would be no second event to compare.
    ASSERT_NE(eventos.find(','), std::string::npos) << eventos;
    const std::string autorizado = eventos.substr(0, eventos.find(','));
    const std::string naoEnviado = eventos.substr(eventos.find(',') + 1);
    ASSERT_NE(autorizado, naoEnviado);
    sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A' WHERE ID_REINF_EVENTO = " + autorizado);
    naTela([&](DetalhesTeste& d) {
        pagina(d.pgctrlApuracao, d.tbApuracao);
        pagina(d.pgctrlEventos, d.tbDirf);
        ASSERT_EQ(d.Qr_R4010.RecordCount(), 2);
        // The R9000 references the authorized event only; the unsent one needs no answer from the
        // authority.
        d.exclusao = [&] {
            sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
                " ID_REINF_EVENTO_REFERENCIA) VALUES (9901, "
                + m + ", 'R9000', 'A', " + autorizado + ")");
        };
        clica(d.btnSelecionaTodosR4010);
        script->answer(DialogResult::Yes);
        clica(d.btnItemExcluirR4010);
        EXPECT_EQ(script->shown().at(0).text, QString::fromUtf8("Deseja excuir Registro Gerado?"));
        EXPECT_EQ(script->shown().at(0).caption, "Excluir R4010");
        // Two rows are marked, yet one exclusion is called: only the authorized event goes to the
        // engine. One question also covers all the marked rows.
        EXPECT_EQ(d.chamadas, QStringList{"ExcluirPagamentosCreditosPessoaFisica"});
        EXPECT_TRUE(d.Qr_R4010.IsEmpty());
    });
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4010 WHERE ID_REINF_APURACAO = " + m), "0");
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = " + autorizado), "1");
    // The unsent event is deleted together with its row, while the authorized one is kept, along
    // with the R9000 that references it.
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = " + naoEnviado), "0");
}

// Runs the family actions through a table of states, answers and failures, comparing in each case
// the engine calls in order, the number of dialogs and whether rows remain.
TEST_F(Detalhes, FamilyActionsTable)
{
    enum class Acao { ApurarR2055, ExcluirR2055, ExcluirR4020, RetificarR2060, RetificarR2050 };
    struct Caso {
        const char* nome;
        Acao acao;
        const char* rfb; // the family rows' state
        bool fechamentoAutorizado;
        const char* situacao;
        DialogResult resposta;
        const char* falha; // the engine call that fails, or ""
        QStringList chamadas;
        int mensagens; // dialogs shown
        // Works as a flag: 1 stands for any number of rows left and 0 for none, as the comparison
        // at the end of the loop reduces the count to that.
        int linhas; // family rows left
    };
    // The number of dialogs tells the roads apart: 0 when the action stops before asking, 1 for
    // the question alone, 2 when a failure message follows. In "FE after Yes" the question is
    // asked and nothing runs. In "clear with closing" the rows stay, since no exclusion hook is
    // set and so none is seen as accepted.
    const Caso casos[] = {
        {"refused", Acao::ApurarR2055, "NE", false, "AB", DialogResult::No, "", {}, 1, 1},
        {"FE after Yes", Acao::ApurarR2055, "NE", false, "FE", DialogResult::Yes, "", {}, 1, 1},
        {"generation fails",
         Acao::ApurarR2055,
         "NE",
         false,
         "AB",
         DialogResult::Yes,
         "gerarAquisicaoProducaoRural",
         {"gerarAquisicaoProducaoRural"},
         2,
         1},
        {"authorized closing",
         Acao::ApurarR2055,
         "A",
         true,
         "AB",
         DialogResult::Yes,
         "",
         {"excluiraAquisicaoProducaoRural", "excluirPendentes", "gerarAquisicaoProducaoRural"},
         1,
         1},
        {"clear with closing",
         Acao::ExcluirR2055,
         "A",
         true,
         "AB",
         DialogResult::Yes,
         "",
         // The rows' exclusions prepared, then every pending one sent once.
         {"excluiraAquisicaoProducaoRural", "excluirPendentes"},
         1,
         1},
        {"clear R-4020", Acao::ExcluirR4020, "NE", false, "AB", DialogResult::Yes, "", {}, 1, 0},
        {"R-2060 not authorized", Acao::RetificarR2060, "NE", false, "AB", DialogResult::Yes, "", {}, 0, 1},
        {"R-2060 authorized", Acao::RetificarR2060, "A", false, "AB", DialogResult::Yes, "", {"excluirCPRB"}, 1, 1},
        {"R-2050 fails",
         Acao::RetificarR2050,
         "A",
         false,
         "AB",
         DialogResult::Yes,
         "excluirComercializacaoProducao",
         {"excluirComercializacaoProducao"},
         2,
         1},
    };
    const std::string m = std::to_string(marco);
    // The month's R-2055 and R-4020 rows from the package, with their event rows.
    naTela([&](DetalhesTeste& d) {
        // Called on the engine directly and not through the form's buttons, so these calls are
        // neither recorded nor made to fail. They give each of the four families the rows its
        // cases need.
        d.FReinf->gerarAquisicaoProducaoRural();
        d.FReinf->GerarPagamentosCreditosPessoaJuridica();
        d.FReinf->gerarComercializacaoProducao();
        d.FReinf->gerarCPRB();
    });
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes closings and exclusions left by earlier cases. It also frees key 9901, which
        // every case with an authorized closing inserts again.
        sql("DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO IN ('R2099', 'R9000')");
        const char* tabela = c.acao == Acao::ExcluirR4020 ? "REINF_4020"
            : c.acao == Acao::RetificarR2060              ? "REINF_2060"
            : c.acao == Acao::RetificarR2050              ? "REINF_2050"
                                                          : "REINF_2055";
        const std::string linhas =
            "SELECT COUNT(*) FROM KAVRO_FIS." + std::string(tabela) + " WHERE ID_REINF_APURACAO = " + m;
        // Each case needs rows of its family at the start; otherwise "rows left" could not be told
        // from "never there".
        ASSERT_GT(std::stoi(banco(linhas)), 0);
        // Puts the events of all the family's rows into the state under test, undoing whatever the
        // previous case left.
        sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = '" + std::string(c.rfb)
            + "' WHERE ID_REINF_EVENTO IN (SELECT ID_REINF_EVENTO FROM KAVRO_FIS." + tabela + ")");
        if (c.fechamentoAutorizado)
            sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB)"
                " VALUES (9901, "
                + m + ", 'R2099', 'A')");
        sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = '" + std::string(c.situacao)
            + "' WHERE ID_REINF_APURACAO = " + m);
        // The next visit needs a new list to see the SITUACAO written above.
        lista.reset();
        naTela([&](DetalhesTeste& d) {
            pagina(d.pgctrlApuracao, d.tbApuracao);
            d.falhaEm = c.falha;
            // One answer per case, since at most one question is asked. The second dialog, where
            // there is one, is the failure message, and the case with 0 dialogs never uses the
            // answer.
            script->answer(c.resposta);
            // The handlers are called directly, which also reaches those whose button would be
            // disabled. That is how the case of the R-2060 row not authorized shows that the
            // handler checks the state itself.
            switch (c.acao) {
            case Acao::ApurarR2055:
                pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
                d.btnApurarR2055Click();
                break;
            case Acao::ExcluirR2055:
                pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
                d.btnLimparProducaoRuralClick();
                break;
            case Acao::ExcluirR4020:
                pagina(d.pgctrlEventos, d.tbDirf);
                pagina(d.PgC_Dirf, d.TbS_R4020);
                d.BtnExcluirR4020Click();
                break;
            case Acao::RetificarR2060:
                pagina(d.pgctrlEventos, d.tbCPRB);
                d.btnExcluir2060ReceitaClick();
                break;
            case Acao::RetificarR2050:
                pagina(d.pgctrlEventos, d.tbProducaoRural);
                d.btnExcluir2050ReceitaClick();
                break;
            }
            EXPECT_EQ(d.chamadas, c.chamadas);
            EXPECT_EQ(static_cast<int>(script->shown().size()), c.mensagens) << script->texts().join('|').toStdString();
            // The engine's own error text must close the second message, so the user sees the
            // cause and not only that the action failed.
            if (c.mensagens == 2) {
                EXPECT_TRUE(script->shown().at(1).text.endsWith("falha simulada"));
            }
        });
        EXPECT_EQ(std::stoi(banco(linhas)) > 0 ? 1 : 0, c.linhas);
        // Only the R-4020 case empties its table. The rows are generated again in a new visit, so
        // the table can be reordered or extended without a case finding its family empty.
        if (c.linhas == 0) {
            // Cleared rows come back for the next cases.
            lista.reset();
            naTela([&](DetalhesTeste& d) { d.FReinf->GerarPagamentosCreditosPessoaJuridica(); });
        }
    }
}

} // namespace
