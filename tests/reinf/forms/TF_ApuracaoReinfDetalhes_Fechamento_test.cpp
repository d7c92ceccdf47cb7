// The period actions of the detail form, offscreen, on the demo month against the fake authority:
// the list opens the real form, real clicks close, send, consult and reopen, the questions are
// answered by the scripted dialogs and the database and the fake's log say what happened.
#include <chrono>
#include <filesystem>

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "forms/BrowseForms.h"
#include "platform/core/Errors.h"
#include "platform/ui/GridView.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/apportionment/FamiliasReinf.h"
#include "reinf/apportionment/TEvento2099.h"
#include "reinf/apportionment/TEvento4099.h"
#include "reinf/apportionment/TEventoFechamento.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "support/FakeAuthority.h"

namespace {

namespace fs = std::filesystem;
using reinf::EnumTipoEvento;
using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;
using reinfteste::Pki;
using testing_support::ShownDialog;
using testsupport::FakeAuthority;
using testsupport::PassoRoteiro;

// The panel colours as exact values, because the tests compare them with the colour taken from the
// palette.
const QColor verde(0x00, 0x80, 0x00);
const QColor vermelho(0xFF, 0x00, 0x00);

/// The send of the demo month, request by request, as the authority must receive it.
const std::vector<std::string> envioDoMes = {"POST R-1000", "GET", "POST R-1050", "GET", "POST R-1070", "GET",
                                             "POST R-2010", "GET", "POST R-2010", "GET", "POST R-2050", "GET",
                                             "POST R-2055", "GET", "POST R-2060", "GET", "POST R-4010", "GET",
                                             "POST R-4010", "GET", "POST R-4020", "GET", "POST R-4040", "GET",
                                             "POST R-4080", "GET", "POST R-2099", "GET", "POST R-4099", "GET"};

// Runs the form against a fake authority that answers real requests. The names taken over from the
// base are made public, like everything here, because the reopening scenarios further down are
// lambdas outside the class. A test usually closes March with fecha, scripts the fake with
// roteiro, sends with envia and then compares the month's state with the requests received.
class Fechamento : public browse_forms::BrowseFixture {
public:
    using BrowseFixture::banco;
    using BrowseFixture::script;
    using BrowseFixture::sql;

    // The order counts: the fake starts first because the settings need its table of services, the
    // context is built again with those settings, the families are apportioned, and the list is
    // opened last, on finished data.
    void SetUp() override
    {
        testsupport::OpcoesFake o;
        // The same test authority signs the client certificate stored for company 1 below, so the
        // fake can check who is calling.
        o.caClientes = Pki::instancia().pki.caPem();
        o.certServidor = reinfteste::servidor().certPem;
        o.chaveServidor = reinfteste::servidor().chavePem;
        o.pastaSchemas = reinfteste::pastaSchemas().string();
        fake = std::make_unique<FakeAuthority>(o);
        shell::Settings settings;
        settings.reinfIniServicos = QString::fromStdString(
            fake->gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-fechamento").string()));
        settings.reinfArquivoCAs = QString::fromStdString(Pki::instancia().pki.caPem());
        erpdb::fillDemoMonth(handle, hostDir.path());
        const fs::path schemas = fs::path(hostDir.path().toStdString()) / "Lib" / "Schemas";
        fs::create_directories(schemas);
        // The schemas are reached through a link in the host folder, so the program finds them
        // under Lib/Schemas/Reinf without a copy for every test.
        fs::create_directory_symlink(reinfteste::pastaSchemas(), schemas / "Reinf");
        // The fixture's context was made without the fake's services. It is released first and
        // then made anew, since the settings are handed over when a context is created.
        context.reset();
        makeContext(settings);
        attached();
        // The certificate and its password are parameters of the company in the database; one test
        // changes the path afterwards to make the sending fail.
        sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1, SENHA_CERTIFICADO = ?2 WHERE CODIGO_EMPRESA = 1",
            {Pki::instancia().certificado.pfx, Pki::instancia().certificado.senha});
        marco = std::stoll(banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                                 " AND DATA_INICIAL = '2024-03-01 00:00:00'"));
        // Comes before the list is created: it needs the new context, and the closing expects
        // these families to have been apportioned already.
        apurarFamilias();
        lista = forms::Create<TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    }
    void TearDown() override
    {
        // The list is still null when SetUp stopped before creating it.
        if (lista)
            lista->hide();
    }

    /// The families that have their own "Apurar" (R-2010, R-2055, R-4010, R-4020), as the
    /// apportionment page leaves them before the closing.
    void apurarFamilias()
    {
        reinf::TReinfApuracao motor(marco);
        auto& base = context->dataModule().Database1;
        // The four families are written in a single transaction, so the month has all of them or,
        // if one throws, no commit is reached.
        base.StartTransaction();
        motor.gerarServicosTomados();
        motor.gerarAquisicaoProducaoRural();
        motor.GerarPagamentosCreditosPessoaFisica();
        motor.GerarPagamentosCreditosPessoaJuridica();
        base.Commit();
    }

    /// Opens March in a new detail form, on its "Fechamento" page, runs `passos` and leaves.
    void abreMes(std::function<void(TF_ApuracaoReinfDetalhes&)> passos)
    {
        clica(lista->B_Localiza);
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(static_cast<qint64>(marco))));
        // Shows that the detail form really opened: if it did not, the steps and all their checks
        // would be skipped without a failure.
        bool aberta = false;
        quandoAbrir<TF_ApuracaoReinfDetalhes>([this, passos, &aberta](TF_ApuracaoReinfDetalhes& d) {
            aberta = true;
            // The wait between two queries is replaced by one that records its milliseconds, so
            // the tests run without delay and can check how long it would have waited. The engine
            // belongs to the form, so this is set again at every opening.
            d.FReinf->definirEspera([this](std::chrono::milliseconds ms) { esperas.push_back(ms.count()); });
            QTabBar* barra = d.pgctrlApuracao->tabBar();
            QTest::mouseClick(barra, Qt::LeftButton, {},
                              barra->tabRect(d.pgctrlApuracao->indexOf(d.tbFechamento)).center());
            EXPECT_EQ(d.pgctrlApuracao->currentWidget(), d.tbFechamento);
            // Nothing may leave the timer's slot: an error of the steps is the test's failure.
            try {
                passos(d);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "error in the steps: " << e.what();
            }
            // Leaves the form when the steps have not done so. If the row is still being edited
            // this click asks whether to save, so such steps queue that answer as their last
            // action.
            if (d.isVisible())
                clica(d.B_Sair);
        });
        clica(lista->B_Altera);
        volta(lista.get(), lista->grdPrincipal->tableView());
        EXPECT_TRUE(aberta);
    }

    // Reads one column of March from the database, independently of the form's data set. COALESCE
    // turns NULL into an empty text, so a cleared column is compared with "". The column name is
    // pasted in and must be a literal.
    std::string mes(const char* coluna)
    {
        return banco(std::string("SELECT COALESCE(") + coluna
                     + ", '') FROM KAVRO_FIS.REINF_APURACAO"
                       " WHERE ID_REINF_APURACAO = "
                     + std::to_string(marco));
    }
    std::string situacaoMes() { return mes("SITUACAO"); }
    /// The requests from `desde` on: "POST R-1000" (the batch's first event) or "GET".
    std::vector<std::string> pedidos(std::size_t desde = 0) const
    {
        // Used together with totalPedidos: a test notes the count before an action and passes it
        // as `desde`, so that it compares just the requests of that action.
        std::vector<std::string> r;
        const auto todos = fake->requisicoes();
        for (std::size_t i = desde; i < todos.size(); ++i) {
            const auto& q = todos[i];
            // The whole `||` is the condition of the `?:`. A GET, or a POST with no events read
            // from it, is reported by its method alone, which also keeps eventos[0] from being
            // read on an empty list.
            r.push_back(q.metodo == "GET" || q.eventos.empty() ? q.metodo : q.metodo + " " + q.eventos[0].tipoEvento);
        }
        return r;
    }
    std::size_t totalPedidos() const { return fake->requisicoes().size(); }
    /// "R2010:NE" per row of the month, in identifier order.
    std::vector<std::string> linhas()
    {
        std::vector<std::string> r;
        for (const auto& l : rows("SELECT TIPO_EVENTO || ':' || COALESCE(SITUACAO_RFB, '') FROM KAVRO_FIS.REINF_EVENTO"
                                  " WHERE ID_REINF_APURACAO = ?1 ORDER BY ID_REINF_EVENTO",
                                  {marco}))
            r.push_back(erpdb::asText(l[0]));
        return r;
    }
    // The highest identifier is taken as the latest event of the kind. After a month was closed
    // and reopened there are several R-4099 rows, and the tests mean the last one made.
    std::string situacaoUltimo(const char* tipo)
    {
        return banco(
            "SELECT SITUACAO_RFB FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = (SELECT MAX(ID_REINF_EVENTO)"
            " FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = "
            + std::to_string(marco) + " AND TIPO_EVENTO = '" + tipo + "')");
    }
    static QColor cor(TF_ApuracaoReinfDetalhes& d, EnumTipoEvento tipo)
    {
        // The panel shows its state through the background of its frame, which is read from the
        // palette.
        return d.painel(tipo)->moldura->palette().color(QPalette::Window);
    }
    static void clicaLink(QLabel* link)
    {
        // A link appears only in some states. Checking that it is visible keeps a test from
        // clicking a hidden one and then wondering why no request came.
        ASSERT_TRUE(link->isVisible());
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    }
    /// Closes March ("Fechar"): no question.
    static void fecha(TF_ApuracaoReinfDetalhes& d)
    {
        // One button both closes and reopens, depending on its caption. The check keeps this
        // helper from reopening a month by mistake; it returns from the helper alone, so callers
        // still check the state they need.
        ASSERT_EQ(d.btnFechar->text(), "Fechar");
        clica(d.btnFechar);
    }
    void envia(TF_ApuracaoReinfDetalhes& d)
    {
        // The Yes is queued before the click that asks. Answers scripted for the fake have to be
        // set before calling this, as the whole send runs within the click.
        script->answer(ui::DialogResult::Yes);
        clica(d.btnEnviar);
    }

    // Members are destroyed in reverse order, so the list goes before the fake it may talk to.
    std::unique_ptr<FakeAuthority> fake;
    std::int64_t marco = 0;
    forms::FormPtr<TF_ApuracaoReinf> lista;
    std::vector<long long> esperas;
};

