// The transmitter end to end: configuration from the ERP database, real signed events sent over
// HTTPS to the fake authority, and every answer recorded on the event's row.
//
// Against another server: KAVRO_REINF_TESTE_SERVICOS (its service table), KAVRO_REINF_TESTE_CAS
// (the CA bundle of its certificate) and KAVRO_REINF_TESTE_PASTA, whose CA "ca.pem" and client
// certificate "cliente.pfx" the tests use and where each test leaves its database in
// "erp/<suite>.<test>/". Tests that need scripted answers are skipped there.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "erpdb/Database.h"
#include "platform/db/Database.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TDFeSSL.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/ReinfR2099.h"
#include "reinf/model/ReinfR4099.h"
#include "reinf/model/ReinfR9000.h"
#include "reinf/model/TEventos.h"
#include "reinf/service/ReinfWebServices.h"
#include "reinf/service/TComponenteReinf.h"
#include "support/FakeAuthority.h"
#include "support/LibraryFixture.h"

namespace {

namespace fs = std::filesystem;
using reinf::TTransmissor;
using reinfteste::erroDe;
using reinfteste::Pki;
using testsupport::FakeAuthority;
using testsupport::PassoRoteiro;

// Id of the single apportionment row. SetUp inserts it, evento() ties its rows to it, and
// configurarTransmissor() takes it to find the company and its settings, so all three must use the
// same value.
constexpr std::int64_t apuracao = 10;

using reinfteste::ambiente;
using reinfteste::servidor;

/// The state, protocol, receipt, message, both XML columns and the date of one row.
struct Linha {
    // linha() fills these by position from its SELECT, t(0) to t(6), so the order here must match
    // the order of the columns there. Since all seven are strings, a swap would still compile and
    // show up only as odd test failures. SQL NULL and an empty text both end up as "" here.
    std::string situacao, protocolo, recibo, mensagem, xmlEnvio, xmlRetorno, data;
};

// Fixture for both ways of running. With the project's fake, `fake` is set and `banco` stays
// empty; against another server `fake` is null and `banco` names the test's own database. Tests
// ask `fake` which case they are in. The usual path is evento() to insert a row, carregar() to
// configure and load the event, enviar() to send it, and linha() to read back what was recorded.
class TTransmissorTest : public testing_support::LibraryFixture {
protected:
    /// The fake the tests talk to, before a test's own changes.
    static testsupport::OpcoesFake opcoesDoFake()
    {
        // The CA handed to the fake for client certificates is the one SetUp also gives the
        // transmitter as its trusted CA file, so one test PKI covers both directions of the TLS
        // handshake.
        testsupport::OpcoesFake o;
        o.caClientes = Pki::instancia().pki.caPem();
        o.certServidor = servidor().certPem;
        o.chaveServidor = servidor().chavePem;
        o.pastaSchemas = reinfteste::pastaSchemas().string();
        return o;
    }

    /// Replaces the fake by one with other options, on the port the service table names.
    void trocarFake(const testsupport::OpcoesFake& o)
    {
        // The old fake is destroyed before the new one is built. Assigning make_unique directly
        // would build the new one while the old one was still alive.
        fake.reset();
        fake = std::make_unique<FakeAuthority>(o);
        // Uses the folder name SetUp used, because the settings already hold the path of that
        // service table and are not changed here.
        fake->gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-transmissor").string());
    }

    void SetUp() override
    {
        // The settings have to be complete before makeContext() below takes them. That is why both
        // branches and the ajustarInstalacao() hook come first, and why the rows and callbacks
        // come after it.
        shell::Settings settings;
        const std::string servicos = ambiente("KAVRO_REINF_TESTE_SERVICOS");
        if (!servicos.empty()) {
            // The same client certificate is used in both branches. The member is kept because
            // tests that swap the certificate path in PARAMETROS write this value back afterwards.
            pfx = Pki::instancia().certificado.pfx;
            // A fresh database of this test each run, left there afterwards.
            banco = reinfteste::bancoDoTeste();
            // The database handle open so far is closed and replaced by one on the test's own
            // file. The new session gets the same serverClock, so a date written with the
            // session's time, 2026-12-15 12:00:00, is the same in both ways of running.
            const QString erp = QString::fromStdString(banco.string());
            erpdb::createDatabase(erp);
            db::closeNativeHandle(handle);
            erpdb::SessionOptions options;
            options.clock = serverClock;
            handle = erpdb::openDatabase(erp, options);
            settings.reinfIniServicos = QString::fromStdString(servicos);
            settings.reinfArquivoCAs = QString::fromStdString(ambiente("KAVRO_REINF_TESTE_CAS"));
        } else {
            fake = std::make_unique<FakeAuthority>(opcoesDoFake());
            pfx = Pki::instancia().certificado.pfx;
            settings.reinfIniServicos = QString::fromStdString(
                fake->gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-transmissor").string()));
            settings.reinfArquivoCAs = QString::fromStdString(Pki::instancia().pki.caPem());
        }
        // Called after both branches have set their values, so a derived fixture has the last
        // word, and before makeContext() hands the settings on. TTransmissorTabelaAusente and
        // TTransmissorSemTabela rely on this position.
        ajustarInstalacao(settings);
        // The host's schema folder, as an installation has it.
        const fs::path schemas = fs::path(hostDir.path().toStdString()) / "Lib" / "Schemas";
        // The parent folders must exist before the link "Reinf" can be made in them. The
        // configuration test expects the schema path to end in Lib/Schemas/Reinf/ under this host
        // folder.
        fs::create_directories(schemas);
        fs::create_directory_symlink(reinfteste::pastaSchemas(), schemas / "Reinf");

        makeContext(settings);
        attached();
        // The CNPJ is stored with its punctuation on purpose: tests check that the transmitter
        // keeps 12.345.678/0001-90 as read but hands the component 12345678000190, and that the
        // batch carries the root 12345678.
        sql("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (1, 'Empresa de Teste', "
            "'12.345.678/0001-90', 'SP')");
        // The path and password are bound as parameters rather than pasted into the text. Both
        // belong to company 1, the company of the apportionment inserted next, which is how
        // configuring gets from the apportionment to its certificate.
        sql("INSERT INTO KAVRO_NFE.PARAMETROS (CODIGO_EMPRESA, CAMINHO_CERTIFICADO, SENHA_CERTIFICADO, "
            "NUMERO_SERIE_CERTIFICADO) VALUES (1, ?1, ?2, '0A1B')",
            {pfx, senha()});
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, AMBIENTE) "
            "VALUES (?1, 1, '2024-03-01 00:00:00', 1)",
            {apuracao});
        // The log lines are only collected here. TearDown() searches them for the certificate's
        // password, so the check covers whatever a test made the component log.
        componente().OnGerarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
        // Takes a copy of the watched row at the moment a query is announced, which is the one
        // point where a test can see what the send wrote before the query overwrites it. An
        // idAcompanhado of 0 means no row is watched. The id stays set after enviar(), so tests
        // look at antesDaConsulta right after the send they mean.
        componente().OnTransmissaoEventos = [this](const std::string&, reinf::TEventosReinf tipo) {
            // The row as it stands when the query goes out: what the send recorded.
            if (tipo == reinf::TEventosReinf::erEnvioConsulta && idAcompanhado)
                antesDaConsulta.push_back(linha(idAcompanhado));
        };
    }

    void TearDown() override
    {
        // The password goes only into the component: no log line, message or row holds it.
        for (const auto& l : log)
            EXPECT_EQ(l.find(senha()), std::string::npos) << l;
        // Each column goes through COALESCE because in SQL a NULL joined with || makes the whole
        // result NULL. One empty column would otherwise hide the text of the other two from the
        // search.
        for (const auto& r : rows("SELECT COALESCE(MENSAGEM, '') || COALESCE(XML_ENVIO, '') || "
                                  "COALESCE(XML_RETORNO, '') FROM KAVRO_FIS.REINF_EVENTO"))
            EXPECT_EQ(erpdb::asText(r[0]).find(senha()), std::string::npos);
        // Applies only against another server, where `banco` is set. Databases of tests that ran,
        // passed or failed, are kept for inspection; only those of skipped tests are removed.
        if (!banco.empty() && IsSkipped()) {
            // A skipped test sent nothing: its database goes, closed first.
            context.reset();
            // The context is released before the handle it worked on is closed, and the file is
            // closed before its folder is removed. The handle is then nulled so that nothing
            // closes it a second time. remove_all() takes an error_code so a failed removal does
            // not throw out of the teardown.
            db::closeNativeHandle(handle);
            handle = nullptr;
            std::error_code ec;
            fs::remove_all(banco, ec);
        }
    }

    /// What a test changes in the installation's settings before the library starts.
    virtual void ajustarInstalacao(shell::Settings&) {}

    static std::string senha() { return Pki::instancia().certificado.senha; }
    TTransmissor& transmissor() { return TTransmissor::getInstance(); }
    reinf::TComponenteReinf& componente() { return transmissor().vComponenteReinf(); }
    reinf::TReinfEventos& eventos() { return componente().Eventos().ReinfEventos(); }

