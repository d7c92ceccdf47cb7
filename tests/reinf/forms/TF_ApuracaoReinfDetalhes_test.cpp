// The apportionment detail form offscreen, opened from the real list on the demo month with real
// clicks and keys: the new apportionment and its competence, the state rules after every page,
// the dashboard over event-store fixtures, the close and the editor exit check before an action.
#include <QDir>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include "forms/BrowseForms.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/GridView.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ReinfRetorno.h"
#include "support/OffscreenScreen.h"

namespace {

// The designed sizes need a screen that holds them (smaller screens shrink the windows).
const bool telaGrande = testing_support::offscreenScreen(1920, 1080, false);

using reinf::EnumTipoEvento;
using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;
using T = EnumTipoEvento;

/// The real form, with the later actions it calls recorded: consultations, the protocol report,
/// and a responsible person's check that refuses the code "999".
class DetalheTeste : public TF_ApuracaoReinfDetalhes {
public:
    // Forwards to the real form, then hooks a counter to BtnApurarR4010. Each opening builds a new
    // object, so the lists and counters below start empty and a test can expect exact totals such
    // as 1.
    DetalheTeste(shell::LibraryContext& context, TF_ApuracaoReinf& lista) : TF_ApuracaoReinfDetalhes(context, lista)
    {
        // Connected through the form's own ligaAcao rather than a plain signal, so the counter
        // moves only when the form lets the action run. AnActionWaitsForTheFocusedEditorsExitCheck
        // depends on this.
        ligaAcao(BtnApurarR4010, [this] { ++apuracoesR4010; });
    }
    void consultarRegistros(EnumTipoEvento pTipoEvento) override { consultas.push_back(pTipoEvento); }
    // Records the event of the query's current row, not that of the panel clicked. A test can
    // thereby tell that the dashboard link moved qrySituacaoEvento to the right closing before
    // asking for the consultation.
    void btnConsultarClick() override { fechamentosConsultados << qrySituacaoEvento.FieldByName("evento").AsString(); }
    void btnProtocoloClick() override { ++protocolos; }
    void Edt_CodigoResponsavelExit() override
    {
        // Takes the focus back before aborting, so the refused code stays under the cursor. Other
        // codes pass without a lookup, which lets the tests type "1" freely.
        if (Edt_CodigoResponsavel->text() == "999") {
            Edt_CodigoResponsavel->setFocus();
            throw core::Abort();
        }
    }
    std::vector<EnumTipoEvento> consultas;
    QStringList fechamentosConsultados;
    int protocolos = 0;
    int apuracoesR4010 = 0;
};

// Each test starts from the demo month, adds its own apportionments and events with SQL, opens the
// list with abre() and reaches the form through it. The steps on the form run in a callback
// registered before the click that opens it.
class Detalhes : public browse_forms::BrowseFixture {
protected:
    Detalhes() { erpdb::fillDemoMonth(handle, hostDir.path()); }