// ---- the main road ------------------------------------------------------------------------------

TEST_F(Fechamento, FecharEnviarEReabrirNaReceita)
{
    // Takes March through its whole life in one form: open (AB), closed (FE), sent (EV), and open
    // again after the authority accepts the reopening. Each stage checks the database, the form's
    // own row and the requests the fake received.
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        EXPECT_FALSE(d.btnEnviar->isEnabled());
        fecha(d);
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        EXPECT_EQ(situacaoMes(), "FE");
        EXPECT_EQ(d.MainTable->FieldByName("SITUACAO_DESC").AsString(), QString::fromUtf8("Fechado"));
        EXPECT_EQ(mes("USUARIO_FECHAMENTO"), "KAVRO");
        EXPECT_EQ(mes("DATA_FECHAMENTO"), "2026-12-15 12:00:00");
        // Closing creates the events that are to be sent, still as "NE". The counts add up to 15,
        // and envioDoMes holds the same 15 as a POST with one GET each, thus 30 requests.
        EXPECT_EQ(banco("SELECT GROUP_CONCAT(TIPO_EVENTO || '=' || N, ',') FROM (SELECT TIPO_EVENTO, COUNT(*) N"
                        " FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = "
                        + std::to_string(marco)
                        + " AND SITUACAO_RFB = 'NE' GROUP BY TIPO_EVENTO ORDER BY TIPO_EVENTO)"),
                  "R1000=1,R1050=1,R1070=1,R2010=2,R2050=1,R2055=1,R2060=1,R2099=1,R4010=2,R4020=1,R4040=1,R4080=1,"
                  "R4099=1");
        EXPECT_EQ(d.btnFechar->text(), "Reabrir");
        EXPECT_TRUE(d.btnEnviar->isEnabled());
        EXPECT_EQ(d.MainTable->State(), db::DataSetState::Edit);

        envia(d);
        ASSERT_EQ(script->shown().size(), 1u);
        const ShownDialog& pergunta = script->shown()[0];
        EXPECT_EQ(pergunta.text, "Deseja enviar o Reinf para a Receita?");
        EXPECT_EQ(pergunta.caption, QString::fromUtf8("Enviar Apuração"));
        EXPECT_EQ(pergunta.icon, ui::MessageIcon::Question);
        EXPECT_EQ(pergunta.boxButtons, ui::MessageButtons::YesNo);
        EXPECT_EQ(pedidos(), envioDoMes);
        // Every event received must carry a valid signature in the expected form; the fake notes
        // what it found wrong, and that is printed on failure.
        for (const auto& q : fake->requisicoes())
            for (const auto& e : q.eventos)
                EXPECT_TRUE(e.assinaturaValida && e.formaAssinatura) << e.tipoEvento << e.falhas;
        // Keeps the part from the colon on, so "R2010:A" gives ":A"; any row not authorized fails
        // and is printed whole.
        for (const std::string& l : linhas())
            EXPECT_EQ(l.substr(l.find(':')), ":A") << l;
        EXPECT_EQ(situacaoMes(), "EV");
        EXPECT_EQ(d.MainTable->FieldByName("SITUACAO_DESC").AsString(), QString::fromUtf8("Enviado"));
        EXPECT_EQ(mes("USUARIO_TRANSMISSAO"), "KAVRO");
        // The month takes the later of the two closing times, whichever series was answered last.
        const core::TDateTime ultima =
            std::max(d.FReinf->Evento2099().DataTransmissao(), d.FReinf->Evento4099().DataTransmissao());
        // Without this check two empty dates, both zero, would be equal and the comparison below
        // would pass.
        EXPECT_GT(ultima.value, 0);
        EXPECT_EQ(d.MainTable->FieldByName("DATA_TRANSMISSAO").AsDateTime(), ultima);
        // The closings carry the session time of their sends.
        EXPECT_EQ(mes("DATA_TRANSMISSAO"), "2026-12-15 12:00:00");
        // Panels of kinds without a row in the month are passed over, since they have no state
        // that could turn them green.
        for (const reinf::PainelEvento& p : d.paineis)
            if (d.qrySituacaoEvento.Locate("evento", core::Variant(p.evento))) {
                EXPECT_EQ(cor(d, p.tipo), verde) << p.evento.toStdString();
            }
        EXPECT_EQ(cor(d, EnumTipoEvento::teR2099), verde);
        EXPECT_EQ(d.txtSituacaoDescricao->palette().color(QPalette::Window), verde);
        EXPECT_FALSE(d.btnEnviar->isEnabled());
        EXPECT_EQ(d.btnFechar->text(), "Reabrir");
        // Each query got its result at the first try, so the engine had no reason to wait.
        EXPECT_TRUE(esperas.empty());

        // Reopening at the authority: No changes nothing and sends nothing.
        script->clear();
        // From here on the requests are counted from this point, so that those of the send do not
        // mix with those of the reopening.
        std::size_t antes = totalPedidos();
        script->answer(ui::DialogResult::No);
        clica(d.btnFechar);
        ASSERT_EQ(script->shown().size(), 1u);
        EXPECT_EQ(script->shown()[0].text,
                  QString::fromUtf8("ATENÇÃO! O Reinf deste período já foi enviado a Receita, este processo irá "
                                    "realizar a reabertura do Reinf na Receita\rDeseja Continuar?"));
        EXPECT_EQ(script->shown()[0].caption, "Reabrir Reinf");
        EXPECT_EQ(script->shown()[0].icon, ui::MessageIcon::Question);
        EXPECT_EQ(totalPedidos(), antes);
        EXPECT_EQ(situacaoMes(), "EV");
        EXPECT_EQ(mes("USUARIO_TRANSMISSAO"), "KAVRO");

        // Yes: R-2098, then R-4099 as a reopening; the month open again.
        script->clear();
        script->answer(ui::DialogResult::Yes);
        clica(d.btnFechar);
        EXPECT_EQ(pedidos(antes), (std::vector<std::string>{"POST R-2098", "GET", "POST R-4099", "GET"}));
        // The new requests are POST R-2098, GET, POST R-4099, GET, so antes + 2 is the R-4099. The
        // same event serves for closing and reopening, and its fechRet of 1 marks the reopening.
        EXPECT_NE(fake->requisicoes()[antes + 2].corpo.find("<fechRet>1</fechRet>"), std::string::npos);
        EXPECT_EQ(situacaoUltimo("R2098"), "A");
        EXPECT_EQ(situacaoMes(), "AB");
        EXPECT_EQ(d.MainTable->FieldByName("SITUACAO_DESC").AsString(), QString::fromUtf8("Aberto"));
        // Reopening clears who closed and sent the month and when, so none of the four columns may
        // keep a value from the earlier closing.
        for (const char* c : {"USUARIO_FECHAMENTO", "DATA_FECHAMENTO", "USUARIO_TRANSMISSAO", "DATA_TRANSMISSAO"})
            EXPECT_EQ(mes(c), "") << c;
        EXPECT_EQ(d.btnFechar->text(), "Fechar");
        EXPECT_EQ(script->shown().size(), 1u) << script->texts().join('|').toStdString();
    });
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(Fechamento, ReabrirLocalmenteVoltaAoAbertoSemPergunta)
{
    // A month that is closed but not yet sent is reopened without a question and without any
    // request, as the authority knows nothing of the closing.
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        ASSERT_EQ(situacaoMes(), "FE");
        // As if a send had been recorded: the reopening clears it too.
        d.MainTable->FieldByName("USUARIO_TRANSMISSAO").setAsString("OUTRO");
        d.MainTable->FieldByName("DATA_TRANSMISSAO").setAsDateTime(core::EncodeDate(2024, 4, 2));
        // Posted so that the invented transmission data is in the database before reopening;
        // otherwise the cleared columns at the end could have been empty all along.
        d.MainTable->Post();
        ASSERT_EQ(mes("USUARIO_TRANSMISSAO"), "OUTRO");
        clica(d.btnFechar);
        EXPECT_TRUE(script->shown().empty()) << script->texts().join('|').toStdString();
        EXPECT_EQ(situacaoMes(), "AB");
        EXPECT_EQ(d.MainTable->FieldByName("SITUACAO_DESC").AsString(), QString::fromUtf8("Aberto"));
        for (const char* c : {"USUARIO_FECHAMENTO", "DATA_FECHAMENTO", "USUARIO_TRANSMISSAO", "DATA_TRANSMISSAO"})
            EXPECT_EQ(mes(c), "") << c;
        EXPECT_EQ(d.btnFechar->text(), "Fechar");
        EXPECT_FALSE(d.btnEnviar->isEnabled());
        EXPECT_EQ(totalPedidos(), 0u);
    });
}