    /// A row of the apportionment in state NE.
    std::int64_t evento(std::int64_t id, const char* tipo)
    {
        // Inserts the row without document, protocol or answer, so it counts as not yet sent. The
        // id is returned so that the call can be nested, as in carregar(evento(450, "R1000"),
        // ...). Use a new id for each row: linha() gives back an empty Linha when the id does not
        // match exactly one row.
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO, "
            "SITUACAO_RFB) VALUES (?1, ?2, ?3, 'N', 'NE')",
            {id, apuracao, tipo});
        return id;
    }

    Linha linha(std::int64_t id)
    {
        // The column order here feeds the aggregate returned below by position. Change both
        // together with the field order of Linha.
        const auto r = rows("SELECT SITUACAO_RFB, NUMERO_PROTOCOLO, NUMERO_RECIBO, MENSAGEM, XML_ENVIO, XML_RETORNO, "
                            "DATA_TRANSMISSAO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1",
                            {id});
        // No row, or more than one, yields a Linha of empty strings instead of an error. A check
        // that a field is empty would pass on such a result, so tests also compare `situacao`,
        // which is filled on an existing row.
        if (r.size() != 1)
            return {};
        // Turns SQL NULL into "", so tests can compare columns that were never written with plain
        // strings.
        const auto t = [&](int i) { return erpdb::isNull(r[0][i]) ? std::string() : erpdb::asText(r[0][i]); };
        return {t(0), t(1), t(2), t(3), t(4), t(5), t(6)};
    }

    /// Configures for the apportionment and loads one event of the kind for row `id`.
    void carregar(std::int64_t id, reinf::EnumTipoEvento tipo, bool configurar = true)
    {
        // Configuring reads the apportionment, company, layout version and certificate from the
        // database again. Tests that change those rows therefore do it before calling carregar(),
        // or configure once more themselves. Pass false to go on with the configuration of the
        // previous send.
        if (configurar)
            transmissor().configurarTransmissor(apuracao);
        // The event set is emptied first so that the batch holds just the event loaded below.
        // Without this, events left from an earlier load in the same test would travel in the
        // batch as well.
        transmissor().limparTransmissor();
        using reinf::EnumTipoEvento;
        // A generic lambda because the event classes share these field names but are separate
        // types. The R-1000 does not pass through here; reinfteste::preencherR1000() fills its
        // content.
        const auto cabecalho = [](auto& e) {
            e.ideEvento.ProcEmi = reinf::TprocEmi::peAplicEmpregador;
            e.ideEvento.VerProc = "KAVRO 1.0";
            e.ideContri.TpInsc = reinf::TtpInsc::tiCNPJ;
            e.ideContri.NrInsc = "12345678000190";
        };
        // Used for the two closings alone. The exclusion keeps its period in infoExclusao instead
        // and has no responsible person filled in.
        const auto responsavel = [](auto& e) {
            e.ideEvento.perApur = "2024-03";
            e.ideRespInf.nmResp = "Ana Lúcia Pereira";
            e.ideRespInf.cpfResp = "12345678909";
            e.ideRespInf.telefone = "1133334444";
            e.ideRespInf.email = "ana@exemplo.com.br";
        };
        switch (tipo) {
        case EnumTipoEvento::teR2099: {
            auto& e = eventos().R2099().New().evtFechaEvPer();
            cabecalho(e);
            responsavel(e);
            e.infoFech.evtServTm = reinf::TtpSimNao::tpSim;
            e.infoFech.evtServPr = reinf::TtpSimNao::tpNao;
            e.infoFech.evtAssDespRec = reinf::TtpSimNao::tpNao;
            e.infoFech.evtAssDespRep = reinf::TtpSimNao::tpNao;
            e.infoFech.evtComProd = reinf::TtpSimNao::tpNao;
            e.infoFech.evtCPRB = reinf::TtpSimNao::tpNao;
            e.infoFech.evtAquis = reinf::TtpSimNao::tpNao;
            // The row id becomes the sequence number that goes into the event's Id. For row 41 the
            // Id ends in 00041, which AceitoFicaPNoEnvioEAComReciboNaConsulta checks. Different
            // row ids therefore keep the Ids of two events apart.
            e.Sequencial = static_cast<int>(id);
            break;
        }
        case EnumTipoEvento::teR4099: {
            auto& e = eventos().R4099().New().evtFech();
            cabecalho(e);
            responsavel(e);
            e.infoFech.fechRet = reinf::TtpFechRet::tfrFechamento;
            e.Sequencial = static_cast<int>(id);
            break;
        }
        case EnumTipoEvento::teR9000: {
            // The receipt here is a fixed filler that belongs to no event the fake accepted. Tests
            // that need a real exclusion, such as
            // ExclusaoReenviadaTerminaPeloEstadoDoEventoExcluido, overwrite tpEvento and nrRecEvt
            // after loading.
            auto& e = eventos().R9000().New().evtExclusao();
            cabecalho(e);
            e.infoExclusao.tpEvento = "R-2010";
            e.infoExclusao.nrRecEvt = "12345-01-2010-2403-67890";
            e.infoExclusao.perApur = "2024-03";
            e.Sequencial = static_cast<int>(id);
            break;
        }
        // Any kind without a case above is loaded as an R-1000. A new kind used in a test needs
        // its own case, or the test would quietly send the wrong event.
        default: {
            auto& e = eventos().R1000().New().evtInfoContri();
            reinfteste::preencherR1000(e, reinf::TTipoOperacao::toInclusao);
            e.Sequencial = static_cast<int>(id);
            break;
        }
        }
    }

    /// Sends row `id` watching what the send recorded before its query.
    int enviar(std::int64_t id)
    {
        // Must be set before the send, since the OnTransmissaoEventos callback reads it while
        // enviarEvento() is still running. The results the tests pin down are 0 for accepted, 1
        // for rejected, 2 for still processing, another batch status such as 5 as it came, and -1
        // when nothing was sent or the query gave no readable answer.
        idAcompanhado = id;
        return transmissor().enviarEvento(id);
    }

    /// A send whose batch got no readable answer: it stops with an error naming what came back.
    std::string enviarSemRespostaLegivel(std::int64_t id)
    {
        // The start value stays in place if enviar() does not throw, and then fails the prefix
        // check below, so a send that wrongly succeeds is reported too.
        std::string erro = "sem erro";
        try {
            enviar(id);
        } catch (const std::exception& e) {
            erro = e.what();
        }
        // rfind(text, 0) can match at position 0 alone, so comparing its result with 0 means
        // "starts with"; the same idiom is used throughout these tests. EXPECT is needed here
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(erro.rfind("A Receita não deu resposta legível ao lote (", 0), 0u) << erro;
        return erro;
    }

    std::vector<testsupport::RequisicaoRecebida> requisicoes() const
    {
        // Without the fake there is no record of requests and the vector is empty. Tests that
        // index into it first require the fake or return before that part.
        return fake ? fake->requisicoes() : std::vector<testsupport::RequisicaoRecebida>{};
    }
    /// The batch's protocol as the server gave it.
    std::string protocoloDoLote() const
    {
        // With the fake, the expected protocol comes from the fake itself, so the transmitter is
        // compared with an independent source. Against another server the transmitter's own value
        // is all there is, and the checks then show only that row and transmitter agree.
        return fake ? fake->ultimoProtocolo() : TTransmissor::getInstance().vNumeroProtocolo().toStdString();
    }

    // Null exactly when KAVRO_REINF_TESTE_SERVICOS names another server's table. EXIGE_FAKE and
    // the helpers above decide by this pointer.
    std::unique_ptr<FakeAuthority> fake;
    fs::path banco; ///< the test's database against another server
    std::string pfx;
    std::vector<std::string> log;
    std::int64_t idAcompanhado = 0;
    std::vector<Linha> antesDaConsulta;
};

// A macro and not a function because GTEST_SKIP() returns from the function it stands in. Inside a
// helper it would leave just the helper, and the test body would go on with a null `fake`.
#define EXIGE_FAKE() \
    if (!fake)       \
    GTEST_SKIP() << "scripted answers need the project's fake"

// ---- sends and queries under 2_01_02 ---------------------------------------------------------------

TEST_F(TTransmissorTest, AceitoFicaPNoEnvioEAComReciboNaConsulta)
{
    // Runs against either server. It follows one row through both of its recordings: the one the
    // send makes, caught in antesDaConsulta, and the one the query's answer makes, read at the
    // end.
    const auto id = evento(41, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    EXPECT_EQ(enviar(id), 0);

    const std::string protocolo = protocoloDoLote();
    // ASSERT, because the next line takes element 0. Exactly one entry also shows that a single
    // query followed the send.
    ASSERT_EQ(antesDaConsulta.size(), 1u);
    const Linha& p = antesDaConsulta[0];
    EXPECT_EQ(p.situacao, "P");
    EXPECT_EQ(p.protocolo, protocolo);
    EXPECT_EQ(p.recibo, "");
    EXPECT_EQ(p.data, "2026-12-15 12:00:00"); // the session's time
    // While the row waits in P, its message column holds the whole answer to the batch. Once the
    // event is accepted the message is empty again, as checked further down.
    EXPECT_EQ(p.mensagem, p.xmlRetorno);
    // The stored answer starts at the inner element, without the XML declaration or the Reinf
    // element around it, whereas the stored document below starts at its own Reinf element.
    EXPECT_EQ(p.xmlRetorno.rfind("<retornoLoteEventosAssincrono>", 0), 0u);
    EXPECT_EQ(p.xmlEnvio.rfind("<Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/envioLoteEventosAssincrono/", 0),
              0u);

    const Linha a = linha(id);
    EXPECT_EQ(a.situacao, "A");
    EXPECT_EQ(a.protocolo, protocolo);
    // The receipt and the processing time are the ones the answer to the query carries.
    const std::string consulta = componente().WebServices().Consultar().RetornoWS;
    EXPECT_FALSE(a.recibo.empty());
    EXPECT_TRUE(reinfteste::contem(consulta, ">" + a.recibo + "</")) << a.recibo << "\n" << consulta;
    const auto dhProcess = consulta.find("<dhProcess>");
    ASSERT_NE(dhProcess, std::string::npos) << consulta;
    // 11 is the length of "<dhProcess>", and the 19 characters after it are the date and time down
    // to the seconds, which drops any fraction or time zone. So 2024-03-05T14:07:11 followed by
    // more becomes 2024-03-05 14:07:11 once the T is replaced, the form the row stores.
    std::string processamento = consulta.substr(dhProcess + 11, 19);
    std::replace(processamento.begin(), processamento.end(), 'T', ' ');
    EXPECT_EQ(a.data, processamento);
    EXPECT_EQ(a.mensagem, "");
    EXPECT_EQ(a.xmlEnvio, p.xmlEnvio); // the query keeps the XML of the send
    EXPECT_EQ(a.xmlRetorno, p.xmlRetorno);
    EXPECT_EQ(transmissor().vNumeroProtocolo().toStdString(), protocolo);
    EXPECT_EQ(transmissor().vMensagemRetorno().toStdString(), p.xmlRetorno);

    // Everything above holds for any server. What follows compares with the fixed receipt prefix
    // and times of the fake and with its record of requests, so another server ends here.
    if (!fake)
        return;
    // What the project's fake answers with.
    EXPECT_EQ(a.recibo.rfind("1-00-1234-5678-", 0), 0u) << a.recibo;
    EXPECT_EQ(a.data, "2024-03-05 14:07:11");
    // Two requests are the whole exchange: the POST of the batch and one GET that carries its
    // protocol in the path. ASSERT guards the indexing that follows.
    const auto reqs = requisicoes();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].metodo, "POST");
    EXPECT_EQ(reqs[1].caminho, "/consulta/lotes/" + protocolo);
    ASSERT_EQ(reqs[0].eventos.size(), 1u);
    EXPECT_TRUE(reqs[0].eventos[0].assinaturaValida) << reqs[0].eventos[0].falhas;
    EXPECT_TRUE(reqs[0].eventos[0].schemaValido) << reqs[0].eventos[0].falhas;
    EXPECT_EQ(reqs[0].eventos[0].id.substr(31), "00041");
    // The batch carries the stored CNPJ's digits, its root as the contributor.
    EXPECT_NE(reqs[0].corpo.find("<ideContribuinte><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc>"), std::string::npos);
    // The signature, verified by xmlsec1 on the bytes as they travelled.
    const auto inicio = reqs[0].corpo.find("\"> <Reinf") + 3;
    // `inicio` skips the three characters quote, greater-than sign and space, so the slice starts
    // right at "<Reinf" and ends before the closing evento tag. It must be the exact text sent: a
    // reparsed or reformatted copy could give a different digest and fail the signature check.
    const std::string bytes = reqs[0].corpo.substr(inicio, reqs[0].corpo.find("</evento>") - inicio);
    std::string saida;
    EXPECT_TRUE(reinfteste::xmlsecVerifica(bytes, "evtInfoContri", saida)) << saida;
}