    // Shows the list and waits until it is the active window, since the tests send it real clicks.
    // With formaDeTeste the list's factory is replaced so that it builds DetalheTeste; the
    // replacement has to be in place before a detail is opened. Passing false keeps the form the
    // list creates by itself.
    void abre(bool formaDeTeste = true)
    {
        lista = forms::Create<TF_ApuracaoReinf>(*context);
        if (formaDeTeste)
            lista->CriaDetalhe = [](shell::LibraryContext& c,
                                    TF_ApuracaoReinf& l) -> forms::FormPtr<forms::TF_DetailGrid5> {
                return forms::Create<DetalheTeste>(c, l);
            };
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    }
    // Inserts an apportionment of company 1 and returns its id, drawn from the sequence. The day
    // is stored as text with a midnight time, so "2024-04-01" becomes "2024-04-01 00:00:00", the
    // format the other queries here compare with.
    std::int64_t novaApuracao(const char* inicio, const char* situacao)
    {
        const auto id = std::get<std::int64_t>(rows("SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_APURACAO')").at(0).at(0));
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, SITUACAO)"
            " VALUES (?1, 1, ?2, ?3)",
            {id, std::string(inicio) + " 00:00:00", situacao});
        return id;
    }
    // Inserts one row of the event store. The caller picks the id, and the order of ids matters:
    // the closings' panels go by the row with the highest one. An empty message or a zero
    // reference is passed as a default SqlValue, not as an empty text or 0.
    void evento(std::int64_t id, std::int64_t apuracao, const char* tipo, const char* rfb, const char* mensagem = "",
                std::int64_t referencia = 0)
    {
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
            " MENSAGEM, ID_REINF_EVENTO_REFERENCIA) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {id, apuracao, tipo, rfb, *mensagem ? erpdb::SqlValue(std::string(mensagem)) : erpdb::SqlValue(),
             referencia ? erpdb::SqlValue(referencia) : erpdb::SqlValue()});
    }
    /// Opens the list's first row (the newest month) with a double click.
    void abreLinha(std::function<void(DetalheTeste&)> passos)
    {
        // Searches again so that rows inserted or changed by SQL since the last opening reach the
        // list. Tests that add April 2024 rely on it being newer than the demo months and so
        // landing on the first row.
        clica(lista->B_Localiza);
        lista->MainTable.First();
        // Registered before the double click because the steps run while that click is still being
        // handled; code after the click sees the form already dealt with.
        quandoAbrir<DetalheTeste>([passos = std::move(passos)](DetalheTeste& d) {
            // The list's double click leaves the list active offscreen: the form takes it back.
            QApplication::setActiveWindow(&d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            passos(d);
        });
        QTableView* tabela = lista->grdPrincipal->tableView();
        // visualRect() answers in viewport coordinates, so the double click goes to the viewport
        // and not to the table view itself.
        const QRect celula = tabela->visualRect(tabela->model()->index(0, 3));
        QTest::mouseDClick(tabela->viewport(), Qt::LeftButton, {}, celula.center());
        volta(lista.get(), lista->grdPrincipal->tableView());
    }
    // Changes page with a mouse click on the tab, so the form's own page change handling runs as
    // it does for a user. A page that doesn't belong to this tab widget has index -1 and an empty
    // tab rectangle, and the assertion then fails.
    static void aba(QTabWidget* abas, QWidget* pagina)
    {
        QTabBar* barra = abas->tabBar();
        QTest::mouseClick(barra, Qt::LeftButton, {}, barra->tabRect(abas->indexOf(pagina)).center());
        ASSERT_EQ(abas->currentWidget(), pagina);
    }
    // The visibility test lets a callback call this at its end even if an earlier step already
    // closed the form.
    static void sai(forms::TF_DetailGrid5& d)
    {
        if (d.isVisible())
            clica(d.B_Sair);
    }

    // Being a member of the derived fixture, the list is destroyed before whatever the base
    // fixture holds.
    forms::FormPtr<TF_ApuracaoReinf> lista;
};