// ---- sends and consultations against scripted answers --------------------------------------------

TEST_F(Fechamento, R4099ProcessandoDaPREAConsultaDecideNumNovoFormulario)
{
    // Follows one month through three forms: the send leaves R-4099 in processing, a failed query
    // changes nothing, and a successful one completes the month. New forms have new engines, so
    // the state has to come from the database.
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        // The R-4099 is received, then two queries in a row answer that it is still processing;
        // the final step accepts everything else. The single wait of 3000 ms recorded below lies
        // between those two queries.
        fake->roteiro({PassoRoteiro::aceitar().para("R-4099"), PassoRoteiro::processando().para("R-4099"),
                       PassoRoteiro::processando().para("R-4099"), PassoRoteiro::aceitar()});
        envia(d);
        // The closing states as seen here: 0 is accepted and 2 is still processing, while -1, met
        // below in a fresh engine, means that no result is known.
        EXPECT_EQ(d.FReinf->Evento2099().Status(), 0);
        EXPECT_EQ(d.FReinf->Evento4099().Status(), 2);
        EXPECT_EQ(esperas, std::vector<long long>{3000});
        EXPECT_EQ(situacaoMes(), "PR");
        EXPECT_EQ(d.MainTable->FieldByName("SITUACAO_DESC").AsString(), QString::fromUtf8("Em Processamento"));
        EXPECT_EQ(mes("USUARIO_TRANSMISSAO"), "KAVRO");
        const core::TDateTime ultima =
            std::max(d.FReinf->Evento2099().DataTransmissao(), d.FReinf->Evento4099().DataTransmissao());
        EXPECT_EQ(d.MainTable->FieldByName("DATA_TRANSMISSAO").AsDateTime(), ultima);
        // While the month is in processing it can be neither reopened nor sent again; the link on
        // the panel is the way forward.
        EXPECT_FALSE(d.btnFechar->isEnabled());
        EXPECT_FALSE(d.btnEnviar->isEnabled());
        EXPECT_TRUE(d.painel(EnumTipoEvento::teR4099)->lblConsulta->isVisible());
    });
    ASSERT_EQ(situacaoMes(), "PR");
    // Kept to show that the failed query does not touch the time of transmission.
    const std::string dataPR = mes("DATA_TRANSMISSAO");

    // A fresh engine knows no closing status: HTTP 500 gives no result and nothing changes.
    fake->roteiro({PassoRoteiro::erroHttp(500, "<erro/>")});
    abreMes([this, &dataPR](TF_ApuracaoReinfDetalhes& d) {
        const std::size_t antes = totalPedidos();
        clicaLink(d.painel(EnumTipoEvento::teR4099)->lblConsulta);
        EXPECT_EQ(pedidos(antes), std::vector<std::string>{"GET"});
        EXPECT_EQ(d.FReinf->Evento4099().Status(), -1);
        EXPECT_EQ(situacaoMes(), "PR");
        EXPECT_EQ(mes("DATA_TRANSMISSAO"), dataPR);
    });
    // The fake accepting: the month is sent.
    fake->roteiro({PassoRoteiro::aceitar()});
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        const std::size_t antes = totalPedidos();
        clicaLink(d.painel(EnumTipoEvento::teR4099)->lblConsulta);
        EXPECT_EQ(pedidos(antes), std::vector<std::string>{"GET"});
        // One accepted answer for R-4099 completes the month, because R-2099 was already
        // authorized by the send in the first form.
        EXPECT_EQ(situacaoMes(), "EV");
        EXPECT_EQ(situacaoUltimo("R4099"), "A");
        EXPECT_EQ(d.txtSituacaoDescricao->palette().color(QPalette::Window), verde);
        EXPECT_FALSE(d.painel(EnumTipoEvento::teR4099)->lblConsulta->isVisible());
    });
    EXPECT_TRUE(script->texts().filter("Erro").isEmpty()) << script->texts().join('|').toStdString();
}

TEST_F(Fechamento, LinhaEmProcessamentoSemProtocoloDaAMensagem)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        // The same script as in the test before, used here just to leave a month in "PR".
        fake->roteiro({PassoRoteiro::aceitar().para("R-4099"), PassoRoteiro::processando().para("R-4099"),
                       PassoRoteiro::processando().para("R-4099"), PassoRoteiro::aceitar()});
        envia(d);
    });
    ASSERT_EQ(situacaoMes(), "PR");
    // Done between two openings, so the new form finds a row in processing that has no protocol to
    // ask about.
    sql("UPDATE KAVRO_FIS.REINF_EVENTO SET NUMERO_PROTOCOLO = NULL WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = "
        "'R4099'",
        {marco});
    script->clear();
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        const std::size_t antes = totalPedidos();
        clicaLink(d.painel(EnumTipoEvento::teR4099)->lblConsulta);
        ASSERT_EQ(script->shown().size(), 1u);
        EXPECT_EQ(script->shown()[0].text,
                  QString::fromUtf8("Não foi encontrado o número de protocolo do fechamento atual. Favor consultar o "
                                    "administrador do sistema."));
        EXPECT_EQ(script->shown()[0].caption, "Consultar Fechamento");
        EXPECT_EQ(script->shown()[0].icon, ui::MessageIcon::Error);
        // The missing protocol is noticed before any query goes out.
        EXPECT_EQ(totalPedidos(), antes);
        EXPECT_EQ(situacaoMes(), "PR");
    });
}

TEST_F(Fechamento, R2010RejeitadoDeixaFechadoComOPainelVermelho)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        // The first R-2010 is received and its query answers with a rejection; the last step
        // accepts the others.
        fake->roteiro({PassoRoteiro::aceitar().para("R-2010"),
                       PassoRoteiro::rejeitar({{"MS1234", "Serviço inválido", "/Reinf/evtServTom"}}).para("R-2010"),
                       PassoRoteiro::aceitar()});
        envia(d);
        const auto p = pedidos();
        // A rejected event keeps the closings from going out, so the month stays "FE" without
        // transmission data and can be sent again after a correction.
        EXPECT_EQ(std::count(p.begin(), p.end(), "POST R-2099"), 0);
        EXPECT_EQ(situacaoMes(), "FE");
        EXPECT_EQ(mes("USUARIO_TRANSMISSAO"), "");
        EXPECT_EQ(mes("DATA_TRANSMISSAO"), "");
        EXPECT_EQ(cor(d, EnumTipoEvento::teR2010), vermelho);
        EXPECT_TRUE(d.painel(EnumTipoEvento::teR2010)->lblErro->isVisible());
        EXPECT_TRUE(d.btnEnviar->isEnabled());
        EXPECT_EQ(d.btnFechar->text(), "Reabrir");
    });
}