TEST_F(TTransmissorTest, RejeitadoComDuasOcorrencias)
{
    EXIGE_FAKE();
    const auto id = evento(42, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // A script is used up one request at a time: the first step answers the POST, the second the
    // GET. The batch itself is accepted, and the rejection concerns the event inside it, which is
    // why the protocol is still recorded.
    fake->roteiro({PassoRoteiro::aceitar(),
                   PassoRoteiro::rejeitar({{"MS1234", "Contato inválido", "/Reinf/evtInfoContri/infoCadastro"},
                                           {"MS5678", "Período sem cadastro", "/Reinf/evtInfoContri/idePeriodo"}})});
    EXPECT_EQ(enviar(id), 1);
    const Linha r = linha(id);
    EXPECT_EQ(r.situacao, "NE");
    // Each occurrence becomes "code - description location", and occurrences are joined by a
    // carriage return alone, with no line feed and none at the end.
    EXPECT_EQ(r.mensagem,
              "MS1234 - Contato inválido /Reinf/evtInfoContri/infoCadastro\r"
              "MS5678 - Período sem cadastro /Reinf/evtInfoContri/idePeriodo");
    EXPECT_EQ(r.protocolo, fake->ultimoProtocolo());
    EXPECT_EQ(r.recibo, "");
    // Once the query has brought a result, the date is the processing time from the answer. Before
    // that it is the session's time, 2026-12-15 12:00:00.
    EXPECT_EQ(r.data, "2024-03-05 14:07:11");
    EXPECT_EQ(r.xmlRetorno.rfind("<retornoLoteEventosAssincrono>", 0), 0u);
    EXPECT_FALSE(r.xmlEnvio.empty());
}

TEST_F(TTransmissorTest, ProcessandoDepoisConcluidoPelaConsulta)
{
    EXIGE_FAKE();
    const auto id = evento(43, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // Three steps for POST, the query inside the send, and the separate query below. The first
    // query finds the batch unfinished, so the send ends with 2 and the row stays in P, ready to
    // be asked about again.
    fake->roteiro({PassoRoteiro::aceitar(), PassoRoteiro::processando(), PassoRoteiro::aceitar()});
    // "Lote aguardando processamento": still processing, not rejected.
    EXPECT_EQ(enviar(id), 2);
    Linha r = linha(id);
    EXPECT_EQ(r.situacao, "P");
    EXPECT_EQ(r.protocolo, fake->ultimoProtocolo());
    EXPECT_EQ(r.data, "2024-03-05 14:07:10"); // the batch's reception

    // A later query needs just the row id and the stored protocol; no event has to be loaded
    // again. The XML of the send must survive it, and the total of three requests shows that the
    // batch was not posted a second time.
    EXPECT_EQ(transmissor().consultar(id, QString::fromStdString(r.protocolo)), 0);
    const Linha a = linha(id);
    EXPECT_EQ(a.situacao, "A");
    EXPECT_EQ(a.recibo.rfind("1-00-1234-5678-", 0), 0u);
    EXPECT_EQ(a.xmlEnvio, r.xmlEnvio);
    EXPECT_EQ(fake->requisicoes().size(), 3u);
}

TEST_F(TTransmissorTest, ErrosDeHttpEConteudoIlegivel)
{
    EXIGE_FAKE();
    const std::string html = "<html><body>Servico indisponivel</body></html>";
    // Well-formed XML with the right elements, but a status code that is no number. It must be
    // handled like garbage: taken as some status value, it could change the row. It is served
    // through erroHttp(200, ...), which lets a test choose the body of a successful HTTP answer.
    const std::string statusIlegivel = "<Reinf><retornoLoteEventosAssincrono><status><cdResposta>dois</cdResposta>"
                                       "</status></retornoLoteEventosAssincrono></Reinf>";
    struct Caso {
        const char* nome;
        std::vector<PassoRoteiro> roteiro;
        std::string situacao; ///< the row after the send
        bool mensagemEHtml; ///< the POST's answer is no batch answer
    };
    // The step that fails decides the outcome. If the POST has no readable answer there is no
    // protocol, the row stays NE and the send throws. If only the GET fails, the batch is known to
    // be received, so the row stays P with its protocol and the send returns -1.
    const Caso casos[] = {
        {"POST HTTP 500", {PassoRoteiro::erroHttp(500, html)}, "NE", true},
        {"POST lixo", {PassoRoteiro::lixo()}, "NE", true},
        {"GET HTTP 500", {PassoRoteiro::aceitar(), PassoRoteiro::erroHttp(500, html)}, "P", false},
        {"GET lixo", {PassoRoteiro::aceitar(), PassoRoteiro::lixo()}, "P", false},
        {"GET status ilegível", {PassoRoteiro::aceitar(), PassoRoteiro::erroHttp(200, statusIlegivel)}, "P", false},
    };
    std::int64_t id = 50;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        evento(++id, "R1000");
        carregar(id, reinf::EnumTipoEvento::teR1000);
        fake->roteiro(c.roteiro);
        // The fake keeps its requests across the cases of this loop, so the later checks count
        // from here: one more request when the POST failed, two when the query failed.
        const auto antes = fake->requisicoes().size();
        if (c.mensagemEHtml)
            EXPECT_NE(enviarSemRespostaLegivel(id).find(c.roteiro[0].tipo == testsupport::TipoResposta::Lixo
                                                            ? "Retorno: HTTP 200 <html><body>Servico indisponivel"
                                                            : "Retorno: HTTP 500 " + html),
                      std::string::npos);
        else
            EXPECT_EQ(enviar(id), -1);
        const Linha r = linha(id);
        EXPECT_EQ(r.situacao, c.situacao);
        // None of the five cases brings a receipt, yet the document is stored in each of them. It
        // is what a later send can post again.
        EXPECT_EQ(r.recibo, "");
        EXPECT_FALSE(r.xmlEnvio.empty());
        EXPECT_EQ(r.data, "2026-12-15 12:00:00"); // only the send recorded
        if (c.mensagemEHtml) {
            // No answer of the authority: the row stays posted with its answer unknown, and says
            // what came back.
            EXPECT_EQ(r.protocolo, "");
            EXPECT_EQ(r.xmlRetorno, "");
            EXPECT_EQ(r.mensagem.rfind("Lote enviado à Receita sem resposta registrada; o próximo envio reenvia o "
                                       "mesmo documento (",
                                       0),
                      0u);
            const std::string veio = c.roteiro[0].tipo == testsupport::TipoResposta::Lixo
                ? "Retorno: HTTP 200 <html><body>Servico indisponivel"
                : "Retorno: HTTP 500 " + html;
            EXPECT_NE(r.mensagem.find(veio), std::string::npos) << r.mensagem;
            EXPECT_FALSE(reinf::TGenericReinf::getInstance().envioSemResposta(id).isEmpty());
            EXPECT_EQ(fake->requisicoes().size(), antes + 1); // no query without a protocol
        } else {
            EXPECT_EQ(r.protocolo, fake->ultimoProtocolo());
            EXPECT_EQ(r.xmlRetorno.rfind("<retornoLoteEventosAssincrono>", 0), 0u);
            EXPECT_EQ(fake->requisicoes().size(), antes + 2);
            // Asked again on its own, the same answer records nothing either.
            EXPECT_EQ(transmissor().consultar(id, QString::fromStdString(r.protocolo)), -1);
            const Linha depois = linha(id);
            EXPECT_EQ(depois.situacao, "P");
            EXPECT_EQ(depois.mensagem, r.mensagem);
            EXPECT_EQ(depois.data, r.data);
        }
    }
}

TEST_F(TTransmissorTest, TempoEsgotadoLevantaEDeixaALinha)
{
    EXIGE_FAKE();
    const auto id = evento(44, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    fake->roteiro({PassoRoteiro::aceitar(8000)});
    // A steady clock, so a change of the system time during the wait cannot disturb the
    // measurement. The configured TimeOut is 5000; at least 4.5 seconds shows that the send really
    // waited, and less than 7.5 seconds leaves no room for a second full wait.
    const auto inicio = std::chrono::steady_clock::now();
    const std::string erro = erroDe([&] { enviar(id); });
    const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    EXPECT_NE(erro.find("Inativo ou Inoperante"), std::string::npos) << erro;
    EXPECT_EQ(erro.find(senha()), std::string::npos);
    EXPECT_GE(segundos, 4.5);
    EXPECT_LT(segundos, 7.5);
    // Posted, its answer unknown: the row holds what went out, with neither protocol nor answer.
    const Linha r = linha(id);
    EXPECT_EQ(r.situacao, "NE");
    // Joining the three columns checks in one step that all of them are empty.
    EXPECT_EQ(r.protocolo + r.xmlRetorno + r.recibo, "");
    ASSERT_EQ(requisicoes().size(), 1u);
    // The stored document equals the request body from "<Reinf" on, so only what stands before
    // that element is left out. A later send can therefore repeat the batch exactly as it went
    // out.
    EXPECT_EQ(r.xmlEnvio, requisicoes()[0].corpo.substr(requisicoes()[0].corpo.find("<Reinf")));
    const std::string idEvento = requisicoes()[0].eventos.at(0).id;
    EXPECT_EQ(r.mensagem.rfind("Lote enviado à Receita sem resposta registrada; o próximo envio reenvia o mesmo "
                               "documento ("
                                   + idEvento + "). Retorno: WebService: ",
                               0),
              0u)
        << r.mensagem;
    EXPECT_NE(r.mensagem.find("Operation timed out"), std::string::npos) << r.mensagem;
    EXPECT_EQ(r.data, "2026-12-15 12:00:00");
}

TEST_F(TTransmissorTest, StatusDesconhecidoMantemASituacaoGravada)
{
    EXIGE_FAKE();
    // Sent and still to be queried: stays P, never back to NE (which would send it twice).
    const auto id = evento(45, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // A batch status the transmitter has no rule for, here 5. It is passed through as the result
    // and its occurrences become the message, but the row's state is left alone.
    PassoRoteiro novo = PassoRoteiro::statusLote(5, "Situação nova");
    novo.ocorrencias = {{"123", "Aviso da Receita", "/Reinf"}};
    fake->roteiro({PassoRoteiro::aceitar(), novo});
    EXPECT_EQ(enviar(id), 5);
    Linha r = linha(id);
    EXPECT_EQ(r.situacao, "P");
    EXPECT_EQ(r.mensagem, "123 - Aviso da Receita /Reinf");
    EXPECT_EQ(r.protocolo, fake->ultimoProtocolo());

    // A row still to be sent stays to be sent.
    const auto ne = evento(46, "R1000");
    // This row was never sent. It is queried with the other row's protocol, which the fake again
    // answers with status 5, to show that the unknown status preserves NE just as it preserved P
    // above.
    EXPECT_EQ(transmissor().consultar(ne, QString::fromStdString(r.protocolo)), 5);
    EXPECT_EQ(linha(ne).situacao, "NE");
    EXPECT_EQ(linha(ne).mensagem, "123 - Aviso da Receita /Reinf");
}

TEST_F(TTransmissorTest, OcorrenciasQueAutorizamPeloTipoDoEvento)
{
    EXIGE_FAKE();
    struct Caso {
        const char* tipoRow;
        reinf::EnumTipoEvento tipo;
        const char* tipoFake;
        const char* codigo;
        const char* totalizador; ///< the totalizer the fake answered with
    };
    // An occurrence that says the event was already received counts as acceptance only for its own
    // kind: MS1078 for the two closings, MS0034 for the exclusion. Each line also names the
    // totalizer element that the fake's answer for that kind must contain.
    const Caso casos[] = {
        {"R2099", reinf::EnumTipoEvento::teR2099, "R-2099", "MS1078", "<evtTotalContrib "},
        {"R4099", reinf::EnumTipoEvento::teR4099, "R-4099", "MS1078", "<evtRetCons "},
        {"R9000", reinf::EnumTipoEvento::teR9000, "R-9000", "MS0034", "<evtRet "},
    };
    std::int64_t id = 60;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipoFake);
        // An R-1000 first: the steps aimed at the closing wait for it.
        const auto outro = evento(++id, "R1000");
        // para() ties a step to batches that carry the named event. The script is set before the
        // R-1000 is sent, so that send gets the fake's ordinary answers and leaves both steps for
        // the event under test.
        fake->roteiro({PassoRoteiro::aceitar().para(c.tipoFake),
                       PassoRoteiro::rejeitar({{c.codigo, "Evento já recebido"}}).para(c.tipoFake)});
        carregar(outro, reinf::EnumTipoEvento::teR1000);
        EXPECT_EQ(enviar(outro), 0);

        evento(++id, c.tipoRow);
        carregar(id, c.tipo);
        EXPECT_EQ(enviar(id), 0);
        const Linha r = linha(id);
        EXPECT_EQ(r.situacao, "A");
        // The script gives no location for this occurrence, and the message ends in /Reinf all the
        // same. Although the fake rejects the event, the result is 0 and the state A.
        EXPECT_EQ(r.mensagem, std::string(c.codigo) + " - Evento já recebido /Reinf");
        EXPECT_EQ(r.protocolo, fake->ultimoProtocolo());
        const auto reqs = fake->requisicoes();
        ASSERT_FALSE(reqs.empty());
        // The last two requests are the batch's POST and its query, so size() - 2 is the POST,
        // which is the one that carries events.
        ASSERT_EQ(reqs[reqs.size() - 2].eventos.size(), 1u);
        EXPECT_TRUE(reqs[reqs.size() - 2].eventos[0].assinaturaValida) << reqs[reqs.size() - 2].eventos[0].falhas;
        EXPECT_TRUE(reqs[reqs.size() - 2].eventos[0].schemaValido) << reqs[reqs.size() - 2].eventos[0].falhas;
        const std::string resposta = componente().WebServices().Consultar().RetornoWS;
        EXPECT_NE(resposta.find(c.totalizador), std::string::npos);
        EXPECT_NE(resposta.find(std::string("<tpEv>") + c.tipoFake + "</tpEv>"), std::string::npos);
        EXPECT_NE(resposta.find("<nrInsc>12345678</nrInsc></ideContri>"), std::string::npos);
    }
    // The same occurrences on a kind they do not concern reject it.
    const auto r1000 = evento(++id, "R1000");
    carregar(r1000, reinf::EnumTipoEvento::teR1000);
    // The same two codes on an R-1000 give 1 and NE, so acceptance depends on the pair of code and
    // event kind and not on the code alone.
    fake->roteiro({PassoRoteiro::aceitar(), PassoRoteiro::rejeitar({{"MS1078", "x"}, {"MS0034", "y"}})});
    EXPECT_EQ(enviar(r1000), 1);
    EXPECT_EQ(linha(r1000).situacao, "NE");
}

TEST_F(TTransmissorTest, MS0008NaoGravaNada)
{
    EXIGE_FAKE();
    const auto id = evento(47, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    fake->roteiro({PassoRoteiro::aceitar(), PassoRoteiro::rejeitar({{"MS0008", "Aguarde"}})});
    // MS0008 is a special case: the caller gets 1, as for a rejection, but the answer is not
    // written. The row must equal the copy taken before the query, so it stays in P with its
    // protocol and can be queried later.
    EXPECT_EQ(enviar(id), 1); // the status read so far
    ASSERT_EQ(antesDaConsulta.size(), 1u);
    const Linha r = linha(id);
    EXPECT_EQ(r.situacao, "P");
    EXPECT_EQ(r.mensagem, antesDaConsulta[0].mensagem);
    EXPECT_EQ(r.data, antesDaConsulta[0].data);
    EXPECT_EQ(r.recibo, "");
}

// ---- a send that survives a lost answer ---------------------------------------------------------

/// The rows a posted batch left with its answer unknown: a document, neither protocol nor answer.
bool semResposta(const Linha& l)
{
    // All four conditions are needed. A fresh row is also NE but has no document, and a row
    // rejected through a query is NE with a document but has a protocol and an answer. The tests
    // use this to tell "outcome unknown" from both.
    return l.situacao == "NE" && !l.xmlEnvio.empty() && l.protocolo.empty() && l.xmlRetorno.empty();
}

TEST_F(TTransmissorTest, RespostaPerdidaReenviaOMesmoDocumentoETomaOReciboDaRecusa)
{
    EXIGE_FAKE();
    const auto id = evento(80, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // semResposta() makes the fake take the batch and then give no answer, so the authority holds
    // the event while the sender sees a failure. The second step answers the repeated POST.
    fake->roteiro({PassoRoteiro::aceitar().semResposta(), PassoRoteiro::aceitar()});
    EXPECT_NE(erroDe([&] { enviar(id); }).find("Inativo ou Inoperante"), std::string::npos);
    const Linha perdida = linha(id);
    ASSERT_TRUE(semResposta(perdida)) << perdida.situacao << " " << perdida.protocolo;

    // The next action loads the event anew; what goes is the stored batch, byte for byte.
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // The result is 0 although the fake refuses the copy because its Id is already taken. The
    // refusal shows that the first batch arrived, so the row takes the receipt of that event.
    EXPECT_EQ(enviar(id), 0);
    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 4u); // POST (lost), POST, GET, the receipts held
    EXPECT_EQ(reqs[1].corpo, reqs[0].corpo);
    ASSERT_EQ(reqs[1].eventos.size(), 1u);
    // The Id is the same in both posts although the event was loaded again in between. A newly
    // built document would count as a second event for the authority.
    EXPECT_EQ(reqs[1].eventos[0].id, reqs[0].eventos[0].id);
    EXPECT_TRUE(reqs[1].eventos[0].assinaturaValida) << reqs[1].eventos[0].falhas;

    // The fake took the first batch: it holds the event once, under the receipt its list gives.
    const auto aceitos = fake->aceitos();
    ASSERT_EQ(aceitos.size(), 1u);
    const Linha r = linha(id);
    EXPECT_EQ(r.situacao, "A");
    EXPECT_EQ(r.recibo, aceitos[0].recibo);
    EXPECT_EQ(r.xmlEnvio, perdida.xmlEnvio);
    // The protocol is that of the second batch, since the first one's answer, and the protocol in
    // it, was lost.
    EXPECT_EQ(r.protocolo, fake->ultimoProtocolo());
    EXPECT_EQ(r.mensagem.rfind(std::string(testsupport::kOcorrenciaIdRecebido) + " - ", 0), 0u) << r.mensagem;
}

TEST_F(TTransmissorTest, RecusaDeIdSemReciboBuscaPelaConsultaDeRecibos)
{
    EXIGE_FAKE();
    // The refusal no longer names the receipt, so the transmitter has to learn it from the
    // separate receipt query, whose path is checked below.
    fake->reciboNaRecusaDeId(false);
    struct Caso {
        const char* nome;
        std::vector<PassoRoteiro> reenvio; ///< POST, GET of the batch, GET of the receipts
        const char* situacao;
        int resultado;
    };
    // Same refusal, two outcomes of the receipt query. If it answers, the row becomes A with the
    // receipt and the send returns 0. If it fails with HTTP 500, nobody knows whether the
    // authority holds the event, so the row goes to P and the result is 2, which keeps it from
    // being sent anew.
    const Caso casos[] = {
        {"consulta de recibos responde", {PassoRoteiro::aceitar()}, "A", 0},
        {"consulta de recibos falha",
         {PassoRoteiro::aceitar(), PassoRoteiro::aceitar(), PassoRoteiro::erroHttp(500, "<html/>")},
         "P",
         2},
    };
    std::int64_t id = 90;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        evento(++id, "R1000");
        carregar(id, reinf::EnumTipoEvento::teR1000);
        fake->roteiro({PassoRoteiro::aceitar().semResposta()});
        EXPECT_NE(erroDe([&] { enviar(id); }).find("Inativo ou Inoperante"), std::string::npos);
        ASSERT_TRUE(semResposta(linha(id)));
        const std::string idEvento = fake->requisicoes().back().eventos.at(0).id;

        fake->roteiro(c.reenvio);
        carregar(id, reinf::EnumTipoEvento::teR1000);
        EXPECT_EQ(enviar(id), c.resultado);
        const auto reqs = fake->requisicoes();
        // The path holds the event kind, then 1, then the eight-digit root of the CNPJ
        // 12345678000190. Being the last request, it shows that the receipts were asked for after
        // the batch's own query.
        EXPECT_EQ(reqs.back().caminho, "/consulta/reciboevento/R1000/1/12345678");
        const Linha r = linha(id);
        EXPECT_EQ(r.situacao, c.situacao) << r.mensagem;
        EXPECT_EQ(r.protocolo, fake->ultimoProtocolo());
        std::string recibo;
        // The fake's list also holds events accepted in earlier cases, so the receipt is looked up
        // by the Id that this row posted.
        for (const auto& a : fake->aceitos())
            if (a.id == idEvento)
                recibo = a.recibo;
        ASSERT_FALSE(recibo.empty());
        if (c.resultado == 0) {
            EXPECT_EQ(r.recibo, recibo);
            continue;
        }
        // Perhaps held by the authority, its receipts unknown: said so, never a rejection to send anew.
        EXPECT_EQ(r.recibo, "");
        EXPECT_NE(r.mensagem.find("A Receita pode já ter recebido o evento " + idEvento
                                  + " e a consulta de recibos não deu resposta legível; o registro aguarda e não é "
                                    "enviado de novo por si."),
                  std::string::npos)
            << r.mensagem;
        // The panel's query asks again, and this time the receipt query answers.
        fake->roteiro({PassoRoteiro::aceitar()});
        EXPECT_EQ(transmissor().consultar(id, QString::fromStdString(r.protocolo)), 0);
        EXPECT_EQ(linha(id).situacao, "A");
        EXPECT_EQ(linha(id).recibo, recibo);
    }
    // One event each, never a second one.
    std::set<std::string> postados;
    // A set of the Ids over all posts. Each of the two rows posted its batch twice, yet two Ids
    // remain, which shows that the second post repeated the first document.
    for (const auto& q : fake->requisicoes())
        for (const auto& e : q.eventos)
            postados.insert(e.id);
    EXPECT_EQ(postados.size(), 2u);
}

TEST_F(TTransmissorTest, ReenvioRecusadoDecididoPeloQueAReceitaTem)
{
    EXIGE_FAKE();
    // The authority speaks its own words for "already received": the outcome hangs on what it
    // holds, never on its code, its wording or a receipt in its text.
    struct Fala {
        const char* nome;
        const char* codigo;
        const char* texto;
        bool nomeiaRecibo;
        bool naRecepcao;
    };
    // Three ways to refuse a known Id: with the receipt in the text, with another code and no
    // receipt, and for the whole batch at its reception. All three must end alike, in A with the
    // receipt the fake holds.
    const Fala falas[] = {
        {"código do fake, com recibo", testsupport::kOcorrenciaIdRecebido, "Evento já recebido", true, false},
        {"outro código, sem recibo", "E409", "Identificador repetido", false, false},
        {"recusa na recepção do lote", "MS9999", "Lote com evento de identificador já utilizado", false, true},
    };
    std::int64_t id = 300;
    for (const Fala& f : falas) {
        SCOPED_TRACE(f.nome);
        fake->recusaDeIdRecebido(f.codigo, f.texto, f.naRecepcao);
        fake->reciboNaRecusaDeId(f.nomeiaRecibo);
        evento(++id, "R1000");
        carregar(id, reinf::EnumTipoEvento::teR1000);
        fake->roteiro({PassoRoteiro::aceitar().semResposta()});
        EXPECT_NE(erroDe([&] { enviar(id); }), "sem erro");
        ASSERT_TRUE(semResposta(linha(id)));
        const std::string idEvento = fake->requisicoes().back().eventos.at(0).id;

        // An empty script lets the fake answer by its own rules. It already holds the Id from the
        // lost send, so it refuses the copy in the manner set above for this case.
        fake->roteiro({});
        carregar(id, reinf::EnumTipoEvento::teR1000);
        EXPECT_EQ(enviar(id), 0);
        const Linha r = linha(id);
        std::string recibo;
        for (const auto& a : fake->aceitos())
            if (a.id == idEvento)
                recibo = a.recibo;
        ASSERT_FALSE(recibo.empty());
        EXPECT_EQ(r.situacao, "A") << r.mensagem;
        EXPECT_EQ(r.recibo, recibo);
        EXPECT_NE(r.mensagem.find(f.codigo), std::string::npos) << r.mensagem;
        EXPECT_NE(r.mensagem.find("A Receita já tem o evento " + idEvento + " (recibo " + recibo + ")."),
                  std::string::npos)
            << r.mensagem;
        // The receipt query is made even in the first case, where the refusal itself names a
        // receipt, because the text of a refusal is not relied on.
        EXPECT_EQ(fake->requisicoes().back().caminho, "/consulta/reciboevento/R1000/1/12345678");
    }
    // One Id per row, each held once.
    std::set<std::string> postados;
    for (const auto& q : fake->requisicoes())
        for (const auto& e : q.eventos)
            postados.insert(e.id);
    EXPECT_EQ(postados.size(), 3u);
    EXPECT_EQ(fake->aceitos().size(), 3u);
}

// A kept connection that the authority closes once it took the batch, before any answer: the
// transport posts it again on a new connection, and the refusal of that copy as "already
// received" is decided by the receipt query, not recorded as a rejection.
TEST_F(TTransmissorTest, LoteRepetidoPeloTransporteContaComoEnviadoAntes)
{
    EXIGE_FAKE();
    testsupport::OpcoesFake o = opcoesDoFake();
    o.manterConexoes = true;
    // Builds a new fake, so the refusal settings have to be made after this line. Made earlier,
    // they would be lost with the old fake.
    trocarFake(o);
    fake->recusaDeIdRecebido("E409", "Identificador repetido");
    fake->reciboNaRecusaDeId(false);

    // This first send opens the connection that the next batch is meant to reuse. It must succeed,
    // hence the ASSERT below.
    carregar(evento(450, "R1000"), reinf::EnumTipoEvento::teR1000);
    ASSERT_EQ(enviar(450), 0);
    // The next batch rides the same connection; the fake keeps it and closes without a word.
    fake->roteiro({PassoRoteiro::aceitar().semResposta(), PassoRoteiro::aceitar()});
    // Configuring is skipped so that nothing but loading the event stands between the two sends
    // and the open connection can be used again.
    carregar(evento(451, "R1000"), reinf::EnumTipoEvento::teR1000, /*configurar=*/false);
    const auto antes = fake->requisicoes().size();
    EXPECT_EQ(enviar(451), 0);
    const auto reqs = fake->requisicoes();
    // `antes` indexes the first new request and `antes + 1` its repetition. The fake saw both,
    // while the test called enviar() once, so the second post came from below the transmitter.
    ASSERT_GE(reqs.size(), antes + 2);
    const auto& primeiro = reqs[antes];
    const auto& segundo = reqs[antes + 1];
    ASSERT_EQ(primeiro.eventos.size(), 1u);
    ASSERT_EQ(segundo.eventos.size(), 1u);
    EXPECT_EQ(primeiro.conexao, reqs[antes - 1].conexao); // a reused connection
    EXPECT_NE(segundo.conexao, primeiro.conexao);
    EXPECT_EQ(segundo.eventos[0].id, primeiro.eventos[0].id);
    const Linha r = linha(451);
    EXPECT_EQ(r.situacao, "A") << r.mensagem;
    const auto aceitos = fake->aceitos();
    // Exactly one accepted event with this Id proves that it was not taken twice. It also
    // guarantees that the find_if() below finds an element before its result is dereferenced.
    ASSERT_EQ(std::count_if(aceitos.begin(), aceitos.end(),
                            [&](const testsupport::EventoAceito& a) { return a.id == primeiro.eventos[0].id; }),
              1);
    EXPECT_EQ(r.recibo, std::find_if(aceitos.begin(), aceitos.end(), [&](const testsupport::EventoAceito& a) {
                            return a.id == primeiro.eventos[0].id;
                        })->recibo);
}

// An exclusion has no receipt of its own to ask for: a re-post refused, or without a readable
// answer, ends by the state the receipt list gives the event it excludes.
TEST_F(TTransmissorTest, ExclusaoReenviadaTerminaPeloEstadoDoEventoExcluido)
{
    EXIGE_FAKE();
    fake->recusaDeIdRecebido("E409", "Identificador repetido");
    fake->reciboNaRecusaDeId(false);
    struct Caso {
        const char* nome;
        PassoRoteiro primeiroEnvio; ///< what becomes of the exclusion's first post
        PassoRoteiro reenvio; ///< what answers its re-post
        const char* situacao;
    };
    // `primeiroEnvio` decides whether the authority took the exclusion before the answer was lost.
    // semResposta() means taken, fechar() means not taken. `reenvio` is the step for the query
    // after the second post.
    const Caso casos[] = {
        // The authority took the exclusion: the excluded event is listed as excluded (3).
        {"TomadaESemResposta", PassoRoteiro::aceitar().semResposta(), PassoRoteiro::aceitar(), "A"},
        // It never took it and refuses the re-post for itself: the event is still active.
        {"PerdidaERecusada", PassoRoteiro::fechar(), PassoRoteiro::rejeitar({{"MS1234", "Exclusão inválida"}}), "NE"},
    };
    std::int64_t id = 470;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The event to be excluded is sent and accepted first, because the exclusion needs a
        // receipt that the fake really gave out.
        const std::int64_t excluido = evento(++id, "R1000");
        fake->roteiro({});
        carregar(excluido, reinf::EnumTipoEvento::teR1000);
        ASSERT_EQ(enviar(excluido), 0);
        const std::string recibo = linha(excluido).recibo;
        ASSERT_FALSE(recibo.empty());

        const std::int64_t exclusao = evento(++id, "R9000");
        carregar(exclusao, reinf::EnumTipoEvento::teR9000);
        // carregar() filled in a receipt the fake does not know. It is replaced in the loaded
        // event by reference, so this has to happen after loading and before the send.
        auto& info = eventos().R9000().Items(0).evtExclusao().infoExclusao;
        info.tpEvento = "R-1000";
        info.nrRecEvt = recibo;
        fake->roteiro({c.primeiroEnvio, PassoRoteiro::aceitar()});
        EXPECT_ANY_THROW(enviar(exclusao));
        ASSERT_FALSE(reinf::TGenericReinf::getInstance().envioSemResposta(exclusao).isEmpty());
        // Three steps for the repeated POST, the query of its batch and the query of the receipts,
        // where the excluded event's state decides.
        fake->roteiro({PassoRoteiro::aceitar(), c.reenvio, PassoRoteiro::aceitar()});
        // The event set is emptied and nothing is loaded again: the second send works from the
        // document stored with the row. Without such a stored document an empty set sends nothing,
        // as ConjuntoVazioNaoEnviaNada shows.
        transmissor().limparTransmissor();
        (void)erroDe([&] { enviar(exclusao); });
        // The row is what counts here, so a possible error of the send is swallowed above. In both
        // cases the message must name the receipt of the excluded event, whose state decided the
        // outcome.
        const Linha r = linha(exclusao);
        EXPECT_EQ(r.situacao, c.situacao) << r.mensagem;
        EXPECT_NE(r.mensagem.find(recibo), std::string::npos) << r.mensagem;
    }
}