// Follows a new apportionment from B_Novo to B_Grava: the state on opening, the row stored by
// changing pages, the empty dashboard, and a last attempt to move the stored month. The id is kept
// outside the callback so the row can be read again after the form is gone.
TEST_F(Detalhes, NovoOpensTheRealFormAndTheCprbTabStoresTheRowWithItsCompetenceOff)
{
    abre(false);
    bool aberta = false;
    std::string id;
    quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
        aberta = true;
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Apuração Reinf Detalhes"));
        // Designed at 850 x 600, it may shrink below: its content then scrolls.
        EXPECT_LE(d.minimumWidth(), 850);
        EXPECT_LT(d.minimumHeight(), 600);
        EXPECT_TRUE(d.windowState() & Qt::WindowMaximized);
        EXPECT_NE(d.FReinf, nullptr);
        EXPECT_EQ(d.V_OnValidade, "N");
        EXPECT_EQ(d.pgctrlApuracao->currentWidget(), d.tbParametros);
        EXPECT_EQ(d.PgC_Dirf->currentWidget(), d.TbS_R4010);
        EXPECT_FALSE(d.btnConsultar->isVisible());
        EXPECT_EQ(d.txtSituacaoDescricao->palette().color(QPalette::Window), QColor(0xFF, 0, 0));
        EXPECT_TRUE(d.edtCompetencia->isEnabled());
        EXPECT_TRUE(d.btnApurar->isEnabled());
        // The root's R-1000 of February is authorized: no first transmission.
        EXPECT_FALSE(d.cmbAmbiente->isEnabled());
        EXPECT_FALSE(d.cmbClassificacao->isEnabled());
        EXPECT_FALSE(d.btnAlterarContribuinte->isHidden());
        EXPECT_EQ(d.cmbAmbiente->currentText(), QString::fromUtf8("Homologação"));
        EXPECT_EQ(d.cmbObrigaECD->itemText(1), QString::fromUtf8("1 - Empresa obrigada à ECD"));
        EXPECT_EQ(d.cmbSituacaoPJ->count(), 5);
        EXPECT_TRUE(d.cmbClassificacao->currentText().startsWith("99 - "))
            << d.cmbClassificacao->currentText().toStdString();

        digita(d.edtCompetencia, "01/05/2024");
        aba(d.pgctrlApuracao, d.tbApuracao);
        EXPECT_EQ(d.pgctrlEventos->currentWidget(), d.tbServicosTomados);
        aba(d.pgctrlEventos, d.tbCPRB);
        // Posted (written at once) and back in edit; a stored month can't change.
        id = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1 AND "
                   "DATA_INICIAL = '2024-05-01 00:00:00'");
        // The form is still open and B_Grava hasn't been clicked, so finding an id shows that
        // moving between pages wrote the row.
        EXPECT_FALSE(id.empty());
        EXPECT_EQ(d.MainTable->State(), db::DataSetState::Edit);
        EXPECT_FALSE(d.edtCompetencia->isEnabled());
        // May 2024 is later than July 2018, the first month for which the tab is available, so the
        // cover stays off.
        EXPECT_FALSE(d.pnlCPRBIndisponivel->isVisible());
        // The dashboard of a new month: grey panels, no closing lines.
        aba(d.pgctrlApuracao, d.tbFechamento);
        for (const reinf::PainelEvento& p : d.paineis) {
            EXPECT_EQ(p.moldura->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
            EXPECT_FALSE(p.lblConsulta->isVisible());
        }
        EXPECT_EQ(d.btnFechar->text(), "Fechar");
        EXPECT_FALSE(d.btnEnviar->isEnabled());
        // The competence editor is disabled by now, so the field is set directly to 1 June to try
        // to move the month. The row must still hold 2024-05-01 after the save.
        d.MainTable->FieldByName("DATA_INICIAL").setAsDateTime(core::EncodeDate(2024, 6, 1));
        clica(d.B_Grava);
        EXPECT_FALSE(d.isVisible());
    });
    clica(lista->B_Novo);
    // Without this check a form that never opened would skip all the expectations in the callback
    // and the test would still pass.
    EXPECT_TRUE(aberta);
    // The later save kept the stored first day.
    EXPECT_EQ(banco("SELECT DATA_INICIAL FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = " + id),
              "2024-05-01 00:00:00");
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    lista->hide();
}