// After an outage an R-4010 row keeps its protocol without a result ("P"): the rest is sent, both
// closings are held back by it, and the send says which row and that its panel's "consultar"
// asks again; once asked and authorized, the next send closes the month.
TEST_F(Fechamento, FechamentoRetidoPorLinhaEmProcessamentoDizQualELinkConsultar)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        // One R-4010 gets "still processing" and every later answer accepts, so exactly this row
        // is left in "P" at the end of the send.
        fake->roteiro({PassoRoteiro::aceitar().para("R-4010"), PassoRoteiro::processando().para("R-4010"),
                       PassoRoteiro::aceitar()});
        script->clear();
        envia(d);
        const auto p = pedidos();
        // Neither closing went out, while the R-4080 below did: a row left in processing does not
        // stop the events after it, just the closings.
        EXPECT_EQ(std::count(p.begin(), p.end(), "POST R-2099") + std::count(p.begin(), p.end(), "POST R-4099"), 0);
        EXPECT_EQ(std::count(p.begin(), p.end(), "POST R-4080"), 1);
        // The script leaves a single row in "P", so the query needs no further condition; its
        // identifier and protocol are what the message has to name.
        const std::string id = banco("SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = "
                                     + std::to_string(marco) + " AND SITUACAO_RFB = 'P'");
        const std::string protocolo = banco("SELECT NUMERO_PROTOCOLO FROM KAVRO_FIS.REINF_EVENTO"
                                            " WHERE ID_REINF_EVENTO = "
                                            + id);
        ASSERT_FALSE(protocolo.empty());
        EXPECT_EQ(banco("SELECT TIPO_EVENTO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = " + id), "R4010");
        // The casts to the common base give the list one element type. Both closings must name the
        // same row as the reason they were held back, and their state stays at -1, as they were
        // not sent.
        for (const reinf::TEventoFechamento* f :
             {static_cast<const reinf::TEventoFechamento*>(&d.FReinf->Evento2099()),
              static_cast<const reinf::TEventoFechamento*>(&d.FReinf->Evento4099())}) {
            EXPECT_EQ(f->Status(), -1);
            ASSERT_EQ(f->RetidoPor().size(), 1u);
            EXPECT_EQ(f->RetidoPor()[0].tipoEvento, "R4010");
            EXPECT_EQ(f->RetidoPor()[0].idEvento, std::stoll(id));
        }
        EXPECT_EQ(situacaoMes(), "FE");
        // The first dialog is the question about sending, the second is the notice.
        ASSERT_EQ(script->shown().size(), 2u) << script->texts().join('|').toStdString();
        const ShownDialog& aviso = script->shown()[1];
        EXPECT_EQ(aviso.text,
                  QString::fromUtf8("Atenção! Os fechamentos R-2099 e R-4099 não foram enviados: aguardam o resultado "
                                    "da Receita para o evento abaixo, ainda em processamento.\rR-4010, registro ")
                      + QString::fromStdString(id) + QStringLiteral(", protocolo ") + QString::fromStdString(protocolo)
                      + QString::fromUtf8("\rO link \"consultar\" do painel do evento consulta a Receita novamente; "
                                          "com o evento autorizado, envie outra vez."));
        EXPECT_EQ(aviso.caption, QString::fromUtf8("Enviar Apuração"));
        EXPECT_EQ(aviso.icon, ui::MessageIcon::Warning);
        EXPECT_EQ(aviso.boxButtons, ui::MessageButtons::OK);
        // The link the message names is there, and its query authorizes the row.
        script->clear();
        clicaLink(d.painel(EnumTipoEvento::teR4010)->lblConsulta);
        EXPECT_EQ(banco("SELECT SITUACAO_RFB FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = " + id), "A");
        // The next send closes the month and has nothing to warn about.
        script->clear();
        const std::size_t antes = totalPedidos();
        envia(d);
        // Only the two closings are left to send: the events authorized by the first send are not
        // sent a second time.
        EXPECT_EQ(pedidos(antes), (std::vector<std::string>{"POST R-2099", "GET", "POST R-4099", "GET"}));
        EXPECT_EQ(situacaoMes(), "EV");
        // Just the question, so the notice does not come back once nothing holds the closings any
        // more.
        EXPECT_EQ(script->shown().size(), 1u) << script->texts().join('|').toStdString();
        EXPECT_TRUE(d.FReinf->Evento2099().RetidoPor().empty());
    });
}

// A closing held back by a rejected row ("NE") is the authority's answer shown on the panel: the
// send adds no message.
TEST_F(Fechamento, FechamentoRetidoPorLinhaRejeitadaNaoDaAviso)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        // Unlike the test before, the R-4010 gets a final answer, a rejection, so there is no
        // result to wait for.
        fake->roteiro({PassoRoteiro::aceitar().para("R-4010"),
                       PassoRoteiro::rejeitar({{"MS1234", "Pagamento inválido", "/Reinf/evtRetPF"}}).para("R-4010"),
                       PassoRoteiro::aceitar()});
        script->clear();
        envia(d);
        EXPECT_EQ(situacaoUltimo("R4099"), "NE");
        // RetidoPor lists rows whose result is still awaited; a rejected one does not appear in
        // it, and that is why no notice follows the question.
        EXPECT_TRUE(d.FReinf->Evento4099().RetidoPor().empty());
        EXPECT_EQ(script->shown().size(), 1u) << script->texts().join('|').toStdString();
    });
}

// The engine's transmission error reaches the error handler after the refreshes; nothing derived.
TEST_F(Fechamento, ErroDeTransmissaoNaoMudaASituacao)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        // Changed after closing, with the form already open. That no request arrives shows that
        // the send fails before it reaches the authority.
        sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = '/nao/existe.pfx' WHERE CODIGO_EMPRESA = 1");
        envia(d);
        EXPECT_EQ(totalPedidos(), 0u);
        EXPECT_EQ(situacaoMes(), "FE");
        EXPECT_TRUE(d.btnEnviar->isEnabled());
        // The handler is attached again: a second send asks again.
        script->clear();
        // Answered No, since the test wants to see just that the button asks again and not a
        // second failing send.
        script->answer(ui::DialogResult::No);
        clica(d.btnEnviar);
        EXPECT_EQ(script->shown().size(), 1u);
    });
}

// Another session holds March: "Fechar" and "Enviar" are refused with who holds it, since when and
// from when it counts as abandoned, the month stays as it was and nothing goes to the authority.
TEST_F(Fechamento, MesEmUsoPorOutraSessaoRecusaFecharEEnviar)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        // Writes the reservation as another session would leave it. It is called twice, because
        // the rows are deleted in between to let the closing through.
        const auto ocupa = [&] {
            sql("INSERT INTO KAVRO_FIS.REINF_APURACAO_RESERVA (ID_REINF_APURACAO, USUARIO, MAQUINA, PROCESSO,"
                " INICIO, RENOVACAO, ACAO) VALUES (?1, 'FISCAL', 'estacao-fiscal', 4711, '2026-12-15 11:38:07',"
                " '2026-12-15 11:59:00', 'Enviar Eventos')",
                {marco});
        };
        const QString emUso = QString::fromUtf8("A apuração %1 está em uso por FISCAL em estacao-fiscal (processo 4711)"
                                                " desde 15/12/2026 11:38:07 (Enviar Eventos); aguarde o término e"
                                                " tente de novo. Se a reserva continuar sem mudança, ela será tida"
                                                " como abandonada a partir de ")
                                  .arg(marco);
        // The text between the two ends is the time from which the reservation counts as
        // abandoned; it is left out of the comparison and just the fixed parts around it are
        // checked.
        const auto recusa = [&](const QString& texto) {
            return texto.startsWith(emUso) && texto.endsWith(QString::fromUtf8(" (horário desta máquina)."));
        };
        ocupa();
        script->clear();
        fecha(d);
        EXPECT_EQ(situacaoMes(), "AB");
        ASSERT_EQ(script->texts().size(), 1);
        // The closing's message has the heading "Atenção!" and a line break in front, 8 + 1 = 9
        // characters, which mid(9) cuts off before the common text is compared.
        EXPECT_TRUE(script->texts()[0].startsWith(QString::fromUtf8("Atenção!\r")) && recusa(script->texts()[0].mid(9)))
            << script->texts()[0].toStdString();
        // With the reservation gone the same click closes the month, so the refusal came from the
        // reservation alone. It is then put back to try the send.
        sql("DELETE FROM KAVRO_FIS.REINF_APURACAO_RESERVA");
        fecha(d);
        ASSERT_EQ(situacaoMes(), "FE");
        ocupa();
        script->clear();
        envia(d);
        EXPECT_EQ(totalPedidos(), 0u);
        EXPECT_EQ(situacaoMes(), "FE");
        ASSERT_FALSE(script->texts().isEmpty());
        EXPECT_TRUE(recusa(script->texts().back())) << script->texts().back().toStdString();
        EXPECT_TRUE(d.btnEnviar->isEnabled());
    });
}

TEST_F(Fechamento, ReaberturaComR4099FalhandoGuardaOR2098Aceito)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        envia(d);
        ASSERT_EQ(situacaoMes(), "EV");
        script->clear();
        // Just the R-4099 step is made to fail; the R-2098 sent before it is answered as usual.
        fake->roteiro({PassoRoteiro::fechar().para("R-4099")});
        const std::size_t antes = totalPedidos();
        script->answer(ui::DialogResult::Yes);
        clica(d.btnFechar);
        EXPECT_EQ(pedidos(antes).at(0), "POST R-2098");
        EXPECT_EQ(situacaoUltimo("R2098"), "A");
        // The authority has reopened one series and not the other, so the month stays "EV", in the
        // database and in the form's row, while the accepted R-2098 is kept.
        EXPECT_EQ(situacaoMes(), "EV");
        EXPECT_EQ(d.MainTable->FieldByName("SITUACAO").AsString(), "EV");
        ASSERT_EQ(script->shown().size(), 2u) << script->texts().join('|').toStdString();
        EXPECT_TRUE(script->shown()[1].text.startsWith("Atenção!\r")) << script->shown()[1].text.toStdString();
        EXPECT_EQ(script->shown()[1].caption, QString::fromUtf8("Apuração Reinf"));
        EXPECT_EQ(script->shown()[1].icon, ui::MessageIcon::Error);
    });
}

// ---- a closing that fails after the row's post ---------------------------------------------------