TEST_F(TTransmissorTest, ReenvioRecusadoSemOIdNaReceita)
{
    EXIGE_FAKE();
    // The batch never reached the authority's books (refused at its reception the first time) and a
    // genuine refusal of the stored batch follows: the refusal is recorded, the event goes anew.
    const auto id = evento(320, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // Without depoisDeTomar() the fake answers 504 and does not take the batch. To the sender this
    // looks the same as a gateway error after the batch was taken, so the row must be kept as
    // unanswered.
    fake->roteiro({PassoRoteiro::erroHttp(504, "<html><body>504 Gateway Time-out</body></html>")});
    enviarSemRespostaLegivel(id);
    ASSERT_TRUE(semResposta(linha(id)));
    EXPECT_NE(linha(id).mensagem.find("Retorno: HTTP 504 <html><body>504 Gateway Time-out</body></html>"),
              std::string::npos)
        << linha(id).mensagem;
    fake->roteiro({PassoRoteiro::aceitar(), PassoRoteiro::rejeitar({{"MS1234", "Contato inválido"}})});
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // The copy is refused and the receipt query does not list the Id, so the refusal is believed
    // and recorded. From then on the row is no longer "unanswered", and the next send builds a new
    // document instead of repeating the stored one.
    EXPECT_EQ(enviar(id), 1);
    const Linha r = linha(id);
    EXPECT_EQ(r.situacao, "NE");
    EXPECT_FALSE(semResposta(r));
    EXPECT_EQ(r.recibo, "");
    EXPECT_EQ(fake->requisicoes().back().caminho, "/consulta/reciboevento/R1000/1/12345678");
    // The corrected event goes under a new Id.
    fake->roteiro({});
    carregar(id, reinf::EnumTipoEvento::teR1000);
    EXPECT_EQ(enviar(id), 0);
    EXPECT_EQ(linha(id).situacao, "A");
}

TEST_F(TTransmissorTest, RespostaQueNaoEDaReceitaDeixaOLoteGuardado)
{
    EXIGE_FAKE();
    fake->recusaDeIdRecebido("E409", "Identificador repetido");
    fake->reciboNaRecusaDeId(false);
    struct Caso {
        const char* nome;
        PassoRoteiro passo; ///< what answers the POST the fake took
        const char* naMensagem; ///< what the row's message names
    };
    // 20 * 1024 * 1024 = 20,971,520 characters, far more than an answer of the authority holds, to
    // reach the reader's size limit.
    const std::string grande(20u * 1024u * 1024u, 'x');
    // depoisDeTomar() makes the fake accept the event before it gives the unusable answer. Each
    // line is therefore an event that the authority holds and the sender knows nothing about,
    // whatever the HTTP status or the body looked like.
    const Caso casos[] = {
        {"HTML 500", PassoRoteiro::erroHttp(500, "<html><body>Internal Server Error</body></html>").depoisDeTomar(),
         "HTTP 500 <html><body>Internal Server Error"},
        {"HTML 502", PassoRoteiro::erroHttp(502, "<html><body>Bad Gateway</body></html>").depoisDeTomar(),
         "HTTP 502 <html><body>Bad Gateway"},
        {"HTML 504", PassoRoteiro::erroHttp(504, "<html><body>Gateway Time-out</body></html>").depoisDeTomar(),
         "HTTP 504 <html><body>Gateway Time-out"},
        {"200 com lixo", PassoRoteiro::lixo().depoisDeTomar(), "HTTP 200 <html><body>Servico indisponivel"},
        {"200 com outro XML", PassoRoteiro::erroHttp(200, "<aviso><texto>manutenção</texto></aviso>").depoisDeTomar(),
         "HTTP 200 <aviso><texto>manutenção</texto></aviso>"},
        {"200 com Reinf sem status", PassoRoteiro::erroHttp(200, "<Reinf><outro/></Reinf>").depoisDeTomar(),
         "HTTP 200 <Reinf><outro/></Reinf>"},
        {"corpo vazio", PassoRoteiro::erroHttp(200, "").depoisDeTomar(), "HTTP 200 sem conteúdo"},
        {"conexão caída", PassoRoteiro::aceitar().semResposta(), "Retorno: "},
        {"resposta sem fim", PassoRoteiro::erroHttp(200, grande).depoisDeTomar(), "Resposta além do limite de"},
    };
    std::int64_t id = 340;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        evento(++id, "R1000");
        carregar(id, reinf::EnumTipoEvento::teR1000);
        fake->roteiro({c.passo});
        (void)erroDe([&] { enviar(id); });
        // The row's state is the same for all nine answers; only the message differs. The case
        // with an empty body shows that this too is put into words, as "HTTP 200 sem conteúdo".
        const Linha perdida = linha(id);
        ASSERT_TRUE(semResposta(perdida)) << perdida.situacao << " " << perdida.mensagem;
        EXPECT_NE(perdida.mensagem.find(c.naMensagem), std::string::npos) << perdida.mensagem.substr(0, 400);
        // The body of an answer is quoted in the message in shortened form. The case with 20 MiB
        // would break this limit if the whole body were stored.
        EXPECT_LT(perdida.mensagem.size(), 1000u);
        const std::string idEvento = fake->requisicoes().back().eventos.at(0).id;

        // The next send resolves it with the authority's receipt, and no second original.
        fake->roteiro({});
        carregar(id, reinf::EnumTipoEvento::teR1000);
        EXPECT_EQ(enviar(id), 0);
        const Linha r = linha(id);
        EXPECT_EQ(r.situacao, "A") << r.mensagem;
        std::size_t vezes = 0;
        for (const auto& a : fake->aceitos())
            if (a.id == idEvento) {
                ++vezes;
                EXPECT_EQ(r.recibo, a.recibo);
            }
        EXPECT_EQ(vezes, 1u);
        EXPECT_EQ(r.xmlEnvio, perdida.xmlEnvio);
    }
    // One accepted event for each case, although each case posted its batch twice.
    EXPECT_EQ(fake->aceitos().size(), std::size(casos));
}