// Tests both sides of the limit: June 2018 is the last covered month and July 2018 the first
// uncovered one.
TEST_F(Detalhes, TheCprbPanelCoversTheTabBeforeJuly2018)
{
    abre();
    struct Caso {
        const char* inicio;
        bool coberta;
    };
    for (const Caso c : {Caso{"2018-06-01", true}, Caso{"2018-07-01", false}}) {
        SCOPED_TRACE(c.inicio);
        // Removes the row of the previous round, so that the month inserted next is the only one
        // before 2019 and Last() lands on it. The dates are year-first text, which sorts in date
        // order.
        sql("DELETE FROM KAVRO_FIS.REINF_APURACAO WHERE DATA_INICIAL < '2019-01-01'");
        novaApuracao(c.inicio, "AB");
        // Newest first: the 2018 month is the last row.
        clica(lista->B_Localiza);
        lista->MainTable.Last();
        // abreLinha() can't be used here because it goes to the first row. The current row, the
        // last one, is opened with B_Altera instead.
        quandoAbrir<DetalheTeste>([&](DetalheTeste& d) {
            aba(d.pgctrlApuracao, d.tbApuracao);
            aba(d.pgctrlEventos, d.tbCPRB);
            EXPECT_EQ(d.pnlCPRBIndisponivel->isVisible(), c.coberta);
            if (c.coberta) {
                // geometry() is relative to the parent and rect() starts at 0,0, so the two are
                // equal only when the panel starts at the page's corner and has its full size.
                EXPECT_EQ(d.pnlCPRBIndisponivel->geometry(), d.tbCPRB->rect());
            }
            sai(d);
        });
        clica(lista->B_Altera);
        volta(lista.get(), lista->grdPrincipal->tableView());
    }
    lista->hide();
}

struct Esperado {
    bool competencia, responsavel, dados, validade, ambiente, alterarVisivel, alterar, acoes, fechar, enviar, consultar;
};