TEST_F(Fechamento, FechamentoQueFalhaDepoisDoPostVoltaAoAberto)
{
    // A pending exclusion: its warning comes after the post, and fails there.
    const std::string r2010 =
        banco("SELECT MAX(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R2010'"
              " AND ID_REINF_APURACAO = "
              + std::to_string(marco));
    // An exclusion not yet sent ("NE") that refers to an R-2010 of March; its presence is what
    // makes the closing show the warning in which this test fails.
    sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
        " ID_REINF_EVENTO_REFERENCIA) VALUES (990001, ?1, 'R9000', 'NE', ?2)",
        {marco, std::stoll(r2010)});
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        // Throws at the moment the warning is shown, and lets other dialogs pass, so the failure
        // happens after the closed row has been posted.
        script->onShow([](const ShownDialog& s) {
            if (s.text.contains(QString::fromUtf8("ainda não foram excluídos")))
                throw core::Error("disco cheio");
        });
        fecha(d);
        script->onShow(nullptr);
        const QStringList textos = script->texts();
        // The single text is the error: the warning that threw did not get as far as being
        // recorded.
        ASSERT_EQ(textos.size(), 1) << textos.join('|').toStdString();
        EXPECT_EQ(textos[0], QString::fromUtf8("Atenção!\rdisco cheio"));
        EXPECT_EQ(script->shown()[0].caption, QString::fromUtf8("Apuração Reinf"));
        EXPECT_EQ(script->shown()[0].icon, ui::MessageIcon::Error);
        // The closing is taken back as a whole: the state and the user are cleared, the R-2099
        // made for it is gone, and the form's row shows the same and is editable again.
        EXPECT_EQ(situacaoMes(), "AB");
        EXPECT_EQ(mes("USUARIO_FECHAMENTO"), "");
        EXPECT_EQ(banco(
                      "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO = 'R2099' AND ID_REINF_APURACAO = "
                      + std::to_string(marco)),
                  "0");
        EXPECT_EQ(d.MainTable->FieldByName("SITUACAO").AsString(), "AB");
        EXPECT_EQ(d.MainTable->FieldByName("USUARIO_FECHAMENTO").AsString(), "");
        EXPECT_EQ(d.MainTable->State(), db::DataSetState::Edit);
        EXPECT_EQ(d.btnFechar->text(), "Fechar");
        EXPECT_TRUE(d.btnApurar->isEnabled());
        // A later save keeps the open month.
        d.MainTable->FieldByName("CONTATO_NOME").setAsString("Maria");
        // Saving writes the form's row to the database. Had the row kept the values of the failed
        // closing, this would bring them back; the checks after the form closes show the month
        // still open.
        clica(d.B_Grava);
        EXPECT_FALSE(d.isVisible()) << script->texts().join('|').toStdString();
    });
    EXPECT_EQ(situacaoMes(), "AB");
    EXPECT_EQ(mes("CONTATO_NOME"), "Maria");
}

// ---- exclusions after a closing ------------------------------------------------------------------

TEST_F(Fechamento, AvisosDasExclusoesNaoDesfazemOFechamento)
{
    const std::string ultimoR2010 = banco("SELECT MAX(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO WHERE TIPO_EVENTO ="
                                          " 'R2010' AND ID_REINF_APURACAO = "
                                          + std::to_string(marco));
    // An exclusion already authorized ("A") of the latest R-2010, so the month has no valid event
    // of that kind after it.
    sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
        " ID_REINF_EVENTO_REFERENCIA) VALUES (990002, ?1, 'R9000', 'A', ?2)",
        {marco, std::stoll(ultimoR2010)});
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        ASSERT_EQ(script->shown().size(), 1u) << script->texts().join('|').toStdString();
        const ShownDialog& aviso = script->shown()[0];
        EXPECT_EQ(aviso.kind, ShownDialog::Kind::MessageDlg);
        EXPECT_EQ(aviso.type, ui::MsgDlgType::Warning);
        EXPECT_EQ(aviso.buttons, ui::MsgDlgButtons(ui::MsgDlgBtn::OK));
        EXPECT_EQ(aviso.text,
                  QString::fromUtf8("Atenção: Não foi possivél realizar o fechamento completo porque houve a "
                                    "exclusão no eventos R2010. Para prosseguir com o fechamento, por "
                                    "favor realize a apuração do R2010 novamente."));
        // The warning informs without undoing: the month is closed, although the validation itself
        // returns false.
        EXPECT_EQ(situacaoMes(), "FE");
        EXPECT_FALSE(d.ValidacaoRegistroR9000());

        // A later R-2010 row lifts the warning; a pending exclusion gives its own.
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB)"
            " VALUES (990003, ?1, 'R2010', 'NE')",
            {marco});
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB,"
            " ID_REINF_EVENTO_REFERENCIA) VALUES (990004, ?1, 'R9000', 'NE', 990003)",
            {marco});
        script->clear();
        // Returns true although it shows a warning: a pending exclusion is reported but does not
        // fail the validation, whereas the authorized one above did.
        EXPECT_TRUE(d.ValidacaoRegistroR9000());
        EXPECT_EQ(script->texts(),
                  QStringList{QString::fromUtf8("Atenção: Existe Registros de exclusão que ainda não "
                                                "foram excluídos.")});
        EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Warning);
    });
}

// ---- the kind consultation, the conversions and the guard ----------------------------------------

TEST_F(Fechamento, ConsultaDoTipoConsultaCadaProtocoloEIgnoraFalhas)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        // Nothing processing: nothing asked, the message all the same.
        script->clear();
        d.consultarRegistros(EnumTipoEvento::teR2010);
        EXPECT_EQ(totalPedidos(), 0u);
        ASSERT_EQ(script->shown().size(), 1u);
        EXPECT_EQ(script->shown()[0].text, "Finalizada a Consulta R2010");
        EXPECT_EQ(script->shown()[0].caption, "Consultar Registro");
        EXPECT_EQ(script->shown()[0].boxButtons, ui::MessageButtons::OK);
        // The closing's own kind runs nothing.
        script->clear();
        // Closings are not handled by the query by kind, so not even the final message is shown.
        d.consultarRegistros(EnumTipoEvento::teR2099);
        EXPECT_TRUE(script->shown().empty());

        // Both R-2010 left processing, then the send stops at the closings.
        fake->roteiro({PassoRoteiro::aceitar().para("R-2010"), PassoRoteiro::processando().para("R-2010"),
                       PassoRoteiro::aceitar().para("R-2010"), PassoRoteiro::processando().para("R-2010"),
                       PassoRoteiro::aceitar()});
        envia(d);
        ASSERT_EQ(situacaoUltimo("R2010"), "P");
        EXPECT_EQ(situacaoMes(), "FE");
        // The first query fails, the second authorizes.
        fake->roteiro({PassoRoteiro::erroHttp(500, "<erro/>"), PassoRoteiro::aceitar()});
        script->clear();
        const std::size_t antes = totalPedidos();
        clicaLink(d.painel(EnumTipoEvento::teR2010)->lblConsulta);
        EXPECT_EQ(pedidos(antes), (std::vector<std::string>{"GET", "GET"}));
        // The inner query sorts by identifier before the states are joined, so "P,A" says that the
        // first row is still waiting and the second has its result.
        EXPECT_EQ(banco("SELECT GROUP_CONCAT(SITUACAO_RFB, ',') FROM (SELECT SITUACAO_RFB FROM KAVRO_FIS.REINF_EVENTO"
                        " WHERE TIPO_EVENTO = 'R2010' AND ID_REINF_APURACAO = "
                        + std::to_string(marco) + " ORDER BY ID_REINF_EVENTO)"),
                  "P,A");
        // The failed query is not reported: the row simply keeps its "P" and can be asked about
        // again.
        EXPECT_EQ(script->texts(), QStringList{"Finalizada a Consulta R2010"});
        EXPECT_EQ(situacaoMes(), "FE");
    });
}

TEST_F(Fechamento, ConsultaDoTipoDizOResultadoQueNaoSePodeGravar)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        fake->roteiro({PassoRoteiro::aceitar().para("R-2010"), PassoRoteiro::processando().para("R-2010"),
                       PassoRoteiro::aceitar().para("R-2010"), PassoRoteiro::processando().para("R-2010"),
                       PassoRoteiro::aceitar()});
        envia(d);
        ASSERT_EQ(situacaoUltimo("R2010"), "P");
        // The first row's result is read and its write refused; the second is recorded all the same.
        const std::string primeira = banco("SELECT MIN(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO WHERE"
                                           " TIPO_EVENTO = 'R2010' AND ID_REINF_APURACAO = "
                                           + std::to_string(marco));
        // Makes the database refuse a new state for this one row, so the authority's answer
        // arrives but cannot be stored. It is dropped right after the click, before the test goes
        // on.
        sql("CREATE TEMP TRIGGER RECUSA BEFORE UPDATE OF SITUACAO_RFB ON KAVRO_FIS.REINF_EVENTO WHEN"
            " NEW.ID_REINF_EVENTO = "
            + primeira + " BEGIN SELECT RAISE(ABORT, 'gravação recusada'); END");
        fake->roteiro({PassoRoteiro::aceitar()});
        script->clear();
        const std::size_t antes = totalPedidos();
        clicaLink(d.painel(EnumTipoEvento::teR2010)->lblConsulta);
        sql("DROP TRIGGER RECUSA");
        EXPECT_EQ(pedidos(antes), (std::vector<std::string>{"GET", "GET"}));
        EXPECT_EQ(banco("SELECT GROUP_CONCAT(SITUACAO_RFB, ',') FROM (SELECT SITUACAO_RFB FROM KAVRO_FIS.REINF_EVENTO"
                        " WHERE TIPO_EVENTO = 'R2010' AND ID_REINF_APURACAO = "
                        + std::to_string(marco) + " ORDER BY ID_REINF_EVENTO)"),
                  "P,A");
        const QStringList textos = script->texts();
        // The message that the query has ended comes first and the refused write after it. In
        // contrast to a failed request, a result that was read and could not be stored is
        // reported.
        ASSERT_EQ(textos.size(), 2) << textos.join('|').toStdString();
        EXPECT_EQ(textos[0], "Finalizada a Consulta R2010");
        EXPECT_TRUE(textos[1].contains(QString::fromUtf8("gravação recusada"))) << textos[1].toStdString();
    });
}