TEST_F(TTransmissorTest, FalhaAntesDeQualquerByteDeixaALinhaComoEstava)
{
    EXIGE_FAKE();
    const std::string tabela = componente().Configuracoes().Arquivos().IniServicos;
    // Writes a changed copy of the service table and returns its path, leaving the original file
    // alone. The output stream is a temporary that ends with its statement, so the file is written
    // and closed before the path is returned.
    const auto tabelaCom = [&](const std::string& de, const std::string& para) {
        std::ifstream in(tabela, std::ios::binary);
        std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        t = dfe::replaceAll(t, de, para);
        const std::string caminho = (reinfteste::pastaTemporaria("tabela-estragada") / "servicos.ini").string();
        std::ofstream(caminho, std::ios::binary) << t;
        return caminho;
    };
    const std::string cas = componente().Configuracoes().Certificados().ArquivoCAs;
    // Validity is given in days from now: this certificate ended 10 days ago, and the next one
    // starts in 10 days.
    testsupport::OpcoesCertificado vencido;
    vencido.inicioDias = -400;
    vencido.fimDias = -10;
    vencido.nome = "vencido-transmissor";
    testsupport::OpcoesCertificado futuro;
    futuro.inicioDias = 10;
    futuro.fimDias = 400;
    futuro.nome = "futuro-transmissor";
    const std::string pfxVencido = Pki::instancia().pki.emitir(vencido).pfx;
    const std::string pfxFuturo = Pki::instancia().pki.emitir(futuro).pfx;
    // A server certificate that did not issue the fake's certificate, used in place of the CA
    // file. The chain of the fake then leads to nothing in it.
    const std::string naoConfiavel = Pki::instancia().pki.emitirServidor(true, "outro-transmissor").certPem;
    // The colon is part of the text that is replaced, so the same digits elsewhere in the table
    // stay as they are.
    const std::string porta = ":" + std::to_string(fake->porta());

    struct Caso {
        const char* nome;
        std::function<void()> estragar;
        const char* erro;
        bool noInicio;
    };
    const Caso casos[] = {
        {"porta fechada",
         [&] {
             componente().Configuracoes().Arquivos().IniServicos = tabelaCom(porta, ":1");
             componente().LerServicos();
         },
         "WebService: ", true},
        // Causes on this side lead the message: "try again" would send the user the wrong way.
        {"endereço inválido",
         [&] {
             componente().Configuracoes().Arquivos().IniServicos = tabelaCom("https://", "http://");
             componente().LerServicos();
         },
         "O endereço do serviço não usa https e não é chamado: http://", true},
        {"sem o arquivo de CAs", [&] { componente().Configuracoes().Certificados().ArquivoCAs = "/nao/existe/ca.pem"; },
         "As autoridades certificadoras configuradas não puderam ser lidas: ", true},
        {"servidor não confiável", [&] { componente().Configuracoes().Certificados().ArquivoCAs = naoConfiavel; },
         "O certificado do servidor não é de uma autoridade certificadora confiável", true},
        {"certificado vencido",
         [&] {
             sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1", {pfxVencido});
             transmissor().configurarTransmissor(apuracao);
         },
         "Data de Validade do Certificado já expirou: ", true},
        {"certificado ainda não válido",
         [&] {
             sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1", {pfxFuturo});
             transmissor().configurarTransmissor(apuracao);
         },
         "Certificado digital ainda não é válido: válido a partir de ", true},
    };
    std::int64_t id = 370;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A row the authority refused before: its document and answer stay as they were.
        evento(++id, "R1000");
        carregar(id, reinf::EnumTipoEvento::teR1000);
        // The row is first given a document, a protocol and a refusal. Only with filled columns
        // can the test show that the failed send below leaves all of them untouched.
        fake->roteiro({PassoRoteiro::aceitar(), PassoRoteiro::rejeitar({{"MS1234", "Contato inválido"}})});
        EXPECT_EQ(enviar(id), 1);
        const Linha antes = linha(id);
        const std::size_t pedidos = fake->requisicoes().size();

        carregar(id, reinf::EnumTipoEvento::teR1000);
        // Has to come after carregar(), which configures the transmitter and loads the certificate
        // again. The certificate cases change the database, so they configure once more
        // themselves; the table cases need LerServicos() for the changed file to be read.
        c.estragar();
        const std::string erro = erroDe([&] { enviar(id); });
        if (c.noInicio)
            EXPECT_EQ(erro.rfind(c.erro, 0), 0u) << erro;
        else
            EXPECT_NE(erro.find(c.erro), std::string::npos) << erro;
        // Only an outage is reported as one.
        EXPECT_EQ(erro.find("Inativo ou Inoperante") != std::string::npos, std::string(c.nome) == "porta fechada")
            << erro;
        EXPECT_EQ(erro.find(senha()), std::string::npos);
        // The failure came before any byte was sent, so the outcome is known: the event was not
        // received. The row must not look like an unanswered send, or the next action would repeat
        // the old document instead of sending the corrected event.
        const Linha depois = linha(id);
        EXPECT_EQ(depois.situacao, antes.situacao);
        EXPECT_EQ(depois.mensagem, antes.mensagem);
        EXPECT_EQ(depois.xmlEnvio, antes.xmlEnvio);
        EXPECT_EQ(depois.xmlRetorno, antes.xmlRetorno);
        EXPECT_EQ(depois.protocolo, antes.protocolo);
        EXPECT_EQ(depois.data, antes.data);
        EXPECT_TRUE(reinf::TGenericReinf::getInstance().envioSemResposta(id).isEmpty());
        EXPECT_EQ(fake->requisicoes().size(), pedidos);

        // Put right, the corrected event goes alone.
        sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1", {pfx});
        // Puts back what the case may have changed, whichever case it was. carregar() then
        // configures with the restored certificate path, and LerServicos() reads the original
        // table again.
        componente().Configuracoes().Arquivos().IniServicos = tabela;
        componente().Configuracoes().Certificados().ArquivoCAs = cas;
        carregar(id, reinf::EnumTipoEvento::teR1000);
        componente().LerServicos();
        // Changing the contact makes the new document recognisable. Finding this name in the first
        // new request proves that the event as loaded went out and not the document stored before.
        eventos().R1000().Items(0).evtInfoContri().infoContribuinte.infoCadastro().Contato.NmCtt = "Contato Corrigido";
        fake->roteiro({});
        EXPECT_EQ(enviar(id), 0);
        const auto reqs = fake->requisicoes();
        ASSERT_GT(reqs.size(), pedidos);
        // Counts from the first request after the failure. The query is a GET and is left out, so
        // one POST means that nothing was sent again on the side.
        EXPECT_EQ(std::count_if(reqs.begin() + static_cast<long>(pedidos), reqs.end(),
                                [](const testsupport::RequisicaoRecebida& q) { return q.metodo == "POST"; }),
                  1);
        EXPECT_NE(reqs[pedidos].corpo.find("Contato Corrigido"), std::string::npos);
        EXPECT_EQ(linha(id).situacao, "A");
    }
}