// Opens the form 24 times: three contributor variants, four states, with and without write access.
// The expected values come from reinf::regrasSituacao, so the test proves that the controls obey
// those rules after all the page changes, not that the rules themselves are right.
TEST_F(Detalhes, TheStateRulesHoldOnTheirControlsAfterEveryPageInEveryState)
{
    abre();
    const std::int64_t abril = novaApuracao("2024-04-01", "AB");
    // A variant pairs the flags handed to regrasSituacao with the SQL that brings the database to
    // the same situation. The two must be changed together.
    struct Flags {
        const char* nome;
        reinf::FlagsContribuinte flags;
        std::function<void()> prepara;
    };
    // The preparations add up and are never undone: the third variant still has the DATA_ALTERACAO
    // written by the second. The first needs the demo data untouched, so the order can't be
    // changed freely.
    const std::vector<Flags> variantes = {
        {"authorized R-1000", {0, 0, 0}, [] {}},
        {"changed at the authority",
         {0, 1, 1},
         [&] {
             sql("UPDATE KAVRO_FIS.REINF_APURACAO SET DATA_ALTERACAO = '2026-12-10 09:00:00' WHERE "
                 "ID_REINF_APURACAO = ?1",
                 {abril});
         }},
        {"first transmission",
         {1, 1, 1},
         [&] { sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'NE' WHERE TIPO_EVENTO = 'R1000'"); }},
    };
    for (const Flags& v : variantes) {
        v.prepara();
        for (const char* situacao : {"AB", "FE", "EV", "PR"})
            for (const bool leitura : {false, true}) {
                SCOPED_TRACE(std::string(v.nome) + " " + situacao + (leitura ? " read-only" : ""));
                // The state is written straight to the row, without going through a close or a
                // reopening. The search in abreLinha() then brings it to the list.
                sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = ?1 WHERE ID_REINF_APURACAO = ?2",
                    {situacao, abril});
                // Read-only access comes from the user who is logged in, so the login has to
                // precede the opening of the form.
                entraComo(leitura ? "CONSULTA" : "KAVRO");
                const reinf::RegrasSituacao r = reinf::regrasSituacao(situacao, false, leitura, v.flags, true);
                abreLinha([&](DetalheTeste& d) {
                    // Every page and sub-page, the contributor page and, last, the dashboard.
                    aba(d.pgctrlApuracao, d.tbApuracao);
                    for (int i = 0; i < d.pgctrlEventos->count(); ++i)
                        aba(d.pgctrlEventos, d.pgctrlEventos->widget(i));
                    for (int i = 0; i < d.PgC_Dirf->count(); ++i)
                        aba(d.PgC_Dirf, d.PgC_Dirf->widget(i));
                    aba(d.pgctrlApuracao, d.tbParametros);
                    aba(d.pgctrlApuracao, d.tbFechamento);
                    // The row is already stored, so its month is locked in all 24 runs, including
                    // the open state with write access.
                    EXPECT_FALSE(d.edtCompetencia->isEnabled());
                    EXPECT_EQ(d.Edt_CodigoResponsavel->isEnabled(), r.editoresLivres);
                    // isEnabled() doesn't depend on visibility, so controls of other pages can be
                    // checked from the dashboard. It does turn false when a parent is disabled.
                    // The object name in the message tells which control failed.
                    for (QWidget* w :
                         std::initializer_list<QWidget*>{d.cmbClassificacao, d.cmbObrigaECD, d.cmbDesoneraFolha,
                                                         d.cmbAcordoMulta, d.cmbSituacaoPJ, d.edtContatoNome,
                                                         d.edtContatoCpf, d.edtContatoEmail})
                        EXPECT_EQ(w->isEnabled(), r.dadosContribuinte) << w->objectName().toStdString();
                    EXPECT_EQ(d.edtValidadeInicio->isEnabled(), r.validade);
                    EXPECT_EQ(d.edtValidadeFim->isEnabled(), r.validade);
                    EXPECT_EQ(d.cmbAmbiente->isEnabled(), r.ambiente);
                    // isHidden() reads the button's own flag. isVisible() would also depend on its
                    // parents, and so on which page is current.
                    EXPECT_EQ(!d.btnAlterarContribuinte->isHidden(), r.alterarContribuinteVisivel);
                    EXPECT_EQ(d.btnAlterarContribuinte->isEnabled(), r.alterarContribuinte);
                    for (QWidget* w :
                         std::initializer_list<QWidget*>{d.btnApurar, d.btnApurarServicosTomados, d.btnApurarR2055,
                                                         d.btnLimparProducaoRural, d.btnAdicionar2050,
                                                         d.btnAdicionar2060, d.BtnApurarR4010, d.BtnExcluirR4020,
                                                         d.btnPesquisaResponsavel, d.pnlR1050Acoes, d.BtnIncluirR4080})
                        EXPECT_EQ(w->isEnabled(), r.acoesFamilia) << w->objectName().toStdString();
                    EXPECT_EQ(d.btnFechar->isEnabled(), r.fechar);
                    EXPECT_EQ(d.btnEnviar->isEnabled(), r.enviar);
                    EXPECT_EQ(d.btnConsultar->isEnabled(), r.consultar);
                    // Three captions for four states: PR gives "Fechar Apuração", AB gives
                    // "Fechar", and both FE and EV give "Reabrir".
                    EXPECT_EQ(d.btnFechar->text(),
                              std::string(situacao) == "PR"       ? QString::fromUtf8("Fechar Apuração")
                                  : std::string(situacao) == "AB" ? "Fechar"
                                                                  : "Reabrir");
                    // The protocol report still works.
                    EXPECT_TRUE(d.btnProtocolo->isEnabled());
                    clica(d.btnProtocolo);
                    // The count is 1 and not the number of runs, because each run has its own
                    // form.
                    EXPECT_EQ(d.protocolos, 1);
                    sai(d);
                });
            }
    }
    EXPECT_EQ(script->unanswered(), 0);
    lista->hide();
}

// The expected look of one dashboard panel: the colour of its frame, whether the error link shows
// and whether the consultation link shows.
struct Painel {
    EnumTipoEvento tipo;
    QColor cor;
    bool erro, consulta;
};
// In the cases below, an event kind without rows that count is grey, an NE row makes it red even
// beside a P row, a P row without NE makes it orange, and A rows alone make it green. The closings
// differ: only their latest row counts, and they stay grey while the period is open.
const QColor cinza(0xC0, 0xC0, 0xC0), vermelho(0xFF, 0, 0), laranja(0xFF, 0x80, 0), verde(0, 0x80, 0);

// Runs all the fixtures through a single open form, replacing the event rows underneath it, and
// then clicks the links. This also shows that the dashboard drops what it displayed for the
// previous case.
TEST_F(Detalhes, TheDashboardFollowsTheEventStore)
{
    abre();
    const std::int64_t a = novaApuracao("2024-04-01", "FE");
    struct Caso {
        const char* nome;
        const char* situacao; // stored
        std::function<void()> eventos;
        std::vector<Painel> paineis;
    };
    const std::vector<Caso> casos = {
        {"a message and a row processing",
         "FE",
         [&] {
             // R1000 has a rejection with a message and a row in process, so it is red with both
             // links. R2050 is rejected without a message and gets no error link. R4020 has no
             // message either, but its P row is enough to show both links.
             evento(900, a, "R1000", "NE", "MS0001 - CNPJ inválido");
             evento(901, a, "R1000", "P");
             evento(902, a, "R2050", "NE");
             evento(903, a, "R4010", "A");
             evento(904, a, "R4020", "A");
             evento(905, a, "R4020", "P");
         },
         {{T::teR1000, vermelho, true, true},
          {T::teR2050, vermelho, false, false},
          {T::teR4010, verde, false, false},
          {T::teR4020, laranja, true, true},
          {T::teR2020, cinza, false, false},
          {T::teR2099, cinza, false, false}}},
        {"rows an exclusion references",
         "EV",
         [&] {
             // Rows 910 and 911 are each referenced by an R9000 row and stop counting, which
             // leaves R2010 grey. For R2055, the rejected row 915 is referenced by 916, so only
             // the authorized 914 counts and the panel is green.
             evento(910, a, "R2010", "A");
             evento(911, a, "R2010", "A");
             evento(912, a, "R9000", "A", "", 910);
             evento(913, a, "R9000", "A", "", 911);
             evento(914, a, "R2055", "A");
             evento(915, a, "R2055", "NE", "", 0);
             evento(916, a, "R9000", "A", "", 915);
         },
         {{T::teR2010, cinza, false, false}, {T::teR9000, verde, false, false}, {T::teR2055, verde, false, false}}},
        {"the closings' latest rows",
         "PR",
         [&] {
             // Row 921 replaces 920, so R2099 stays red but the old message no longer gives an
             // error link. Row 923 replaces the rejected 922, so R4099 is orange with a
             // consultation and no error.
             evento(920, a, "R2099", "NE", "MS1234 - erro antigo");
             evento(921, a, "R2099", "NE");
             evento(922, a, "R4099", "NE", "MS0030 - erro");
             evento(923, a, "R4099", "P");
         },
         {{T::teR2099, vermelho, false, false}, {T::teR4099, laranja, false, true}}},
        {"closings of an open period",
         "AB",
         [&] {
             // The same kind of rows would colour the panels in a closed period; with the state AB
             // both closings stay grey and without links.
             evento(930, a, "R2099", "NE", "MS1234 - erro");
             evento(931, a, "R4099", "A");
         },
         {{T::teR2099, cinza, false, false}, {T::teR4099, cinza, false, false}}},
        {"a closing rejected with its message",
         "FE",
         [&] { evento(940, a, "R2099", "NE", "MS1234 - erro"); },
         {{T::teR2099, vermelho, true, false}}},
    };
    abreLinha([&](DetalheTeste& d) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            sql("DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1", {a});
            sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = ?1 WHERE ID_REINF_APURACAO = ?2", {c.situacao, a});
            c.eventos();
            // Leaving the dashboard and coming back is what makes it read the event store again.
            // Staying on the page would test the panels of the previous case.
            aba(d.pgctrlApuracao, d.tbApuracao);
            aba(d.pgctrlApuracao, d.tbFechamento);
            for (const Painel& esperado : c.paineis) {
                const reinf::PainelEvento* p = d.painel(esperado.tipo);
                ASSERT_NE(p, nullptr);
                SCOPED_TRACE(p->evento.toStdString());
                EXPECT_EQ(p->moldura->palette().color(QPalette::Window), esperado.cor);
                // A grey panel greys its title too, in the same colour as the frame; with another
                // colour the title is black.
                EXPECT_EQ(p->titulo->palette().color(QPalette::WindowText),
                          esperado.cor == cinza ? cinza : QColor(Qt::black));
                // Some panels have no error link at all. For these the table must not expect one,
                // which the other branch checks.
                if (p->lblErro) {
                    EXPECT_EQ(p->lblErro->isVisible(), esperado.erro);
                    EXPECT_EQ(p->imgErro->isVisible(), esperado.erro);
                    EXPECT_EQ(p->lblErro->palette().color(QPalette::WindowText), vermelho);
                } else {
                    EXPECT_FALSE(esperado.erro);
                }
                EXPECT_EQ(p->lblConsulta->isVisible(), esperado.consulta);
                EXPECT_EQ(p->imgConsulta->isVisible(), esperado.consulta);
                EXPECT_EQ(p->lblConsulta->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
            }
        }
        // The links: the closing's consultation on its line, a kind's consultation, the messages.
        int vistos = 0;
        // The handler closes the window it is given, so the click that opened it can return. The
        // counter shows that one click opens it exactly once.
        quandoAbrir<reinf::TF_ReinfRetorno>([&](reinf::TF_ReinfRetorno& r) {
            ++vistos;
            EXPECT_EQ(r.FTipoEvento, T::teR2099);
            r.close();
        });
        clica(d.painel(T::teR2099)->imgErro);
        EXPECT_EQ(vistos, 1);
        sql("DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1", {a});
        sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = 'PR' WHERE ID_REINF_APURACAO = ?1", {a});
        // With the state PR the closings are live again. R4099 in process offers its consultation,
        // and R4010 in process offers both of its links. R2099 is there so that the query has more
        // than one line to choose from.
        evento(950, a, "R2099", "A");
        evento(951, a, "R4099", "P");
        evento(952, a, "R4010", "P");
        aba(d.pgctrlApuracao, d.tbApuracao);
        aba(d.pgctrlApuracao, d.tbFechamento);
        // A label is clicked here and an image for R4010 below, so both parts of a consultation
        // link are tried. Getting "R4099" rather than "R2099" shows that the right line was
        // selected first.
        clica(d.painel(T::teR4099)->lblConsulta);
        EXPECT_EQ(d.fechamentosConsultados, QStringList{"R4099"});
        clica(d.painel(T::teR4010)->imgConsulta);
        EXPECT_EQ(d.consultas, std::vector<EnumTipoEvento>{T::teR4010});
        bool viu = false;
        quandoAbrir<reinf::TF_ReinfRetorno>([&](reinf::TF_ReinfRetorno& r) {
            viu = true;
            EXPECT_EQ(r.FTipoEvento, T::teR4010);
            // FIdApuracao is compared as a floating-point number, hence the conversion of the
            // integer id.
            EXPECT_EQ(r.FIdApuracao, double(a));
            r.close();
        });
        clica(d.painel(T::teR4010)->lblErro);
        EXPECT_TRUE(viu);
        sai(d);
    });
    lista->hide();
}