TEST_F(Fechamento, ConversoesDoTipoDeEvento)
{
    abreMes([](TF_ApuracaoReinfDetalhes& d) {
        // Both spellings are understood, with and without the hyphen, while the way back gives the
        // one without.
        EXPECT_EQ(d.tipoEvento("R2060"), EnumTipoEvento::teR2060);
        EXPECT_EQ(d.tipoEvento("R-4099"), EnumTipoEvento::teR4099);
        EXPECT_EQ(d.tipoEventoStr(EnumTipoEvento::teR9000), "R9000");
        // A text that names no kind raises an error with this message instead of giving some
        // default.
        EXPECT_EQ(reinfteste::erroDe([&] { d.tipoEvento("Rxyz"); }),
                  "Não foi possivel converter o texto do tipo de evento");
        EXPECT_EQ(d.statusFechamento(EnumTipoEvento::teR4099, 0), 0);
    });
}

TEST_F(Fechamento, SegundoCliqueDuranteAAcaoNaoFazNada)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        script->clear();
        // The second click is made while the question of the first is on display. The counter
        // limits it to the first dialog, so a question that did appear twice would not start an
        // endless chain.
        int cliques = 0;
        script->onShow([&](const ShownDialog&) {
            if (cliques++ == 0)
                clica(d.btnEnviar);
        });
        script->answer(ui::DialogResult::No);
        clica(d.btnEnviar);
        script->onShow(nullptr);
        // The click made during the question opened no dialog of its own, and one answer was
        // enough for both clicks.
        EXPECT_EQ(script->shown().size(), 1u);
        EXPECT_EQ(script->unanswered(), 0);
        EXPECT_EQ(totalPedidos(), 0u);
        // Attached again at the end.
        script->clear();
        script->answer(ui::DialogResult::No);
        clica(d.btnEnviar);
        EXPECT_EQ(script->shown().size(), 1u);
    });
}

// ---- exclusions the authority refuses -------------------------------------------------------------

TEST_F(Fechamento, ExclusaoRecusadaDeQuatroLinhasDeUmEventoUmEnvioEUmaMensagem)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        envia(d);
        ASSERT_EQ(situacaoMes(), "EV");
        script->clear();
        // The month is reopened at the authority, so that its events are authorized and its rows
        // can still be excluded.
        script->answer(ui::DialogResult::Yes);
        clica(d.btnFechar);
        ASSERT_EQ(situacaoMes(), "AB");
        // Four R-4020 rows of one authorized event.
        const std::string m = std::to_string(marco);
        const std::string evento =
            banco("SELECT MIN(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_APURACAO = " + m);
        // All R-4020 rows of the month are put on one event, so that the exclusion has several
        // rows but a single event to exclude.
        sql("UPDATE KAVRO_FIS.REINF_4020 SET ID_REINF_EVENTO = " + evento + " WHERE ID_REINF_APURACAO = " + m);
        // Fills up to four rows. With one row to start from, n runs through 1, 2 and 3, and the
        // copies get its identifier plus 100001, 100002 and 100003. Going through a temporary
        // table allows the key to be changed without listing the columns.
        for (int n = std::stoi(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_APURACAO = " + m));
             n < 4; ++n) {
            sql("CREATE TEMP TABLE COPIA AS SELECT * FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_APURACAO = " + m
                + " LIMIT 1");
            sql("UPDATE COPIA SET ID_REINF_4020 = ID_REINF_4020 + 100000 + " + std::to_string(n));
            sql("INSERT INTO KAVRO_FIS.REINF_4020 SELECT * FROM COPIA");
            sql("DROP TABLE COPIA");
        }
        ASSERT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_EVENTO = " + evento), "4");
        // The rows were changed behind the form's back, so its query is opened again to see them.
        d.Qr_R4020.Close();
        d.Qr_R4020.Open();

        fake->roteiro({PassoRoteiro::aceitar().para("R-9000"),
                       PassoRoteiro::rejeitar({{"MS0099", "Recibo inexistente"}}).para("R-9000")});
        const std::size_t antes = totalPedidos();
        script->clear();
        script->answer(ui::DialogResult::Yes);
        d.BtnExcluirR4020Click();
        // One exclusion with one query for all four rows, because they share the event.
        EXPECT_EQ(pedidos(antes), (std::vector<std::string>{"POST R-9000", "GET"}));
        // The message names the exclusion event itself, so its identifier is looked up through the
        // event it refers to.
        const std::string r9000 = banco("SELECT MAX(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO"
                                        " WHERE TIPO_EVENTO = 'R9000' AND ID_REINF_EVENTO_REFERENCIA = "
                                        + evento);
        ASSERT_EQ(script->shown().size(), 2u) << script->texts().join('|').toStdString();
        const ShownDialog& aviso = script->shown()[1];
        EXPECT_EQ(aviso.text,
                  QString::fromUtf8("A Receita não aceitou a exclusão:\rR-9000 (registro %1, exclusão do "
                                    "R-4020): MS0099 - Recibo inexistente /Reinf")
                      .arg(r9000.c_str()));
        EXPECT_EQ(aviso.caption, QString::fromUtf8("Exclusão na Receita"));
        EXPECT_EQ(aviso.icon, ui::MessageIcon::Warning);
        // Rejected: the rows keep their authorized event.
        EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_EVENTO = " + evento), "4");
        // The family action leaves the apportionment row edited: the exit asks to save it.
        script->clear();
        // Used by the "Sair" that abreMes clicks once these steps are over.
        script->answer(ui::DialogResult::Yes);
    });
}

TEST_F(Fechamento, RetificarRecusadoMantemALinhaAutorizadaETravadaEAceitoALibera)
{
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        envia(d);
        script->clear();
        script->answer(ui::DialogResult::Yes);
        clica(d.btnFechar);
        ASSERT_EQ(situacaoMes(), "AB");
        // Holds a grid's query by reference together with its action and buttons, so one loop
        // covers both families. The lambdas capture the form, so the cases are valid only while it
        // is open.
        struct Caso {
            const char* tipo;
            db::Query& grade;
            std::function<void()> retificar;
            QPushButton* alterar;
            QPushButton* remover;
        };
        const Caso casos[] = {
            {"R-2050", d.qry2050, [&d] { d.btnExcluir2050ReceitaClick(); }, d.btnAlterar2050, d.btnRemover2050},
            {"R-2060", d.qry2060, [&d] { d.btnExcluir2060ReceitaClick(); }, d.btnAlterar2060, d.btnRemover2060},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.tipo);
            // The query is read again before looking at it, as the state comes from the events and
            // not from the grid's own rows.
            d.reabreGrade(c.grade);
            ASSERT_FALSE(c.grade.IsEmpty());
            ASSERT_EQ(c.grade.FieldByName("SITUACAO_RFB").AsString(), "A");
            fake->roteiro({PassoRoteiro::aceitar().para("R-9000"),
                           PassoRoteiro::rejeitar({{"MS0099", "Recibo inexistente"}}).para("R-9000")});
            script->clear();
            script->answer(ui::DialogResult::Yes);
            c.retificar();
            // The question and the refusal; after the accepted try below there is just the
            // question.
            ASSERT_EQ(script->shown().size(), 2u) << script->texts().join('|').toStdString();
            EXPECT_TRUE(script->shown()[1].text.contains("MS0099 - Recibo inexistente"));
            // Still authorized at the authority: shown so, and locked.
            d.reabreGrade(c.grade);
            EXPECT_EQ(c.grade.FieldByName("SITUACAO_RFB").AsString(), "A");
            // The row is still authorized at the authority, so changing or removing it here would
            // part the two.
            EXPECT_FALSE(c.alterar->isEnabled());
            EXPECT_FALSE(c.remover->isEnabled());

            // Accepted the next time: the row is released, as before.
            fake->roteiro({});
            script->clear();
            script->answer(ui::DialogResult::Yes);
            c.retificar();
            EXPECT_EQ(script->shown().size(), 1u) << script->texts().join('|').toStdString();
            d.reabreGrade(c.grade);
            EXPECT_NE(c.grade.FieldByName("SITUACAO_RFB").AsString(), "A");
        }
    });
}