// A server that judges the company's certificate inside the handshake refuses it before any byte
// of the batch: the row stays as it was and the refusal, not an outage, leads the message.
TEST_F(TTransmissorTest, CertificadoRecusadoPeloServidorLideraAMensagem)
{
    EXIGE_FAKE();
    testsupport::OpcoesFake o = opcoesDoFake();
    // In TLS 1.2 the server judges the client certificate before the handshake ends. In TLS 1.3
    // the client may already consider the handshake finished and send data when the refusal
    // arrives, and the row could then not stay untouched.
    o.somenteTls12 = true;
    trocarFake(o);
    testsupport::OpcoesCertificado deOutraAc;
    deOutraAc.emissorNaoConfiavel = true;
    deOutraAc.nome = "outra-ac-transmissor";
    // Changed before carregar(), which reads the certificate path from this table when it
    // configures.
    sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1", {Pki::instancia().pki.emitir(deOutraAc).pfx});

    carregar(evento(460, "R1000"), reinf::EnumTipoEvento::teR1000);
    const Linha antes = linha(460);
    const std::string erro = erroDe([&] { enviar(460); });
    EXPECT_EQ(erro.rfind("O servidor recusou o certificado digital da empresa: ", 0), 0u) << erro;
    EXPECT_EQ(erro.find("Inativo ou Inoperante"), std::string::npos) << erro;
    // No request reached the fake, and the row has no pending send. Together they show that the
    // document is not recorded as sent when the handshake fails.
    EXPECT_TRUE(fake->requisicoes().empty());
    EXPECT_TRUE(reinf::TGenericReinf::getInstance().envioSemResposta(460).isEmpty());
    const Linha depois = linha(460);
    EXPECT_EQ(depois.situacao, antes.situacao);
    EXPECT_EQ(depois.xmlEnvio, antes.xmlEnvio);
    EXPECT_EQ(depois.mensagem, antes.mensagem);
}