// Cancel at the save question must leave the form open with FReinf still in place; only the close
// that goes through, here with No, may release it. Releasing it before the question would leave an
// open form without it.
TEST_F(Detalhes, ACloseTheUserCancelsKeepsTheEngine)
{
    // "Alterar dados na Receita" was used: the contacts can be typed into.
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET DATA_ALTERACAO = '2026-12-10 09:00:00' WHERE SITUACAO = 'AB'");
    abre();
    bool fechou = false;
    abreLinha([&](DetalheTeste& d) {
        digita(d.edtContatoNome, "Outro contato");
        // The answer is queued before the click, because the question is asked and answered while
        // the click is being handled.
        script->answer(ui::DialogResult::Cancel);
        clica(d.B_Sair);
        EXPECT_TRUE(d.isVisible());
        EXPECT_NE(d.FReinf, nullptr);
        script->answer(ui::DialogResult::No);
        clica(d.B_Sair);
        fechou = !d.isVisible();
        EXPECT_EQ(d.FReinf, nullptr);
    });
    EXPECT_TRUE(fechou);
    // One question for each attempt to close: cancelling the first neither saves nor discards the
    // typed contact.
    EXPECT_EQ(script->texts(),
              (QStringList{"Dados alterados. Deseja gravar o registro?",
                           "Dados alterados. Deseja gravar o registro?"}));
    lista->hide();
}