TEST_F(Fechamento, ExclusaoRecusadaEmCadaFamiliaDeixaAGradeComOEstadoGravado)
{
    // Runs every exclusion whose result a grid shows against the same refusal. It compares the
    // grid before and after without reading it again, so it checks what the action itself leaves
    // on the screen.
    abreMes([this](TF_ApuracaoReinfDetalhes& d) {
        fecha(d);
        envia(d);
        script->clear();
        script->answer(ui::DialogResult::Yes);
        clica(d.btnFechar);
        ASSERT_EQ(situacaoMes(), "AB");
        const auto pagina = [](QTabWidget* abas, QWidget* aba) {
            abas->setCurrentWidget(aba);
            QApplication::processEvents();
        };
        // The helpers build on each other: this one selects the apportionment page and then one of
        // its events, and `dirf` goes one level deeper into the DIRF pages.
        const auto apuracao = [&d, pagina](QWidget* aba) {
            pagina(d.pgctrlApuracao, d.tbApuracao);
            pagina(d.pgctrlEventos, aba);
        };
        const auto dirf = [&d, apuracao, pagina](QWidget* aba) {
            apuracao(d.tbDirf);
            pagina(d.PgC_Dirf, aba);
        };
        const QString excluirRegistro = QString::fromUtf8("Deseja excuir Registro Gerado?");
        struct Caso {
            const char* nome;
            std::function<void()> abre;
            ui::GridView* grade;
            // The grids show the state under different fields, either as a code such as "A" or as
            // a description such as "Autorizado", so each case names the field together with the
            // value it expects.
            const char* campo; ///< what the grid shows of the state
            const char* autorizado;
            std::function<void()> exclui; ///< the clicks of the action
            QString pergunta; ///< asked again on the authorized row
        };
        const Caso casos[] = {
            {"R-1050 Remover", [&] { pagina(d.pgctrlApuracao, d.tbParametros); }, d.grdEntidade1050,
             "SITUACAO_RFB_DESC", "Autorizado", [&] { clica(d.btnRemover1050); }, excluirRegistro},
            {"R-2010 Apurar", [&] { apuracao(d.tbServicosTomados); }, d.grdServicosTomados, "SIT_EVENTO", "A",
             [&] { clica(d.btnApurarServicosTomados); }, reinf::textoW1()},
            {"R-2050 Retificar Evento", [&] { apuracao(d.tbProducaoRural); }, d.grdR2050, "SIT_EVENTO", "A",
             [&] { clica(d.btnExcluir2050Receita); },
             reinf::descritorFamilia(reinf::FamiliaReinf::R2050).perguntaRetificar},
            {"R-2055 Excluir", [&] { apuracao(d.tbAquisicaoProducaoRural); }, d.grd2055, "SIT_EVENTO", "A",
             [&] { clica(d.btnLimparProducaoRural); }, reinf::textoW2()},
            {"R-2060 Retificar Evento", [&] { apuracao(d.tbCPRB); }, d.cxGrid1, "SIT_EVENTO", "A",
             [&] { clica(d.btnExcluir2060Receita); },
             reinf::descritorFamilia(reinf::FamiliaReinf::R2060).perguntaRetificar},
            {"R-4010 Excluir", [&] { dirf(d.TbS_R4010); }, d.Grid_R4010, "SITUACAO_RFB_DESC", "Autorizado",
             [&] { clica(d.BtnExcluirR4010); }, reinf::textoW2()},
            {"R-4010 Exclui Item", [&] { dirf(d.TbS_R4010); }, d.Grid_R4010, "SITUACAO_RFB_DESC", "Autorizado",
             [&] {
                 // Excluding items works on selected rows, so they are selected again at every run
                 // of the action, for the refused try and for the repeated one.
                 clica(d.btnSelecionaTodosR4010);
                 clica(d.btnItemExcluirR4010);
             },
             excluirRegistro},
            {"R-4020 Excluir", [&] { dirf(d.TbS_R4020); }, d.Grid_R4020, "SITUACAO_RFB_DESC", "Autorizado",
             [&] { clica(d.BtnExcluirR4020); }, reinf::textoW2()},
            {"R-4020 Exclui Item", [&] { dirf(d.TbS_R4020); }, d.Grid_R4020, "SITUACAO_RFB_DESC", "Autorizado",
             [&] {
                 clica(d.btnSelecionaTodosR4020);
                 clica(d.btnItemExcluirR4020);
             },
             excluirRegistro},
            {"R-4040 Exclui Item", [&] { dirf(d.TbS_R4040); }, d.Grid_R4040, "SITUACAO_RFB", "A",
             [&] { clica(d.BtnExcluirR4040); }, excluirRegistro},
            {"R-4080 Exclui Item", [&] { dirf(d.TbS_R4080); }, d.Grid_R4080, "SITUACAO_RFB", "A",
             [&] { clica(d.BtnExcluirR4080); }, excluirRegistro},
        };
        // What the grid shows of the state, row by row, as the form left it (never reopened here).
        const auto estados = [](const Caso& c) {
            QStringList r;
            const ui::GridColumn* coluna = c.grade->columnByField(QLatin1String(c.campo));
            // Group headings are skipped, since they carry no state. When the field has a column
            // its displayed text is taken, otherwise the row's value.
            for (int linha = 0; linha < c.grade->ViewRowCount(); ++linha)
                if (!c.grade->isGroupRow(linha))
                    r << (coluna ? c.grade->displayedText(linha, *coluna)
                                 : c.grade->displayedValue(linha, QLatin1String(c.campo)).toString());
            return r;
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            c.abre();
            const QStringList antes = estados(c);
            ASSERT_FALSE(antes.isEmpty());
            // Each case needs all its rows authorized at the start; the earlier cases were
            // refused, so they must have left the data as it was.
            ASSERT_EQ(antes.count(QLatin1String(c.autorizado)), antes.size()) << antes.join('|').toStdString();
            // Serves the failure output: it prints the requests this case made.
            const std::size_t pedidosAntes = totalPedidos();
            fake->roteiro({PassoRoteiro::aceitar().para("R-9000"),
                           PassoRoteiro::rejeitar({{"MS0099", "Recibo inexistente"}}).para("R-9000")});
            script->clear();
            script->answer(ui::DialogResult::Yes);
            c.exclui();
            EXPECT_TRUE(script->texts().join('|').contains("MS0099 - Recibo inexistente"))
                << script->texts().join('|').toStdString() << " / " << testing::PrintToString(pedidos(pedidosAntes));
            // The store still holds the authorized event: so does the grid, every row kept.
            EXPECT_EQ(estados(c), antes);
            // And the next try asks what is asked of an authorized row.
            script->clear();
            // With No the second try shows its question and goes no further, so the next case
            // finds the same data.
            script->answer(ui::DialogResult::No);
            c.exclui();
            // The text is read from the first dialog, so the test stops here when none was shown.
            ASSERT_FALSE(script->shown().empty());
            EXPECT_EQ(script->shown()[0].text, c.pergunta);
            EXPECT_EQ(estados(c), antes);
        }
        // The family actions leave the apportionment row edited: the exit asks to save it.
        script->clear();
        script->answer(ui::DialogResult::Yes);
    });
}

// ---- reopenings the authority answers late --------------------------------------------------------

/// Whether the fake holds the series closed: its latest accepted event is a closing.
bool fechadaNoFake(const FakeAuthority& fake, bool serie2000)
{
    std::string ultimo;
    const auto reqs = fake.requisicoes();
    // Finds the body of the request that carried an event, since the list of accepted events does
    // not give it; an unknown identifier gives an empty text.
    const auto corpo = [&reqs](const std::string& id) {
        for (const auto& r : reqs)
            for (const auto& e : r.eventos)
                if (e.id == id)
                    return r.corpo;
        return std::string();
    };
    // The last accepted event of the series decides. After R-2099 and then R-2098 the series 2000
    // ends on "R-2098" and counts as open.
    for (const auto& a : fake.aceitos()) {
        if (serie2000 && (a.tipoEvento == "R-2099" || a.tipoEvento == "R-2098"))
            ultimo = a.tipoEvento;
        // The series 4000 has no reopening event of its own: R-4099 does both, so the fechRet in
        // its body has to tell them apart.
        if (!serie2000 && a.tipoEvento == "R-4099")
            ultimo = corpo(a.id).find("<fechRet>1</fechRet>") != std::string::npos ? "reabertura" : "fechamento";
    }
    // A series with no accepted closing or reopening leaves `ultimo` empty and so counts as open.
    return ultimo == (serie2000 ? "R-2099" : "fechamento");
}

// One scenario of the parameterized test. The name becomes part of the test's name and may hold
// only letters, digits and underscores. Writing `class` in the parameter type announces the
// fixture, which is defined just below.
struct CenarioReabertura {
    const char* nome;
    std::function<void(class ReaberturasNaReceita&)> executar;
};