TEST_F(TTransmissorTest, RegistroDoEnvioQueFalhaNaoDeixaOLoteSair)
{
    EXIGE_FAKE();
    // The row cannot take the batch (the database refuses the write): the connection stood, yet
    // no byte of the batch goes, and the database's own error reaches the caller.
    const auto id = evento(390, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // The trigger makes SQLite abort any UPDATE that sets XML_ENVIO, and the aborted statement
    // leaves nothing behind. It proves the order inside the send: the document is recorded first
    // and the batch posted after, so a batch cannot be on its way without a record of it.
    sql("CREATE TEMP TRIGGER SEM_ENVIO BEFORE UPDATE OF XML_ENVIO ON KAVRO_FIS.REINF_EVENTO"
        " BEGIN SELECT RAISE(ABORT, 'banco recusou a escrita'); END");
    const std::string erro = erroDe([&] { enviar(id); });
    // erroDe() catches the failure of the send, so this line is reached and the later steps see
    // the table without the trigger.
    sql("DROP TRIGGER SEM_ENVIO");
    EXPECT_NE(erro.find("banco recusou a escrita"), std::string::npos) << erro;
    EXPECT_EQ(erro.find("Inativo ou Inoperante"), std::string::npos) << erro;
    EXPECT_TRUE(fake->requisicoes().empty());
    const Linha r = linha(id);
    EXPECT_EQ(r.situacao, "NE");
    EXPECT_EQ(r.xmlEnvio + r.protocolo + r.mensagem, "");
}

TEST_F(TTransmissorTest, RecibosComoAReceitaOsDa)
{
    EXIGE_FAKE();
    // The R-4099 closing's receipt comes in its R-9015 answer.
    const auto r4099 = evento(400, "R4099");
    carregar(r4099, reinf::EnumTipoEvento::teR4099);
    fake->roteiro({});
    EXPECT_EQ(enviar(r4099), 0);
    // The last accepted event is the closing just sent. Its receipt, taken from the fake's own
    // list, must be the one the row stores.
    const auto aceitos = fake->aceitos();
    ASSERT_FALSE(aceitos.empty());
    EXPECT_EQ(aceitos.back().tipoEvento, "R-4099");
    EXPECT_EQ(linha(r4099).situacao, "A");
    EXPECT_EQ(linha(r4099).recibo, aceitos.back().recibo);
    // A refusal's receipt leaf holds a filler ("000"), never a receipt of the row.
    struct Caso {
        std::int64_t id;
        const char* tipoRow;
        reinf::EnumTipoEvento tipo;
    };
    // One row for each kind that takes a different path to its receipt. The fake puts the filler
    // 000 in the receipt element of each refusal; the check on the raw answer makes sure that it
    // was really there to be ignored.
    for (const Caso& c :
         {Caso{401, "R9000", reinf::EnumTipoEvento::teR9000}, Caso{402, "R1000", reinf::EnumTipoEvento::teR1000},
          Caso{403, "R4099", reinf::EnumTipoEvento::teR4099}}) {
        SCOPED_TRACE(c.tipoRow);
        evento(c.id, c.tipoRow);
        carregar(c.id, c.tipo);
        fake->roteiro({PassoRoteiro::aceitar(), PassoRoteiro::rejeitar({{"MS1234", "Recusado"}})});
        EXPECT_EQ(enviar(c.id), 1);
        EXPECT_NE(componente().WebServices().Consultar().RetornoWS.find("<nrRecArqBase>000</nrRecArqBase>"),
                  std::string::npos);
        EXPECT_EQ(linha(c.id).situacao, "NE");
        EXPECT_EQ(linha(c.id).recibo, "");
    }
}

TEST_F(TTransmissorTest, RejeitadoComProtocoloGeraUmNovoDocumento)
{
    EXIGE_FAKE();
    // A rejection the authority answered is no unknown answer: the corrected event goes anew.
    const auto id = evento(95, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    // Three steps for four requests: POST and query of the rejected event, then the POST of the
    // corrected one. The last query is past the end of the script and gets the fake's own answer.
    fake->roteiro(
        {PassoRoteiro::aceitar(), PassoRoteiro::rejeitar({{"MS1234", "Contato inválido"}}), PassoRoteiro::aceitar()});
    EXPECT_EQ(enviar(id), 1);
    EXPECT_FALSE(semResposta(linha(id)));
    // envioSemResposta() gives a text for a row whose batch may have to be repeated. It is empty
    // here because the authority did answer, and so the next send builds a new document.
    EXPECT_TRUE(reinf::TGenericReinf::getInstance().envioSemResposta(id).isEmpty());
    const std::string primeiro = fake->requisicoes()[0].corpo;
    carregar(id, reinf::EnumTipoEvento::teR1000);
    eventos().R1000().Items(0).evtInfoContri().infoContribuinte.infoCadastro().Contato.NmCtt = "Outro Contato";
    EXPECT_EQ(enviar(id), 0);
    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 4u);
    // Request 2 is the second POST, after the first POST and its query. It must differ from the
    // first body, unlike in the tests with a lost answer, where both are equal.
    EXPECT_NE(reqs[2].corpo, primeiro);
    EXPECT_NE(reqs[2].corpo.find("Outro Contato"), std::string::npos);
    EXPECT_EQ(linha(id).situacao, "A");
}

TEST_F(TTransmissorTest, RollbackDoChamadorNaoApagaOResultado)
{
    const auto id = evento(48, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    db::Database& base = context->dataModule().Database1;
    // Plays a caller that is already in a transaction with work of its own. The send commits that
    // work before it talks to the server, so what it records cannot be undone together with the
    // caller's later changes.
    base.StartTransaction();
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET SITUACAO = 'FE' WHERE ID_REINF_APURACAO = ?1", {apuracao});
    EXPECT_EQ(enviar(id), 0);
    // A transaction is open again for the caller's remaining work; its rollback keeps the answer.
    EXPECT_TRUE(base.InTransaction());
    // Done in the transaction the send opened again, so the rollback below undoes this change
    // alone. FE, set before the send, stays, and so does the state A of the event.
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET USUARIO_TRANSMISSAO = 'X' WHERE ID_REINF_APURACAO = ?1", {apuracao});
    base.Rollback();
    EXPECT_EQ(linha(id).situacao, "A");
    const auto ap = rows("SELECT SITUACAO, COALESCE(USUARIO_TRANSMISSAO, '-') FROM KAVRO_FIS.REINF_APURACAO "
                         "WHERE ID_REINF_APURACAO = ?1",
                         {apuracao});
    EXPECT_EQ(erpdb::asText(ap[0][0]), "FE"); // committed before the exchange
    EXPECT_EQ(erpdb::asText(ap[0][1]), "-");

    // Without a caller's transaction none is left open.
    const auto outro = evento(49, "R1000");
    carregar(outro, reinf::EnumTipoEvento::teR1000);
    EXPECT_EQ(enviar(outro), 0);
    EXPECT_FALSE(base.InTransaction());
}

TEST_F(TTransmissorTest, ConjuntoVazioNaoEnviaNada)
{
    const auto id = evento(40, "R1000");
    transmissor().configurarTransmissor(apuracao);
    transmissor().limparTransmissor();
    // There is neither a loaded event nor a stored document for the row, so -1 comes back without
    // a request and the row keeps NE.
    EXPECT_EQ(enviar(id), -1);
    EXPECT_TRUE(requisicoes().empty());
    EXPECT_EQ(linha(id).situacao, "NE");
}

// ---- the old family ---------------------------------------------------------------------------------

TEST_F(TTransmissorTest, FamiliaAntigaGravaAComOReciboSemConsulta)
{
    EXIGE_FAKE();
    // The highest code left in this table sets the layout, so removing those above 4 brings the
    // older one into force. It must happen before carregar(), which reads the version while
    // configuring.
    sql("DELETE FROM KAVRO_FIS.REINF_VERSAO WHERE CODIGO > 4"); // 1_05_01 in force
    const auto id = evento(70, "R1000");
    carregar(id, reinf::EnumTipoEvento::teR1000);
    EXPECT_EQ(transmissor().vVersaoLayout(), 4);
    EXPECT_EQ(enviar(id), 0);
    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 1u); // no query: the answer carries the event's result
    EXPECT_EQ(reqs[0].caminho, "/WsREINF/RecepcaoLoteReinf.svc");
    ASSERT_EQ(reqs[0].eventos.size(), 1u);
    EXPECT_TRUE(reqs[0].eventos[0].assinaturaValida) << reqs[0].eventos[0].falhas;
    EXPECT_TRUE(reqs[0].eventos[0].schemaValido) << reqs[0].eventos[0].falhas;
    const auto aceitos = fake->aceitos();
    ASSERT_EQ(aceitos.size(), 1u);
    EXPECT_EQ(aceitos[0].id, reqs[0].eventos[0].id);
    const Linha r = linha(id);
    EXPECT_EQ(r.situacao, "A");
    // In this family the answer to the POST already holds the result of each event. The receipt,
    // the processing time and the message are all taken from it, without passing through P.
    EXPECT_EQ(r.recibo, aceitos[0].recibo);
    EXPECT_EQ(r.xmlRetorno, componente().WebServices().EnvioLote().RetWS);
    EXPECT_NE(r.xmlRetorno.find("<retornoLoteEventos "), std::string::npos);
    EXPECT_EQ(r.mensagem, "Evento autorizado pela Receita (recibo " + aceitos[0].recibo + ").");
    EXPECT_EQ(r.data, "2024-03-05 14:07:11"); // the event's processing time
    EXPECT_EQ(fake->respostasForaDoSchema(), std::vector<std::string>{});
}

TEST_F(TTransmissorTest, FamiliaAntigaLoteDeVariosEventosGravaCadaUmNaLinha)
{
    EXIGE_FAKE();
    sql("DELETE FROM KAVRO_FIS.REINF_VERSAO WHERE CODIGO > 4"); // 1_05_01 in force
    const auto id = evento(71, "R1000");
    transmissor().configurarTransmissor(apuracao);
    transmissor().limparTransmissor();
    // Loaded by hand because carregar() empties the set before each event and would leave one. The
    // different sequence numbers keep the Ids of the three events apart.
    for (const int sequencial : {71, 72, 73}) {
        auto& e = eventos().R1000().New().evtInfoContri();
        reinfteste::preencherR1000(e, reinf::TTipoOperacao::toInclusao);
        e.Sequencial = sequencial;
    }
    using testsupport::TipoResposta;
    // eventos() gives each event in the batch its own outcome in order: accepted, accepted,
    // rejected. The two occurrences belong to the rejected one.
    fake->roteiro({PassoRoteiro::rejeitar({{"MS1234", "Contato inválido"}, {"MS5678", "Período sem cadastro"}})
                       .eventos({TipoResposta::Aceitar, TipoResposta::Aceitar, TipoResposta::Rejeitar})});
    // Every recording of the row, in order.
    sql("CREATE TEMP TABLE GRAVACOES (N INTEGER PRIMARY KEY, SITUACAO, PROTOCOLO, RECIBO, MENSAGEM, DATA)");
    // Notes each UPDATE of the row with the values it leaves behind. N is an integer primary key
    // that SQLite numbers by itself, so ordering by it gives the order of the writes, which the
    // final row alone could not show.
    sql("CREATE TEMP TRIGGER GRAVACAO AFTER UPDATE ON KAVRO_FIS.REINF_EVENTO BEGIN INSERT INTO GRAVACOES"
        " (SITUACAO, PROTOCOLO, RECIBO, MENSAGEM, DATA) VALUES (NEW.SITUACAO_RFB, NEW.NUMERO_PROTOCOLO,"
        " NEW.NUMERO_RECIBO, NEW.MENSAGEM, NEW.DATA_TRANSMISSAO); END");

    EXPECT_EQ(enviar(id), 1); // the last event's return code

    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 1u); // one batch, no query
    ASSERT_EQ(reqs[0].eventos.size(), 3u);
    for (const auto& ev : reqs[0].eventos) {
        EXPECT_TRUE(ev.assinaturaValida) << ev.falhas;
        EXPECT_TRUE(ev.schemaValido) << ev.falhas;
    }
    const std::string retorno = componente().WebServices().EnvioLote().RetWS;
    // The receipts the fake gave the two accepted events, in the order of the return (a refused
    // one has none: its schema allows no empty receipt).
    std::vector<std::string> recibos;
    // The space after "<evento" keeps the search from matching longer element names. 14 is the
    // length of "<nrRecArqBase>", so the receipt runs from r + 14 to the next "<". An event
    // without that element gives an empty string and keeps its place in the list.
    for (auto p = retorno.find("<evento "); p != std::string::npos; p = retorno.find("<evento ", p + 1)) {
        const std::string evento = retorno.substr(p, retorno.find("</evento>", p) - p);
        const auto r = evento.find("<nrRecArqBase>");
        recibos.push_back(r == std::string::npos ? std::string()
                                                 : evento.substr(r + 14, evento.find('<', r + 14) - r - 14));
    }
    ASSERT_EQ(recibos.size(), 3u);
    ASSERT_FALSE(recibos[0].empty());
    ASSERT_FALSE(recibos[1].empty());
    ASSERT_NE(recibos[0], recibos[1]);
    EXPECT_EQ(recibos[2], "");

    struct Gravacao {
        std::string situacao, protocolo, recibo, mensagem;
    };
    const std::string rejeitado = "MS1234 - Contato inválido\rMS5678 - Período sem cadastro";
    // All three results are written to the same row one after the other, so the last event decides
    // its final state. In this family the protocol column receives the receipt.
    const Gravacao esperadas[] = {
        {"A", recibos[0], recibos[0], "Evento autorizado pela Receita (recibo " + recibos[0] + ")."},
        {"A", recibos[1], recibos[1], "Evento autorizado pela Receita (recibo " + recibos[1] + ")."},
        // Rejected: no receipt of its own, so the previous one stays; the protocol column keeps its value.
        {"NE", recibos[1], recibos[1], rejeitado},
    };
    const auto gravacoes = rows("SELECT SITUACAO, COALESCE(PROTOCOLO, ''), COALESCE(RECIBO, ''),"
                                " COALESCE(MENSAGEM, ''), DATA FROM GRAVACOES ORDER BY N");
    // One write before the POST plus one for each of the three events. That is why the loop below
    // compares expected entry i with recorded entry i + 1.
    ASSERT_EQ(gravacoes.size(), 4u);
    // First, before the POST, the batch as it went out, still without an answer.
    EXPECT_EQ(erpdb::asText(gravacoes[0][0]), "NE");
    EXPECT_EQ(erpdb::asText(gravacoes[0][1]), "");
    EXPECT_EQ(erpdb::asText(gravacoes[0][3]).rfind("Lote enviado à Receita sem resposta registrada", 0), 0u);
    EXPECT_EQ(erpdb::asText(gravacoes[0][4]), "2026-12-15 12:00:00");
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(erpdb::asText(gravacoes[i + 1][0]), esperadas[i].situacao);
        EXPECT_EQ(erpdb::asText(gravacoes[i + 1][1]), esperadas[i].protocolo);
        EXPECT_EQ(erpdb::asText(gravacoes[i + 1][2]), esperadas[i].recibo);
        EXPECT_EQ(erpdb::asText(gravacoes[i + 1][3]), esperadas[i].mensagem);
        EXPECT_EQ(erpdb::asText(gravacoes[i + 1][4]), "2024-03-05 14:07:11"); // each event's processing time
    }
    sql("DROP TRIGGER GRAVACAO");

    const Linha r = linha(id);
    EXPECT_EQ(r.situacao, "NE");
    EXPECT_EQ(r.recibo, recibos[1]);
    EXPECT_EQ(r.mensagem, rejeitado);
    EXPECT_EQ(r.xmlRetorno, retorno);
    EXPECT_NE(r.xmlEnvio.find("<loteEventos>"), std::string::npos) << r.xmlEnvio.substr(0, 300);
    EXPECT_EQ(transmissor().vMensagemRetorno().toStdString(), rejeitado);
    // The transmitter's own protocol is empty after the rejected last event, although the row's
    // column still holds the previous receipt. The two must not be taken for each other.
    EXPECT_EQ(transmissor().vNumeroProtocolo().toStdString(), "");
}

// ---- configuration ----------------------------------------------------------------------------------