// Clicking a button while an editor has the focus must run the editor's exit check first and drop
// the action if the check aborts. DetalheTeste supplies both sides: the refused code "999" and the
// counter on the button.
TEST_F(Detalhes, AnActionWaitsForTheFocusedEditorsExitCheck)
{
    abre();
    abreLinha([&](DetalheTeste& d) {
        aba(d.pgctrlApuracao, d.tbApuracao);
        aba(d.pgctrlEventos, d.tbDirf);
        digita(d.Edt_CodigoResponsavel, "999");
        clica(d.BtnApurarR4010);
        // The exit check threw Abort, so the click was lost and the focus went back to the editor,
        // ready for the next code.
        EXPECT_EQ(d.apuracoesR4010, 0);
        digita(d.Edt_CodigoResponsavel, "1");
        clica(d.BtnApurarR4010);
        EXPECT_EQ(d.apuracoesR4010, 1);
        // Discards the typed code and returns to edit, so that the form closes without the
        // question about changed data, for which no answer is scripted here.
        d.MainTable->Cancel();
        d.MainTable->Edit();
        sai(d);
    });
    lista->hide();
}

// Saves six pictures, three pages in each of two states, for people to look at. Only the state's
// caption and the success of each save are checked; the images aren't compared with anything.
TEST_F(Detalhes, PicturesOfTheThreePages)
{
    abre();
    // The demo March with a few results of a transmission.
    const std::int64_t a = std::stoll(banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE "
                                            "CODIGO_EMPRESA = 1 AND DATA_INICIAL = '2024-03-01 00:00:00'"));
    // The rows give the dashboard different colours in the closed state: green for R1000, red for
    // R2010 and R2099, orange for R4020. In the open state R2099 turns grey, since closings don't
    // count there.
    evento(960, a, "R1000", "A");
    evento(961, a, "R2010", "NE", "MS0001 - erro");
    evento(962, a, "R4020", "P");
    evento(963, a, "R2099", "NE");
    const QString pasta = QStringLiteral(KAVRO_BINARY_DIR "/screenshots");
    QDir().mkpath(pasta);
    for (const char* situacao : {"FE", "AB"}) {
        sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = ?1 WHERE ID_REINF_APURACAO = ?2", {situacao, a});
        abreLinha([&](DetalheTeste& d) {
            EXPECT_EQ(d.txtSituacaoDescricao->text(), std::string(situacao) == "FE" ? "Fechado" : "Aberto");
            const std::pair<QWidget*, const char*> paginas[] = {{d.tbParametros, "contribuinte"},
                                                                {d.tbApuracao, "apuracao"},
                                                                {d.tbFechamento, "fechamento"}};
            for (const auto& [pagina, nome] : paginas) {
                aba(d.pgctrlApuracao, pagina);
                // Lets pending layout and paint events run before the grab, so the picture shows
                // the page just selected.
                QApplication::processEvents();
                // The state and page go into the name, for example
                // TF_ApuracaoReinfDetalhes-FE-contribuinte.png, so the six files don't overwrite
                // one another.
                EXPECT_TRUE(d.grab().save(pasta + "/TF_ApuracaoReinfDetalhes-" + situacao + "-" + nome + ".png"));
            }
            sai(d);
        });
    }
    lista->hide();
}

} // namespace