// Adds to the closing fixture what the scenarios share. Their common rule is that the form must
// not show a month as open or sent while the authority holds it otherwise, and `concorda` compares
// the two sides.
class ReaberturasNaReceita : public Fechamento, public testing::WithParamInterface<CenarioReabertura> {
public:
    /// What the form shows and what the fake holds agree: EV with both series closed there, AB
    /// with both reopened.
    void concorda(const char* situacao)
    {
        // The month's state is checked first; a failed ASSERT returns, so the fake is not compared
        // with a state the test did not expect.
        ASSERT_EQ(situacaoMes(), situacao);
        const bool fechado = std::string(situacao) == "EV";
        EXPECT_EQ(fechadaNoFake(*fake, true), fechado);
        EXPECT_EQ(fechadaNoFake(*fake, false), fechado);
    }
    /// "Reabrir" answered Yes: the error message it showed, empty when none.
    QString reabre(TF_ApuracaoReinfDetalhes& d)
    {
        script->clear();
        script->answer(ui::DialogResult::Yes);
        clica(d.btnFechar);
        // The first dialog is the question that was answered Yes, so an error can only be the
        // second; an empty text means that the reopening went through without one.
        return script->shown().size() > 1 ? script->shown()[1].text : QString();
    }
    void enviaOMes(TF_ApuracaoReinfDetalhes& d)
    {
        fecha(d);
        envia(d);
        concorda("EV");
    }
    std::string idUltimo(const char* tipo)
    {
        return banco("SELECT MAX(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = "
                     + std::to_string(marco) + " AND TIPO_EVENTO = '" + tipo + "'");
    }
    // Shows whether a repeated reopening made a second event or used the one already there.
    std::string quantos(const char* tipo)
    {
        return banco("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = " + std::to_string(marco)
                     + " AND TIPO_EVENTO = '" + tipo + "'");
    }
};

// The parameter brings the whole scenario along; the test body just runs it on this fixture.
TEST_P(ReaberturasNaReceita, AFormaMostraOQueAReceitaTem) { GetParam().executar(*this); }

const QString aguardando = QString::fromUtf8("aguardando o processamento da Receita");

const CenarioReabertura cenariosReabertura[] = {
    {"ReaberturaProcessandoUmaVezDepoisAceita",
     [](ReaberturasNaReceita& t) {
         t.abreMes([&t](TF_ApuracaoReinfDetalhes& d) {
             t.enviaOMes(d);
             // The R-2098 is received but its first query finds it still processing; everything
             // after that is accepted, the reopening of R-4099 included.
             t.fake->roteiro({PassoRoteiro::aceitar().para("R-2098"), PassoRoteiro::processando().para("R-2098"),
                              PassoRoteiro::aceitar()});
             const QString erro = t.reabre(d);
             EXPECT_TRUE(erro.startsWith(QString::fromUtf8("Atenção!\rA reabertura na Receita não foi concluída")))
                 << erro.toStdString();
             EXPECT_TRUE(
                 erro.contains(QStringLiteral("R-2098 (registro %1): ").arg(t.idUltimo("R2098").c_str()) + aguardando))
                 << erro.toStdString();
             // One series is still being processed, so the month keeps "EV" and the button goes on
             // offering to reopen.
             EXPECT_EQ(t.situacaoMes(), "EV");
             // Asked again, the authority has it: nothing more is sent and the month is open.
             t.fake->roteiro({});
             const std::size_t antes = t.totalPedidos();
             EXPECT_EQ(t.reabre(d), "");
             // A single GET: the R-2098 already received is asked about instead of being sent
             // again, and the R-4099 accepted in the first try is not repeated.
             EXPECT_EQ(t.pedidos(antes), std::vector<std::string>{"GET"});
             t.concorda("AB");
             EXPECT_EQ(t.quantos("R2098"), "1");
         });
     }},
    {"ReaberturaProcessandoDuranteUmaTentativaDeFechar",
     [](ReaberturasNaReceita& t) {
         t.abreMes([&t](TF_ApuracaoReinfDetalhes& d) {
             t.enviaOMes(d);
             t.fake->roteiro({PassoRoteiro::aceitar().para("R-4099"), PassoRoteiro::processando().para("R-4099")});
             const QString erro = t.reabre(d);
             EXPECT_TRUE(
                 erro.contains(QStringLiteral("R-4099 (registro %1): ").arg(t.idUltimo("R4099").c_str()) + aguardando))
                 << erro.toStdString();
             EXPECT_EQ(t.situacaoMes(), "EV");
         });
         // As an earlier version left such a month: open, its R-4099 reopening still processing.
         t.sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = 'AB' WHERE ID_REINF_APURACAO = ?1", {t.marco});
         // Counted before the attempt to close, to show that a refused closing leaves no new event
         // of either kind behind.
         const std::string r2099 = t.quantos("R2099");
         const std::string r4099 = t.quantos("R4099");
         t.abreMes([&t, &r2099, &r4099](TF_ApuracaoReinfDetalhes& d) {
             t.script->clear();
             t.fecha(d);
             ASSERT_EQ(t.script->shown().size(), 1u);
             const QString erro = t.script->shown()[0].text;
             EXPECT_TRUE(erro.startsWith(
                 QString::fromUtf8("Atenção!\rNão é possível fechar: a reabertura na Receita ainda não terminou:\r")))
                 << erro.toStdString();
             EXPECT_EQ(t.situacaoMes(), "AB");
             // No closing made while the reopening of its kind waits.
             EXPECT_EQ(t.quantos("R2099"), r2099);
             EXPECT_EQ(t.quantos("R4099"), r4099);

             // With its ordinary answers the fake now gives the reopening its result, so the
             // second attempt closes without any message.
             t.fake->roteiro({});
             t.script->clear();
             t.fecha(d);
             EXPECT_TRUE(t.script->shown().empty()) << t.script->texts().join('|').toStdString();
             ASSERT_EQ(t.situacaoMes(), "FE");
             t.envia(d);
             // After closing and sending again, both series must be closed at the fake as well, in
             // spite of the reopening that was late.
             t.concorda("EV");
         });
     }},
    {"R2098AindaProcessandoAoReabrirDeNovo",
     [](ReaberturasNaReceita& t) {
         t.abreMes([&t](TF_ApuracaoReinfDetalhes& d) {
             t.enviaOMes(d);
             // Two queries find the R-2098 still processing, one for each of the first two
             // presses; the third press gets it accepted.
             t.fake->roteiro({PassoRoteiro::aceitar().para("R-2098"), PassoRoteiro::processando().para("R-2098"),
                              PassoRoteiro::processando().para("R-2098"), PassoRoteiro::aceitar()});
             EXPECT_FALSE(t.reabre(d).isEmpty());
             EXPECT_EQ(t.situacaoMes(), "EV");
             // Pressed again while the authority still processes it: asked, never sent anew.
             std::size_t antes = t.totalPedidos();
             const QString erro = t.reabre(d);
             EXPECT_TRUE(erro.contains(aguardando)) << erro.toStdString();
             EXPECT_EQ(t.pedidos(antes), std::vector<std::string>{"GET"});
             EXPECT_EQ(t.situacaoMes(), "EV");
             antes = t.totalPedidos();
             EXPECT_EQ(t.reabre(d), "");
             EXPECT_EQ(t.pedidos(antes), std::vector<std::string>{"GET"});
             t.concorda("AB");
             // Three presses of the button, but a single R-2098.
             EXPECT_EQ(t.quantos("R2098"), "1");
         });
     }},
    {"FechamentoR4099ProcessandoDepoisReabertoEFechadoDeNovo",
     [](ReaberturasNaReceita& t) {
         t.abreMes([&t](TF_ApuracaoReinfDetalhes& d) {
             t.fecha(d);
             t.fake->roteiro({PassoRoteiro::aceitar().para("R-4099"), PassoRoteiro::processando().para("R-4099"),
                              PassoRoteiro::processando().para("R-4099"), PassoRoteiro::aceitar()});
             t.envia(d);
             ASSERT_EQ(t.situacaoMes(), "PR");
             // The link belongs to the fixture's static helper, called by class name because this
             // lambda is no member; its query turns the month from "PR" into "EV".
             ReaberturasNaReceita::clicaLink(d.painel(EnumTipoEvento::teR4099)->lblConsulta);
             t.concorda("EV");
             t.fake->roteiro({});
             EXPECT_EQ(t.reabre(d), "");
             t.concorda("AB");
             // Closed and sent again: closings made after the reopening, never the reopening
             // taken for a closing.
             t.script->clear();
             t.fecha(d);
             ASSERT_EQ(t.situacaoMes(), "FE");
             const std::size_t antes = t.totalPedidos();
             t.envia(d);
             const auto p = t.pedidos(antes);
             // The reopened month has authorized closings from the first send, yet closing it
             // again makes new ones, and each is sent exactly once.
             EXPECT_EQ(std::count(p.begin(), p.end(), "POST R-2099"), 1);
             EXPECT_EQ(std::count(p.begin(), p.end(), "POST R-4099"), 1);
             const auto reqs = t.fake->requisicoes();
             // Searched from the end, because the fake has by now received an R-4099 for the first
             // closing, one for the reopening and one for the new closing, and the last is meant.
             const auto r4099 = std::find_if(reqs.rbegin(), reqs.rend(), [](const auto& r) {
                 return !r.eventos.empty() && r.eventos[0].tipoEvento == "R-4099";
             });
             ASSERT_NE(r4099, reqs.rend());
             // Zero marks a closing, so the R-4099 sent last is not the earlier reopening going
             // out once more.
             EXPECT_NE(r4099->corpo.find("<fechRet>0</fechRet>"), std::string::npos);
             t.concorda("EV");
         });
     }},
};

// Names each test after its scenario, so a failure shows which one it was instead of a running
// number.
INSTANTIATE_TEST_SUITE_P(Reabertura, ReaberturasNaReceita, testing::ValuesIn(cenariosReabertura),
                         [](const testing::TestParamInfo<CenarioReabertura>& i) { return std::string(i.param.nome); });

} // namespace