TEST_F(TTransmissorTest, ConfiguracaoAplicaATabelaEGuardaOsDadosDaInstalacao)
{
    auto& cfg = componente().Configuracoes();
    const std::string servicos = cfg.Arquivos().IniServicos;
    const std::string cas = cfg.Certificados().ArquivoCAs;
    EXPECT_FALSE(servicos.empty());
    EXPECT_FALSE(cas.empty());
    // Configures twice to show that a repeated call does not lose the service table and CA file
    // that came from the installation. They are read before the first call and must be unchanged
    // after each.
    for (int vez = 0; vez < 2; ++vez) {
        transmissor().configurarTransmissor(apuracao);
        EXPECT_EQ(cfg.Arquivos().IniServicos, servicos);
        EXPECT_EQ(cfg.Certificados().ArquivoCAs, cas);
    }
    EXPECT_EQ(transmissor().vIdApuracaoReinf(), apuracao);
    EXPECT_EQ(transmissor().vCnpjContribuinte(), QStringLiteral("12.345.678/0001-90"));
    EXPECT_EQ(transmissor().vUF(), QStringLiteral("SP"));
    EXPECT_EQ(transmissor().vAmbiente(), 1);
    // The layout is held as a position in the version table; 6 is the one that maps to v2_01_02
    // below. The older layouts in other tests are reached by deleting the rows with higher codes.
    EXPECT_EQ(transmissor().vVersaoLayout(), 6);
    EXPECT_EQ(transmissor().vNumeroSerie(), QStringLiteral("0A1B"));
    // The component receives the digits alone, while vCnpjContribuinte() above keeps the
    // punctuation of the database.
    EXPECT_EQ(cfg.Geral().IdContribuinte, "12345678000190");
    EXPECT_EQ(cfg.Geral().VersaoDF, reinf::TVersaoReinf::v2_01_02);
    EXPECT_EQ(cfg.Certificados().ArquivoPFX, pfx);
    EXPECT_EQ(cfg.Certificados().Senha, senha());
    EXPECT_TRUE(cfg.Certificados().VerificarValidade);
    EXPECT_EQ(cfg.WebServices().Ambiente, dfe::TAmbiente::taHomologacao);
    EXPECT_EQ(cfg.WebServices().TimeOut, 5000);
    EXPECT_EQ(cfg.WebServices().ProxyHost, "");
    // Both Salvar switches must be off, so that the component does not save documents to disk by
    // itself; the row in the database is the record.
    EXPECT_FALSE(cfg.Arquivos().Salvar);
    EXPECT_FALSE(cfg.Geral().Salvar);
    EXPECT_EQ(cfg.Geral().FormatoAlerta, "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    EXPECT_EQ(cfg.Arquivos().PathSchemas(), hostDir.path().toStdString() + "/Lib/Schemas/Reinf/");
    EXPECT_EQ(componente().SSL().SSLDgst, dfe::TSSLDgst::dgstSHA256);
}

// From layout 2.01.01 on the exchanges go over TLS 1.2, before it over the newest version both
// sides speak: what the server negotiated, for one that speaks TLS 1.3 too.
TEST_F(TTransmissorTest, TipoDeTlsPelaPosicaoDoLayout)
{
    EXIGE_FAKE();
    struct Caso {
        int ultimoCodigo;
        const char* versao;
    };
    std::int64_t id = 470;
    // The order matters: the DELETE in each round removes codes for good, so the cases must go
    // from the highest code down. 6 and 5 expect TLS 1.2, 4 expects TLS 1.3.
    for (const Caso c : {Caso{6, "TLSv1.2"}, Caso{5, "TLSv1.2"}, Caso{4, "TLSv1.3"}}) {
        SCOPED_TRACE(c.ultimoCodigo);
        sql("DELETE FROM KAVRO_FIS.REINF_VERSAO WHERE CODIGO > ?1", {static_cast<std::int64_t>(c.ultimoCodigo)});
        fake->esquecerRecebidos();
        // Counted after the fake was told to forget what it received, so the index is right
        // however much of its list was cleared.
        const std::size_t antes = fake->requisicoes().size();
        carregar(evento(++id, "R1000"), reinf::EnumTipoEvento::teR1000);
        EXPECT_EQ(transmissor().vVersaoLayout(), c.ultimoCodigo);
        EXPECT_EQ(enviar(id), 0);
        const auto reqs = fake->requisicoes();
        ASSERT_GT(reqs.size(), antes);
        // Checks each request of this round, the query as well as the POST, since both must keep
        // to the same TLS version.
        for (std::size_t i = antes; i < reqs.size(); ++i)
            EXPECT_EQ(reqs[i].versaoTls, c.versao) << reqs[i].metodo << " " << reqs[i].caminho;
    }
}

TEST_F(TTransmissorTest, FalhasDeConfiguracaoSemConexao)
{
    const std::string semArquivo = hostDir.path().toStdString() + "/nao-existe.pfx";
    struct Caso {
        const char* nome;
        std::string sql;
        std::string mensagem;
    };
    // The cases change the same row one after another and nothing is put back between them. The
    // first must stay first because it appends to the valid path, and the one that deletes the row
    // must stay last, since an UPDATE after it would find nothing to change.
    const Caso casos[] = {
        // Cut at its NUL, the path would be the company's certificate.
        {"caminho com caractere nulo",
         "UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = CAMINHO_CERTIFICADO || char(0) || 'x.pfx'",
         "Texto gravado com caractere nulo (registro 1 de KAVRO_NFE.PARAMETROS, coluna CAMINHO_CERTIFICADO)"},
        {"certificado ausente", "UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = '" + semArquivo + "'",
         "Certificado não encontrado (" + semArquivo + ")! Verifique!"},
        {"nenhum certificado configurado", "UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = NULL",
         "Nenhum arquivo de certificado configurado para a empresa (KAVRO_NFE.PARAMETROS.CAMINHO_CERTIFICADO)! "
         "Verifique!"},
        {"caminho só de espaços", "UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = '  '",
         "Nenhum arquivo de certificado configurado para a empresa (KAVRO_NFE.PARAMETROS.CAMINHO_CERTIFICADO)! "
         "Verifique!"},
        {"sem PARAMETROS", "DELETE FROM KAVRO_NFE.PARAMETROS",
         "Não foi possivel localizar parametros NFe para a empresa correspondente! Verifique!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql(c.sql);
        // Compares the whole text, so the message must name the table, the column or the file that
        // the user has to correct.
        EXPECT_EQ(erroDe([&] { transmissor().configurarTransmissor(apuracao); }), c.mensagem);
    }
    EXPECT_TRUE(requisicoes().empty());
    if (fake) {
        // A connection that broke off in the handshake would not appear among the requests. This
        // count covers that, so together the two checks show that no connection was tried.
        EXPECT_EQ(fake->falhasTls(), 0);
    }
}

/// The installation names a service table that is not there (KAVRO_REINF_SERVICOS).
class TTransmissorTabelaAusente : public TTransmissorTest {
protected:
    // Called from SetUp() through the virtual function, after the ordinary table path was set, and
    // replaces it. The path lies in a folder of its own where no table is written.
    void ajustarInstalacao(shell::Settings& s) override { s.reinfIniServicos = QString::fromStdString(ausente()); }
    static std::string ausente() { return (reinfteste::pastaTemporaria("sem-tabela") / "servicos.ini").string(); }
};

// Neither the built-in table nor any other takes its place: configuring stops, naming the file, and
// a send or query of what was loaded anyway stops too, before any connection; the row stays as it was.
TEST_F(TTransmissorTabelaAusente, ParaAntesDeQualquerConexaoNomeandoOArquivo)
{
    const std::string mensagem = "Tabela de serviços não encontrada: " + ausente();
    const auto id = evento(41, "R1000");
    EXPECT_EQ(erroDe([&] { transmissor().configurarTransmissor(apuracao); }), mensagem);
    transmissor().limparTransmissor();
    // Loaded by hand because carregar() would configure first and stop with the same error, and
    // the send itself would not be tested.
    auto& e = eventos().R1000().New().evtInfoContri();
    reinfteste::preencherR1000(e, reinf::TTipoOperacao::toInclusao);
    e.Sequencial = static_cast<int>(id);
    // The send fails with the message of the configuration, so the user sees the same cause
    // wherever it is found first. consultar() below reports the same problem as -1 instead of
    // throwing.
    EXPECT_EQ(erroDe([&] { enviar(id); }), mensagem);
    EXPECT_EQ(transmissor().consultar(id, QStringLiteral("1.2.3")), -1); // a query's failure is its result
    EXPECT_TRUE(requisicoes().empty());
    if (fake) {
        EXPECT_EQ(fake->falhasTls(), 0);
    }
    const Linha l = linha(id);
    EXPECT_EQ(l.situacao, "NE");
    EXPECT_EQ(l.protocolo, "");
    EXPECT_EQ(l.xmlEnvio, "");
}

/// The installation names no service table.
class TTransmissorSemTabela : public TTransmissorTest {
protected:
    // Clears the path SetUp had just set. An empty path stands for "none named" and leads to the
    // built-in table, unlike a path to a file that is not there, which is an error.
    void ajustarInstalacao(shell::Settings& s) override { s.reinfIniServicos.clear(); }
};

// The built-in table of the published hosts serves (looked up only: nothing is sent to them).
TEST_F(TTransmissorSemTabela, ATabelaEmbutidaServe)
{
    transmissor().configurarTransmissor(apuracao);
    EXPECT_EQ(componente().Configuracoes().Arquivos().IniServicos, "");
    EXPECT_EQ(componente().OrigemServicos(), "tabela de serviços embutida");
    double versao = 0;
    std::string url;
    // Looks up an address without opening a connection; `versao` and `url` are filled by the call.
    // The apportionment was inserted with AMBIENTE 1, so the address must be built on the
    // homologation host.
    componente().LerServicoDeParams(reinf::TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, componente().Configuracoes().Geral().HostRestHomologacao + "/recepcao/lotes");
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

TEST(TTransmissorMapas, CodigosDoBancoParaOModelo)
{
    // The maps need no database: any transmitter answers them.
    TTransmissor t;
    struct Susp {
        int codigo;
        reinf::TindSusp valor;
    };
    // The codes are not continuous, so the sample takes the first and last ones and some beside
    // gaps. A map that simply cast the number to the enum would not pass.
    for (const Susp s :
         {Susp{1, reinf::TindSusp::siLiminarMandadoSeguranca}, Susp{5, reinf::TindSusp::siLiminarMedidaCautelar},
          Susp{8, reinf::TindSusp::siSentencaMandadoSegurancaFavoravelContribuinte},
          Susp{13, reinf::TindSusp::siSentenca1instanciaNaoTransitadaJulgadoEfeitoSusp},
          Susp{90, reinf::TindSusp::siDecisaoDefinitivaAFavorDoContribuinte},
          Susp{92, reinf::TindSusp::siSemSuspensaoDaExigibilidade}}) {
        SCOPED_TRACE(s.codigo);
        EXPECT_EQ(t.indicativoDeSuspencao(s.codigo), s.valor);
    }
    struct Classe {
        int codigo;
        reinf::TpClassTrib valor;
    };
    for (const Classe c : {Classe{0, reinf::TpClassTrib::ct00}, Classe{6, reinf::TpClassTrib::ct06},
                           Classe{22, reinf::TpClassTrib::ct22}, Classe{99, reinf::TpClassTrib::ct99}}) {
        SCOPED_TRACE(c.codigo);
        EXPECT_EQ(t.tipoClassificacaoTributaria(c.codigo), c.valor);
    }
    // Takes the numbers next to valid codes, such as 6 after 5 and 91 between 90 and 92, and some
    // far outside. An unknown code must raise an error with the number in it, not fall back to
    // some value that would then be sent.
    for (const int fora : {0, 6, 91, -1, 100, 1000})
        EXPECT_EQ(erroDe([&] { t.indicativoDeSuspencao(fora); }),
                  "Indicativo de suspensão inválido: " + std::to_string(fora));
    // Here 0 is missing from the list because it is a valid classification, ct00, whereas it is no
    // valid code for the suspension above.
    for (const int fora : {5, 12, 98, -1, 100})
        EXPECT_EQ(erroDe([&] { t.tipoClassificacaoTributaria(fora); }),
                  "Classificação tributária inválida: " + std::to_string(fora));
}

} // namespace
