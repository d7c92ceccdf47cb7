// The apportionment engine over the demo month: computed and closed as the detail form does it,
// sent to the fake authority in the order the authority needs, reopened and excluded; then the
// scenarios of gates, waits and failures as one table.
//
// Against another server: KAVRO_REINF_TESTE_SERVICOS (its service table), KAVRO_REINF_TESTE_CAS
// (the CA bundle of its certificate) and KAVRO_REINF_TESTE_PASTA, whose CA "ca.pem" and client
// certificate "cliente.pfx" the tests use and where each test leaves its demo database in
// "erp/<suite>.<test>/" (the month test's as sent). The scenarios need scripted answers and are
// skipped there.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/ReinfPagamentosTeste.h"
#include "reinf/apportionment/SituacaoTransmissao.h"
#include "reinf/apportionment/TEvento1000.h"
#include "reinf/apportionment/TEvento2060.h"
#include "reinf/apportionment/TEvento2099.h"
#include "reinf/apportionment/TEvento4099.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/apportionment/TReinfApuracao.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/ReinfR1000.h"
#include "reinf/model/TEventos.h"
#include "reinf/service/TComponenteReinf.h"
#include "support/FakeAuthority.h"
#include "support/LibraryFixture.h"

namespace {

namespace fs = std::filesystem;
using reinf::TReinfApuracao;
using reinfteste::erroDe;
using reinfteste::Pki;
using testsupport::FakeAuthority;
using testsupport::PassoRoteiro;

using reinfteste::ambiente;
using reinfteste::servidor;

// Public: the scenario table drives the fixture from outside.
class TReinfApuracaoTest : public testing_support::LibraryFixture {
public:
    using LibraryFixture::hostDir;
    using LibraryFixture::rows;
    using LibraryFixture::sql;

    void SetUp() override
    {
        shell::Settings settings;
        std::string pfx = Pki::instancia().certificado.pfx;
        const std::string servicos = ambiente("KAVRO_REINF_TESTE_SERVICOS");
        if (!servicos.empty()) {
            outroServidor = true;
            // A fresh demo database of this test each run, left there afterwards.
            banco = reinfteste::bancoDoTeste();
            const QString erp = QString::fromStdString(banco.string());
            erpdb::createDemoDatabase(erp);
            db::closeNativeHandle(handle);
            erpdb::SessionOptions options;
            options.clock = serverClock;
            handle = erpdb::openDatabase(erp, options);
            settings.reinfIniServicos = QString::fromStdString(servicos);
            settings.reinfArquivoCAs = QString::fromStdString(ambiente("KAVRO_REINF_TESTE_CAS"));
        } else {
            testsupport::OpcoesFake o;
            o.caClientes = Pki::instancia().pki.caPem();
            o.certServidor = servidor().certPem;
            o.chaveServidor = servidor().chavePem;
            o.pastaSchemas = reinfteste::pastaSchemas().string();
            fake = std::make_unique<FakeAuthority>(o);
            settings.reinfIniServicos = QString::fromStdString(
                fake->gravarTabelaServicos(reinfteste::pastaTemporaria("tabela-apuracao").string()));
            settings.reinfArquivoCAs = QString::fromStdString(Pki::instancia().pki.caPem());
            erpdb::fillDemoData(handle);
            erpdb::fillDemoMonth(handle, hostDir.path());
        }
        const fs::path schemas = fs::path(hostDir.path().toStdString()) / "Lib" / "Schemas";
        fs::create_directories(schemas);
        fs::create_directory_symlink(reinfteste::pastaSchemas(), schemas / "Reinf");
        makeContext(settings);
        attached();
        sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1, SENHA_CERTIFICADO = ?2 WHERE CODIGO_EMPRESA = 1",
            {pfx, Pki::instancia().certificado.senha});
        marco = numero("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                       " AND DATA_INICIAL = '2024-03-01 00:00:00'");
        fevereiro = numero("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                           " AND DATA_INICIAL = '2024-02-01 00:00:00'");
        motor = std::make_unique<TReinfApuracao>(marco);
        motor->definirEspera([this](std::chrono::milliseconds ms) { esperas.push_back(ms.count()); });
    }

    void TearDown() override
    {
        if (!banco.empty() && IsSkipped()) {
            // A skipped test sent nothing: its database goes, closed first.
            motor.reset();
            context.reset();
            db::closeNativeHandle(handle);
            handle = nullptr;
            std::error_code ec;
            fs::remove_all(banco, ec);
        }
    }

    std::int64_t numero(const std::string& consulta, const std::vector<erpdb::SqlValue>& binds = {})
    {
        const auto r = rows(consulta, binds);
        return r.empty() || erpdb::isNull(r[0][0]) ? -1 : std::get<std::int64_t>(r[0][0]);
    }
    std::string texto(const std::string& consulta, const std::vector<erpdb::SqlValue>& binds = {})
    {
        const auto r = rows(consulta, binds);
        return r.empty() || erpdb::isNull(r[0][0]) ? std::string() : erpdb::asText(r[0][0]);
    }

    /// The "Apurar" families, then the closing's generators in the detail form's order, in one
    /// committed transaction.
    void apurarEFechar()
    {
        auto& base = context->dataModule().Database1;
        base.StartTransaction();
        motor->gerarServicosTomados();
        motor->gerarAquisicaoProducaoRural();
        motor->GerarPagamentosCreditosPessoaFisica();
        motor->GerarPagamentosCreditosPessoaJuridica();
        motor->gerarDadosContribuinteReinf();
        motor->gerarEntidadesLigadas();
        motor->gerarProcessosJudiciais();
        motor->gerarComercializacaoProducao();
        motor->GerarPagamentosCreditosNaoIdentificados();
        motor->GerarRetencaRecebimento();
        motor->gerarCPRB();
        motor->gerarFechamento();
        motor->gerarFechamento4099();
        base.Commit();
    }

    /// The requests from `desde` on: "POST R-1000" (the kind of the batch's first event) or "GET".
    std::vector<std::string> pedidos(std::size_t desde = 0) const
    {
        std::vector<std::string> r;
        if (!fake)
            return r;
        const auto todos = fake->requisicoes();
        for (std::size_t i = desde; i < todos.size(); ++i) {
            const auto& q = todos[i];
            r.push_back(q.metodo == "GET" || q.eventos.empty() ? q.metodo : q.metodo + " " + q.eventos[0].tipoEvento);
        }
        return r;
    }
    std::size_t totalPedidos() const { return fake ? fake->requisicoes().size() : 0; }

    /// More payments of company 1 to unidentified beneficiaries in the month, as the user enters them.
    void pagamentos4040(std::int64_t natureza, int quantos)
    {
        for (int i = 0; i < quantos; ++i)
            sql("INSERT INTO KAVRO_FIS.REINF_4040 (ID_REINF_4040, ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_FATO_GERADOR,"
                " DESCRICAO_PAGAMENTO, CODIGO_NATUREZA_RENDIMENTO, VALOR_LIQUIDO, VALOR_BASE_IR, VALOR_IR)"
                " VALUES (\"NEXTVAL\"('KAVRO_FIS.SQ_REINF_4040'), ?1, 1, '2024-03-' || printf('%02d', ?2) ||"
                " ' 00:00:00', 'Pagamento a beneficiário não identificado ' || ?2, ?3, 650, 1000, 350)",
                {marco, static_cast<std::int64_t>(1 + i % 28), natureza});
    }

    /// The rows of the month not in state `situacao`, as "R2010:123".
    std::vector<std::string> linhasFora(const char* situacao)
    {
        std::vector<std::string> r;
        for (const auto& l : rows("SELECT TIPO_EVENTO, ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO"
                                  " WHERE ID_REINF_APURACAO = ?1 AND COALESCE(SITUACAO_RFB, '') <> ?2 ORDER BY 2",
                                  {marco, std::string(situacao)}))
            r.push_back(erpdb::asText(l[0]) + ":" + erpdb::asText(l[1]));
        return r;
    }
    std::string situacao(std::int64_t id)
    {
        return texto("SELECT SITUACAO_RFB FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {id});
    }
    /// The first row of a kind in the month.
    std::int64_t primeiro(const char* tipo)
    {
        return numero("SELECT MIN(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                      " AND TIPO_EVENTO = ?2",
                      {marco, std::string(tipo)});
    }

    bool outroServidor = false;
    fs::path banco; ///< the test's database against another server
    std::unique_ptr<FakeAuthority> fake;
    std::int64_t marco = 0;
    std::int64_t fevereiro = 0;
    std::unique_ptr<TReinfApuracao> motor;
    std::vector<long long> esperas;
};

// ---- the month, end to end -----------------------------------------------------------------------

TEST_F(TReinfApuracaoTest, MesDasNotasAosRecibosEDeVolta)
{
    apurarEFechar();
    motor->enviarApuracao();

    if (fake) {
        const std::vector<std::string> esperado = {"POST R-1000", "GET", "POST R-1050", "GET", "POST R-1070", "GET",
                                                   "POST R-2010", "GET", "POST R-2010", "GET", "POST R-2050", "GET",
                                                   "POST R-2055", "GET", "POST R-2060", "GET", "POST R-4010", "GET",
                                                   "POST R-4010", "GET", "POST R-4020", "GET", "POST R-4040", "GET",
                                                   "POST R-4080", "GET", "POST R-2099", "GET", "POST R-4099", "GET"};
        EXPECT_EQ(pedidos(), esperado);
        for (const auto& q : fake->requisicoes())
            for (const auto& e : q.eventos) {
                EXPECT_TRUE(e.assinaturaValida && e.formaAssinatura) << e.tipoEvento << e.falhas;
                EXPECT_TRUE(e.schemaValido) << e.tipoEvento << e.falhas;
                EXPECT_EQ(e.perApur.empty() ? std::string("2024-03") : e.perApur, "2024-03") << e.tipoEvento;
            }
        // The R-2010 groups: by supplier, then company (head office before the branch).
        const auto todos = fake->requisicoes();
        std::vector<std::string> r2010;
        for (const auto& q : todos)
            if (!q.eventos.empty() && q.eventos[0].tipoEvento == "R-2010")
                r2010.push_back(q.corpo);
        ASSERT_EQ(r2010.size(), 2u);
        // The consulting invoice of 20.000,00 with IR and the aggregated withholding: one payment, its gross once.
        std::vector<std::string> r4020;
        for (const auto& q : todos)
            if (!q.eventos.empty() && q.eventos[0].tipoEvento == "R-4020")
                r4020.push_back(q.corpo);
        ASSERT_EQ(r4020.size(), 1u);
        const std::string& pj = r4020[0];
        EXPECT_EQ(reinfteste::ocorrencias(pj, "<infoPgto>"), 1) << pj;
        EXPECT_EQ(reinfteste::ocorrencias(pj, "<vlrBruto>"), 1) << pj;
        EXPECT_TRUE(reinfteste::contem(pj, "<vlrBruto>20000,00</vlrBruto>")) << pj;
        EXPECT_TRUE(reinfteste::contem(pj, "<vlrIR>300,00</vlrIR>")) << pj;
        EXPECT_TRUE(reinfteste::contem(pj, "<vlrAgreg>930,00</vlrAgreg>")) << pj;
        // R-1000: an alteration from the validity February authorized to March's.
        for (const auto& q : todos)
            if (!q.eventos.empty() && q.eventos[0].tipoEvento == "R-1000") {
                EXPECT_NE(q.corpo.find("<alteracao>"), std::string::npos);
                EXPECT_NE(q.corpo.find("<idePeriodo><iniValid>2024-01</iniValid>"), std::string::npos);
                EXPECT_NE(q.corpo.find("<novaValidade><iniValid>2024-03</iniValid>"), std::string::npos);
            }
    }
    EXPECT_EQ(linhasFora("A"), std::vector<std::string>{});
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                     " AND NUMERO_RECIBO IS NULL AND TIPO_EVENTO NOT IN ('R2099', 'R4099')",
                     {marco}),
              0);
    EXPECT_EQ(motor->Evento2099().Status(), 0);
    EXPECT_EQ(motor->Evento4099().Status(), 0);
    EXPECT_EQ(motor->Evento2099().IdEvento(), std::optional<std::int64_t>(primeiro("R2099")));
    EXPECT_FALSE(motor->Evento2099().NumeroProtocolo().isEmpty());
    EXPECT_TRUE(esperas.empty());
    EXPECT_TRUE(motor->PossuiFechamentoAutrorizado());
    EXPECT_EQ(texto("SELECT VALIDADE_INICIAL_AUTORIZADA FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1",
                    {marco}),
              texto("SELECT VALIDADE_INICIAL_CONTRIBUINTE FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1",
                    {marco}));

    // Reopening at the authority: R-2098, then R-4099 as a reopening.
    std::size_t antes = totalPedidos();
    motor->reabrirReinf();
    if (fake) {
        EXPECT_EQ(pedidos(antes), (std::vector<std::string>{"POST R-2098", "GET", "POST R-4099", "GET"}));
        EXPECT_NE(fake->requisicoes()[antes + 2].corpo.find("<fechRet>1</fechRet>"), std::string::npos);
    }
    EXPECT_EQ(situacao(primeiro("R2098")), "A");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                     " AND TIPO_EVENTO = 'R4099' AND SITUACAO_RFB = 'A'",
                     {marco}),
              2);
    EXPECT_EQ(motor->Evento4099().Status(), 0);
    EXPECT_EQ(motor->Evento2099().Status(), -1);

    // The exclusion of the authorized R-2050: R-9000 accepted, its data released.
    auto& generico = reinf::TGenericReinf::getInstance();
    const std::int64_t r2050 = primeiro("R2050");
    EXPECT_GT(generico.eventoAutorizadoNaReceita(marco, reinf::EnumTipoEvento::teR2050), 0);
    antes = totalPedidos();
    motor->excluirComercializacaoProducao(r2050);
    if (fake) {
        EXPECT_EQ(pedidos(antes), (std::vector<std::string>{"POST R-9000", "GET"}));
        EXPECT_NE(fake->requisicoes()[antes].corpo.find("<tpEvento>R-2050</tpEvento>"), std::string::npos);
    }
    const std::int64_t r9000 = primeiro("R9000");
    EXPECT_EQ(numero("SELECT ID_REINF_EVENTO_REFERENCIA FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1",
                     {r9000}),
              r2050);
    EXPECT_EQ(situacao(r9000), "A");
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_EVENTO = ?1", {r2050}), 0);
    EXPECT_EQ(generico.eventoAutorizadoNaReceita(marco, reinf::EnumTipoEvento::teR2050), 0);
    EXPECT_TRUE(esperas.empty());
}

// Five payments of one nature: one nature item with five payments, sent and authorized.
TEST_F(TReinfApuracaoTest, CincoPagamentosR4040DeUmaNatureza)
{
    if (outroServidor)
        GTEST_SKIP() << "the month test sends these declarations there already";
    pagamentos4040(19001, 3);
    apurarEFechar();
    motor->enviarApuracao();
    EXPECT_EQ(linhasFora("A"), std::vector<std::string>{});
    std::vector<std::string> r4040;
    for (const auto& q : fake->requisicoes())
        if (!q.eventos.empty() && q.eventos[0].tipoEvento == "R-4040") {
            EXPECT_TRUE(q.eventos[0].schemaValido && q.eventos[0].assinaturaValida) << q.eventos[0].falhas;
            r4040.push_back(q.corpo);
        }
    ASSERT_EQ(r4040.size(), 1u);
    EXPECT_EQ(reinfteste::ocorrencias(r4040[0], "<ideNat>"), 1) << r4040[0];
    EXPECT_EQ(reinfteste::ocorrencias(r4040[0], "<infoPgto>"), 5) << r4040[0];
    EXPECT_TRUE(motor->PossuiFechamentoAutrorizado());
}

// ---- scenarios against the fake ------------------------------------------------------------------

struct Cenario {
    const char* nome;
    std::function<void(TReinfApuracaoTest&)> executar;
};

class TReinfApuracaoCenarios : public TReinfApuracaoTest, public testing::WithParamInterface<Cenario> {};

TEST_P(TReinfApuracaoCenarios, Cenario)
{
    if (outroServidor)
        GTEST_SKIP() << "scripted answers need the fake";
    GetParam().executar(*this);
}

/// Every row the closing covers already authorized, as a month sent before would have them.
void autorizarAteFechamentos(TReinfApuracaoTest& t, std::int64_t marco)
{
    t.sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'A', NUMERO_RECIBO = '1-' || ID_REINF_EVENTO"
          " WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO NOT IN ('R2099', 'R4099')",
          {marco});
}

const Cenario cenarios[] = {
    {"Servico404ParaNoPrimeiroLote",
     [](TReinfApuracaoTest& t) {
         // A service address with a path too many: every POST is answered 404.
         t.apurarEFechar();
         t.fake->roteiro({PassoRoteiro::erroHttp(404, "rota desconhecida")});
         const std::string erro = erroDe([&] { t.motor->enviarApuracao(); });
         EXPECT_NE(erro.find("A Receita não deu resposta legível ao lote ("), std::string::npos) << erro;
         EXPECT_NE(erro.find("Retorno: HTTP 404 rota desconhecida"), std::string::npos) << erro;
         EXPECT_EQ(t.pedidos().size(), 1u);
         // The row keeps its batch, to be posted again as it stands.
         EXPECT_EQ(t.numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                            " AND XML_ENVIO IS NOT NULL AND NUMERO_PROTOCOLO IS NULL AND XML_RETORNO IS NULL",
                            {t.marco}),
                   1);
     }},
    {"R1070RecusadoComOutroProcessoNaReceitaFicaNE",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         const std::int64_t segunda = t.primeiro("R1070");
         // The authority holds another process of the contributor, sent from elsewhere.
         t.fake->guardarAceito({"ID1112223330000002024030100000000099", "R-1070", "", "", "1-00-9999-9999-000099"});
         t.fake->roteiro({PassoRoteiro::fechar().para("R-1070"), PassoRoteiro::aceitar()});
         (void)erroDe([&] { t.motor->enviarApuracao(); });
         ASSERT_FALSE(reinf::TGenericReinf::getInstance().envioSemResposta(segunda).isEmpty());
         // Posted again and refused for itself: the other process the authority holds is no
         // event of this one, and the row is rejected, to be made anew.
         t.fake->roteiro(
             {PassoRoteiro::aceitar().para("R-1070"),
              PassoRoteiro::rejeitar({{"MS1234", "Processo inválido", "/Reinf/evtTabProcesso"}}).para("R-1070"),
              PassoRoteiro::aceitar()});
         (void)erroDe([&] { t.motor->enviarApuracao(); });
         EXPECT_EQ(t.situacao(segunda), "NE")
             << t.texto("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {segunda});
     }},
    {"SegundoEnvioNaoEnviaNada",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         t.motor->enviarApuracao();
         const std::size_t antes = t.totalPedidos();
         t.motor->enviarApuracao();
         EXPECT_EQ(t.totalPedidos(), antes);
         EXPECT_EQ(t.motor->Evento2099().Status(), -1);
         EXPECT_EQ(t.motor->Evento4099().Status(), -1);
     }},
    {"R2010RejeitadoSeguraSoOR2099",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         t.fake->roteiro({PassoRoteiro::aceitar().para("R-2010"),
                          PassoRoteiro::rejeitar({{"MS1234", "Serviço inválido", "/Reinf/evtServTom"}}).para("R-2010"),
                          PassoRoteiro::aceitar()});
         t.motor->enviarApuracao();
         const auto p = t.pedidos();
         EXPECT_EQ(std::count(p.begin(), p.end(), "POST R-2099"), 0);
         EXPECT_EQ(std::count(p.begin(), p.end(), "POST R-4099"), 1);
         EXPECT_EQ(t.motor->Evento2099().Status(), -1);
         EXPECT_EQ(t.motor->Evento4099().Status(), 0);
         EXPECT_EQ(t.situacao(t.primeiro("R2010")), "NE");
         EXPECT_EQ(t.situacao(t.primeiro("R2099")), "NE");
         // The closing row says which row holds it back and what to do.
         const std::string mensagem =
             t.texto("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {t.primeiro("R2099")});
         EXPECT_EQ(mensagem,
                   "Fechamento não enviado: aguarda os registros R2010 " + std::to_string(t.primeiro("R2010"))
                       + " (não autorizado: corrija-o e envie de novo). Depois use \"Enviar\" de novo.");
     }},
    {"R2099ProcessandoDepoisAceito",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         autorizarAteFechamentos(t, t.marco);
         t.fake->roteiro({PassoRoteiro::aceitar().para("R-2099"), PassoRoteiro::processando().para("R-2099"),
                          PassoRoteiro::aceitar()});
         t.motor->enviarApuracao();
         EXPECT_EQ(t.pedidos(), (std::vector<std::string>{"POST R-2099", "GET", "GET", "POST R-4099", "GET"}));
         EXPECT_EQ(t.esperas, std::vector<long long>{3000});
         EXPECT_EQ(t.motor->Evento2099().Status(), 0);
         EXPECT_EQ(t.situacao(t.primeiro("R2099")), "A");
     }},
    {"R2099AindaProcessando",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         autorizarAteFechamentos(t, t.marco);
         t.fake->roteiro({PassoRoteiro::aceitar().para("R-2099"), PassoRoteiro::processando().para("R-2099"),
                          PassoRoteiro::processando().para("R-2099"), PassoRoteiro::aceitar()});
         t.motor->enviarApuracao();
         EXPECT_EQ(t.esperas, std::vector<long long>{3000});
         EXPECT_EQ(t.motor->Evento2099().Status(), 2);
         EXPECT_EQ(t.situacao(t.primeiro("R2099")), "P");
         EXPECT_EQ(t.motor->Evento4099().Status(), 0);
     }},
    {"CertificadoAusente",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         const std::string caminho = (fs::path(t.hostDir.path().toStdString()) / "nao-existe.pfx").string();
         t.sql("UPDATE KAVRO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = ?1 WHERE CODIGO_EMPRESA = 1", {caminho});
         EXPECT_EQ(erroDe([&] { t.motor->enviarApuracao(); }),
                   "Erro ao Tentar Transmitir. Certificado não encontrado (" + caminho + ")! Verifique!");
         EXPECT_EQ(t.totalPedidos(), 0u);
         EXPECT_EQ(t.fake->falhasTls(), 0);
     }},
    {"R4040DeQuatroNaturezasRecusadoAntesDoPrimeiroPedido",
     [](TReinfApuracaoTest& t) {
         // The demo's two payments of 19001 and one of each of three more natures.
         t.pagamentos4040(12052, 1);
         t.pagamentos4040(12001, 1);
         t.pagamentos4040(20001, 1);
         t.apurarEFechar();
         EXPECT_EQ(erroDe([&] { t.motor->enviarApuracao(); }),
                   "Erro ao Tentar Transmitir. Não é possível enviar o R-4040 da empresa 1: 4 naturezas / 2 pagamentos"
                   " na natureza 19001, o leiaute aceita 3 / 31 por natureza");
         EXPECT_EQ(t.totalPedidos(), 0u);
         EXPECT_EQ(t.linhasFora("NE"), std::vector<std::string>{});
     }},
    {"R4040De32PagamentosRecusadoAntesDoPrimeiroPedido",
     [](TReinfApuracaoTest& t) {
         t.pagamentos4040(19001, 30);
         t.apurarEFechar();
         EXPECT_EQ(erroDe([&] { t.motor->enviarApuracao(); }),
                   "Erro ao Tentar Transmitir. Não é possível enviar o R-4040 da empresa 1: 1 natureza / 32 pagamentos"
                   " na natureza 19001, o leiaute aceita 3 / 31 por natureza");
         EXPECT_EQ(t.totalPedidos(), 0u);
         EXPECT_EQ(t.linhasFora("NE"), std::vector<std::string>{});
     }},
    {"Layout1_05_01FechamentoAutorizadoNoEnvio",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         autorizarAteFechamentos(t, t.marco);
         t.sql("UPDATE KAVRO_FIS.REINF_VERSAO SET DATA_INICIO = '209' || CODIGO || '-01-01 00:00:00'"
               " WHERE CODIGO > 4");
         t.motor->enviarApuracao();
         EXPECT_EQ(t.pedidos(), (std::vector<std::string>{"POST R-2099", "POST R-4099"}));
         EXPECT_EQ(t.motor->Evento2099().Status(), 0);
         EXPECT_EQ(t.motor->Evento4099().Status(), 0);
         EXPECT_TRUE(t.esperas.empty());
     }},
    {"R9000RejeitadoNaoLiberaEOutroSegue",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         t.motor->enviarApuracao();
         const std::int64_t r2050 = t.primeiro("R2050");
         const std::int64_t r2060 = t.primeiro("R2060");
         // Two pending exclusions; the first is rejected.
         reinf::TEvento2060(t.marco).gerarEventoExclusao(r2060);
         t.fake->roteiro({PassoRoteiro::aceitar().para("R-9000"),
                          PassoRoteiro::rejeitar({{"MS0099", "Recibo inexistente"}}).para("R-9000"),
                          PassoRoteiro::aceitar()});
         const std::size_t antes = t.totalPedidos();
         t.motor->excluirComercializacaoProducao(r2050);
         EXPECT_EQ(t.pedidos(antes), (std::vector<std::string>{"POST R-9000", "GET", "POST R-9000", "GET"}));
         const auto exclusao = [&](std::int64_t ref) {
             return t.numero("SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO_REFERENCIA = ?1",
                             {ref});
         };
         EXPECT_EQ(t.situacao(exclusao(r2060)), "NE");
         EXPECT_EQ(t.numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2060 WHERE ID_REINF_EVENTO = ?1", {r2060}), 1);
         EXPECT_EQ(t.situacao(exclusao(r2050)), "A");
         EXPECT_EQ(t.numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_EVENTO = ?1", {r2050}), 0);
     }},
    {"SegundoOriginalRecusadoPelaReceita",
     [](TReinfApuracaoTest& t) {
         // A row that lost all trace of its send (as before the batch was kept before the POST):
         // the new event is a second original, which the authority refuses naming the first.
         t.apurarEFechar();
         t.motor->enviarApuracao();
         const std::int64_t r2050 = t.primeiro("R2050");
         const std::string recibo =
             t.texto("SELECT NUMERO_RECIBO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r2050});
         t.sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'NE', NUMERO_PROTOCOLO = NULL, NUMERO_RECIBO = NULL,"
               " XML_ENVIO = NULL, XML_RETORNO = NULL WHERE ID_REINF_EVENTO = ?1",
               {r2050});
         // A minute later: the new event's Id is another.
         reinf::TTransmissor::getInstance().vComponenteReinf().SetRelogio(
             std::make_unique<core::FixedClock>(core::SystemClock().now() + 1.0 / 1440));
         t.motor->enviarApuracao();
         EXPECT_EQ(t.situacao(r2050), "NE");
         EXPECT_EQ(t.texto("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r2050}),
                   std::string(testsupport::kOcorrenciaSegundaOriginal)
                       + " - Já existe evento original desta declaração (recibo " + recibo
                       + "); envie uma retificação /Reinf");
         const auto aceitos = t.fake->aceitos();
         EXPECT_EQ(std::count_if(aceitos.begin(), aceitos.end(),
                                 [](const testsupport::EventoAceito& a) { return a.tipoEvento == "R-2050"; }),
                   1);
     }},
    {"R2098ReenviadoUmaSoReaberturaNaReceita",
     [](TReinfApuracaoTest& t) {
         // The reopening's answer lost, then the authority refuses the stored batch in words of
         // its own: one reopening at the authority, taken by the row with its receipt.
         t.fake->recusaDeIdRecebido("E409", "Identificador repetido");
         t.fake->reciboNaRecusaDeId(false);
         t.apurarEFechar();
         t.motor->enviarApuracao();
         t.fake->roteiro({PassoRoteiro::aceitar().para("R-2098").semResposta(), PassoRoteiro::aceitar()});
         EXPECT_NE(erroDe([&] { t.motor->reabrirReinf(); }), "sem erro");
         t.fake->roteiro({});
         t.motor->reabrirReinf();
         const std::int64_t r2098 = t.primeiro("R2098");
         EXPECT_EQ(t.situacao(r2098), "A");
         const auto aceitos = t.fake->aceitos();
         EXPECT_EQ(std::count_if(aceitos.begin(), aceitos.end(),
                                 [](const testsupport::EventoAceito& a) { return a.tipoEvento == "R-2098"; }),
                   1);
         const std::string recibo =
             t.texto("SELECT NUMERO_RECIBO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r2098});
         EXPECT_FALSE(recibo.empty());
         EXPECT_EQ(std::count_if(aceitos.begin(), aceitos.end(),
                                 [&](const testsupport::EventoAceito& a) { return a.recibo == recibo; }),
                   1);
         EXPECT_EQ(t.numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                            " AND TIPO_EVENTO = 'R2098'",
                            {t.marco}),
                   1);
     }},
    {"FechamentoEmProcessamentoPerguntadoPeloEnviar",
     [](TReinfApuracaoTest& t) {
         // The closing's query answer lost: the next "Enviar" asks the closing again before
         // anything new, and takes its outcome as the action's.
         t.apurarEFechar();
         t.fake->roteiro(
             {PassoRoteiro::aceitar().para("R-2099"), PassoRoteiro::fechar().para("R-2099"), PassoRoteiro::aceitar()});
         t.motor->enviarApuracao();
         const std::int64_t r2099 = t.primeiro("R2099");
         EXPECT_EQ(t.situacao(r2099), "P");
         EXPECT_EQ(t.texto("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r2099})
                       .rfind("Lote recebido pela Receita (protocolo ", 0),
                   0u);
         t.fake->roteiro({});
         const std::size_t antes = t.totalPedidos();
         t.motor->enviarApuracao();
         EXPECT_EQ(t.pedidos(antes), std::vector<std::string>{"GET"});
         EXPECT_EQ(t.situacao(r2099), "A");
         EXPECT_EQ(t.motor->Evento2099().Status(), 0);
     }},
    {"ReabrirComPortaDo4099Fechada",
     [](TReinfApuracaoTest& t) {
         t.apurarEFechar();
         t.motor->enviarApuracao();
         t.sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = 'NE' WHERE ID_REINF_EVENTO = ?1",
               {t.primeiro("R4020")});
         const std::size_t antes = t.totalPedidos();
         // The 4000 series stays closed at the authority: the reopening says so instead of
         // passing for done.
         const std::string erro = erroDe([&] { t.motor->reabrirReinf(); });
         EXPECT_EQ(t.pedidos(antes), (std::vector<std::string>{"POST R-2098", "GET"}));
         EXPECT_EQ(t.motor->Evento4099().Status(), -1);
         const std::int64_t r4099 = t.numero("SELECT MAX(ID_REINF_EVENTO) FROM KAVRO_FIS.REINF_EVENTO"
                                             " WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = 'R4099'",
                                             {t.marco});
         EXPECT_EQ(erro,
                   "A reabertura na Receita não foi concluída, e a apuração continua como estava:\rR-4099 (registro "
                       + std::to_string(r4099)
                       + "): não enviado\rClique em \"Reabrir\" outra vez: a reabertura pendente é consultada na "
                         "Receita e concluída.");
     }},
};

INSTANTIATE_TEST_SUITE_P(Motor, TReinfApuracaoCenarios, testing::ValuesIn(cenarios),
                         [](const testing::TestParamInfo<Cenario>& i) { return std::string(i.param.nome); });

// ---- a send that dies half-way ----------------------------------------------------------------

/// How the authority says "this Id was received before": its own code and words.
struct Fala {
    const char* nome;
    const char* codigo;
    const char* texto;
    bool nomeiaRecibo;
    bool naRecepcao; ///< refused at the batch's reception instead of in its result
    bool emTexto = false; ///< refused at reception as an HTTP 422 plain text
};

const Fala falas[] = {
    {"CodigoDoFake", testsupport::kOcorrenciaIdRecebido, "Evento com o mesmo identificador já recebido", true, false},
    {"OutroCodigoSemRecibo", "E409", "Identificador repetido", false, false},
    {"RecusaNaRecepcao", "MS9999", "Lote com evento de identificador já utilizado", false, true},
    {"Http422EmTexto", "", "Evento ja recebido", false, true, true},
};

/// Where the first action's exchange with the authority breaks, at the first batch of a kind.
struct Queda {
    std::string nome;
    const char* tipo; ///< the row's kind, "R2010"
    std::vector<PassoRoteiro> roteiro;
    bool falhaGravacao; ///< the answer came, but its recording never committed (the process died)
    bool acaoFalha; ///< the first action ends with an error
    bool reenvia; ///< the first action leaves the row posted with its answer unknown
    Fala fala;
};

/// A case by its name: the test list stays the same from one build to the next.
void PrintTo(const Queda& q, std::ostream* os) { *os << q.nome; }

class TReinfApuracaoQuedas : public TReinfApuracaoTest, public testing::WithParamInterface<Queda> {};

TEST_P(TReinfApuracaoQuedas, OSegundoEnvioTerminaComOsRecibosSemSegundoOriginal)
{
    if (outroServidor)
        GTEST_SKIP() << "scripted answers need the fake";
    const Queda& q = GetParam();
    fake->recusaDeIdRecebido(q.fala.codigo, q.fala.texto, q.fala.naRecepcao, q.fala.emTexto);
    fake->reciboNaRecusaDeId(q.fala.nomeiaRecibo);
    apurarEFechar();
    const std::int64_t linha = primeiro(q.tipo);
    ASSERT_GT(linha, 0);
    fake->roteiro(q.roteiro);
    if (q.falhaGravacao)
        sql(std::string("CREATE TEMP TRIGGER QUEDA BEFORE UPDATE OF NUMERO_PROTOCOLO ON KAVRO_FIS.REINF_EVENTO"
                        " WHEN NEW.NUMERO_PROTOCOLO IS NOT NULL AND NEW.TIPO_EVENTO = '")
            + q.tipo + "' BEGIN SELECT RAISE(ABORT, 'processo encerrado'); END");
    const std::string erro = erroDe([&] { motor->enviarApuracao(); });
    if (q.acaoFalha) {
        EXPECT_NE(erro, "sem erro");
    }
    if (q.falhaGravacao)
        sql("DROP TRIGGER QUEDA");
    const std::string postado = texto("SELECT XML_ENVIO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1"
                                      " AND NUMERO_PROTOCOLO IS NULL AND XML_RETORNO IS NULL",
                                      {linha});
    EXPECT_EQ(postado.empty(), !q.reenvia) << erro;
    if (!postado.empty() && std::string(q.tipo) == "R2010") {
        // Computing the family again leaves the posted row and its data alone.
        auto& base = context->dataModule().Database1;
        base.StartTransaction();
        motor->gerarServicosTomados();
        base.Commit();
        EXPECT_EQ(texto("SELECT XML_ENVIO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {linha}), postado);
        EXPECT_GT(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS WHERE ID_REINF_EVENTO = ?1", {linha}),
                  0);
    }

    fake->roteiro({});
    motor->enviarApuracao();
    EXPECT_EQ(linhasFora("A"), std::vector<std::string>{});
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                     " AND NUMERO_RECIBO IS NULL AND TIPO_EVENTO NOT IN ('R2099', 'R4099')",
                     {marco}),
              0);
    // The closing the second action sent ended authorized (R-2099 went in the first one when the
    // fall came at R-4099).
    if (std::string(q.tipo) == "R4099")
        EXPECT_EQ(motor->Evento4099().Status(), 0);
    else
        EXPECT_EQ(motor->Evento2099().Status(), 0);
    // Every row's event went under one Id only, and the fake holds each declaration once.
    std::map<std::string, std::set<std::string>> idsPorLinha;
    std::map<std::string, std::set<std::string>> idsPorDeclaracao;
    for (const auto& r : fake->requisicoes())
        for (const auto& e : r.eventos) {
            idsPorLinha[e.tipoEvento + ":" + e.id.substr(e.id.size() - 5)].insert(e.id);
            if (!e.declaracao.empty())
                idsPorDeclaracao[e.declaracao].insert(e.id);
        }
    for (const auto& [chave, ids] : idsPorLinha)
        EXPECT_EQ(ids.size(), 1u) << chave;
    for (const auto& [declaracao, ids] : idsPorDeclaracao)
        EXPECT_EQ(ids.size(), 1u) << declaracao;
    std::map<std::string, int> aceitas;
    std::map<std::string, int> porTipo;
    const auto aceitos = fake->aceitos();
    for (const auto& a : aceitos) {
        ++porTipo[a.tipoEvento];
        if (!a.declaracao.empty())
            ++aceitas[a.declaracao];
    }
    EXPECT_EQ(aceitas.size(), idsPorDeclaracao.size());
    for (const auto& [declaracao, vezes] : aceitas)
        EXPECT_EQ(vezes, 1) << declaracao;
    // Tables and closings have no declaration key: one accepted event per row of the kind.
    for (const char* tipo : {"R1000", "R2099", "R4099"})
        EXPECT_EQ(porTipo[std::string("R-") + (tipo + 1)],
                  numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                         " AND TIPO_EVENTO = ?2",
                         {marco, std::string(tipo)}))
            << tipo;
    // The row took the receipt the authority gave its one event.
    const std::string recibo =
        texto("SELECT NUMERO_RECIBO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {linha});
    if (std::string(q.tipo) != "R2099") {
        EXPECT_EQ(std::count_if(aceitos.begin(), aceitos.end(),
                                [&](const testsupport::EventoAceito& a) { return a.recibo == recibo; }),
                  1);
    }
}

std::vector<Queda> quedas()
{
    struct Ponto {
        const char* nome;
        std::function<std::vector<PassoRoteiro>(const std::string&)> roteiro;
        bool falhaGravacao;
        bool acaoFalha;
        bool reenvia; ///< the second action posts the stored batch again
    };
    const Ponto pontos[] = {
        {"LoteRecebidoRespostaPerdida",
         [](const std::string& t) {
             return std::vector<PassoRoteiro>{PassoRoteiro::aceitar().para(t).semResposta(), PassoRoteiro::aceitar()};
         },
         false, true, true},
        {"TempoEsgotadoDepoisDoPost",
         [](const std::string& t) {
             return std::vector<PassoRoteiro>{PassoRoteiro::aceitar(5600).para(t), PassoRoteiro::aceitar()};
         },
         false, true, true},
        {"ProcessoEncerradoAntesDeGravarAResposta",
         [](const std::string&) { return std::vector<PassoRoteiro>{PassoRoteiro::aceitar()}; }, true, true, true},
        {"Html504DepoisDeTomarOLote",
         [](const std::string& t) {
             return std::vector<PassoRoteiro>{
                 PassoRoteiro::erroHttp(504, "<html><body>Gateway Time-out</body></html>").depoisDeTomar().para(t),
                 PassoRoteiro::aceitar()};
         },
         false, false, true},
        {"LixoDepoisDeTomarOLote",
         [](const std::string& t) {
             return std::vector<PassoRoteiro>{PassoRoteiro::lixo().depoisDeTomar().para(t), PassoRoteiro::aceitar()};
         },
         false, false, true},
        {"QuedaDepoisDoGet",
         [](const std::string& t) {
             return std::vector<PassoRoteiro>{PassoRoteiro::aceitar().para(t), PassoRoteiro::fechar().para(t),
                                              PassoRoteiro::aceitar()};
         },
         false, false, false},
        {"Html502NoGetDepoisDeProcessar",
         [](const std::string& t) {
             return std::vector<PassoRoteiro>{
                 PassoRoteiro::aceitar().para(t),
                 PassoRoteiro::erroHttp(502, "<html>Bad Gateway</html>").depoisDeTomar().para(t),
                 PassoRoteiro::aceitar()};
         },
         false, false, false},
    };
    // Every kind of the demo month; three of them at every point, the others where the process
    // dies once the authority kept the batch.
    const std::pair<const char*, const char*> tipos[] = {{"R1000", "R-1000"}, {"R1050", "R-1050"}, {"R1070", "R-1070"},
                                                         {"R2010", "R-2010"}, {"R2050", "R-2050"}, {"R2055", "R-2055"},
                                                         {"R2060", "R-2060"}, {"R4010", "R-4010"}, {"R4020", "R-4020"},
                                                         {"R4040", "R-4040"}, {"R4080", "R-4080"}, {"R2099", "R-2099"},
                                                         {"R4099", "R-4099"}};
    const std::set<std::string> todosOsPontos = {"R1000", "R2010", "R2099"};
    std::vector<Queda> r;
    for (const auto& [tipo, tipoFake] : tipos)
        for (const Ponto& p : pontos)
            for (const Fala& f : falas) {
                const std::string ponto = p.nome;
                if (!todosOsPontos.contains(tipo)) {
                    if (ponto == "ProcessoEncerradoAntesDeGravarAResposta" && &f != &falas[2])
                        r.push_back({std::string(tipo) + "_" + p.nome + "_" + f.nome, tipo, p.roteiro(tipoFake),
                                     p.falhaGravacao, p.acaoFalha, p.reenvia, f});
                    continue;
                }
                // Each way of speaking where the batch is posted again; the others under one.
                if (!p.reenvia && &f != &falas[1])
                    continue;
                if (p.reenvia && &f != &falas[1] && ponto != "LoteRecebidoRespostaPerdida"
                    && ponto != "Html504DepoisDeTomarOLote" && ponto != "ProcessoEncerradoAntesDeGravarAResposta")
                    continue;
                r.push_back({std::string(tipo) + "_" + p.nome + "_" + f.nome, tipo, p.roteiro(tipoFake),
                             p.falhaGravacao, p.acaoFalha, p.reenvia, f});
            }
    return r;
}

INSTANTIATE_TEST_SUITE_P(Motor, TReinfApuracaoQuedas, testing::ValuesIn(quedas()),
                         [](const testing::TestParamInfo<Queda>& i) { return i.param.nome; });

// ---- R-1000: inclusion or alteration, and the validity it declares -------------------------------

TEST_F(TReinfApuracaoTest, R1000InclusaoAlteracaoEValidade)
{
    motor->gerarDadosContribuinteReinf();
    const std::int64_t r1000 = primeiro("R1000");
    ASSERT_GT(r1000, 0);
    reinf::TTransmissor::getInstance().configurarTransmissor(marco);
    auto& colecao = reinf::TTransmissor::getInstance().vComponenteReinf().Eventos().ReinfEventos().R1000();
    struct Caso {
        const char* nome;
        const char* autorizadoFevereiro; ///< 'A' or 'NE': February's R-1000
        const char* iniAutorizada;
        const char* fimAutorizada;
        const char* iniContribuinte;
        const char* fimContribuinte;
        reinf::TTipoOperacao modo;
        const char* iniPeriodo;
        const char* fimPeriodo;
        const char* iniNova; ///< nullptr: no new validity
    };
    const Caso casos[] = {
        {"primeira da raiz", "NE", nullptr, nullptr, "2024-03-01", nullptr, reinf::TTipoOperacao::toInclusao, "2024-03",
         "", nullptr},
        {"mesma validade", "A", "2024-01-01", nullptr, "2024-01-01", nullptr, reinf::TTipoOperacao::toAlteracao,
         "2024-01", "", nullptr},
        {"nova validade 2024-06", "A", "2024-01-01", nullptr, "2024-06-01", nullptr, reinf::TTipoOperacao::toAlteracao,
         "2024-01", "", "2024-06"},
        {"final diferente", "A", "2024-01-01", "2024-12-01", "2024-01-01", nullptr, reinf::TTipoOperacao::toAlteracao,
         "2024-01", "2024-12", "2024-01"},
    };
    const auto data = [](const char* d) {
        return d ? erpdb::SqlValue(std::string(d) + " 00:00:00") : erpdb::SqlValue(std::monostate());
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("UPDATE KAVRO_FIS.REINF_EVENTO SET SITUACAO_RFB = ?1 WHERE ID_REINF_APURACAO = ?2 AND TIPO_EVENTO = "
            "'R1000'",
            {std::string(c.autorizadoFevereiro), fevereiro});
        sql("UPDATE KAVRO_FIS.REINF_APURACAO SET VALIDADE_INICIAL_AUTORIZADA = ?1, VALIDADE_FINAL_AUTORIZADA = ?2"
            " WHERE ID_REINF_APURACAO = ?3",
            {data(c.iniAutorizada), data(c.fimAutorizada), fevereiro});
        sql("UPDATE KAVRO_FIS.REINF_APURACAO SET VALIDADE_INICIAL_CONTRIBUINTE = ?1, VALIDADE_FINAL_CONTRIBUINTE = ?2"
            " WHERE ID_REINF_APURACAO = ?3",
            {data(c.iniContribuinte), data(c.fimContribuinte), marco});
        reinf::TEvento1000(marco).carregarDados(r1000);
        ASSERT_EQ(colecao.Count(), 1);
        auto& e = colecao.Items(0).evtInfoContri();
        EXPECT_EQ(e.ModoLancamento, c.modo);
        EXPECT_EQ(e.infoContribuinte.idePeriodo.IniValid, c.iniPeriodo);
        EXPECT_EQ(e.infoContribuinte.idePeriodo.FimValid, c.fimPeriodo);
        EXPECT_EQ(e.infoContribuinte.novaValidadeInst(), c.iniNova != nullptr);
        if (c.iniNova) {
            EXPECT_EQ(e.infoContribuinte.novaValidade().IniValid, c.iniNova);
        }
    }
}

// A text stored in the database as bytes that are not UTF-8 is refused as the same bytes given to the
// component are, naming the event kind, its field and where the text is stored (the month's row and
// column for the contact, else the event's row): never sent with a replacement character.
TEST_F(TReinfApuracaoTest, TextoDoBancoQueNaoEUtf8ERecusadoComoODado)
{
    if (outroServidor)
        GTEST_SKIP();
    struct Caso {
        const char* nome;
        const char* tipo; ///< the kind of the row refused
        std::string alterar; ///< stores the bytes; ?1 the month, ?2 the row of REINF_EVENTO
        const char* campo;
        std::vector<std::string> antes; ///< the requests sent before the refusal
        std::string desfazer; ///< puts a sound text back
        std::string onde; ///< where the text is stored, as the message names it; "" the event's row
    };
    const std::string bytes = "CAST(X'4A6FE36F2053696C7661' AS TEXT)"; // "Jo\xE3o Silva", Latin-1
    const Caso casos[] = {
        {"nome do contato do R-1000",
         "R1000",
         "UPDATE KAVRO_FIS.REINF_APURACAO SET CONTATO_NOME = " + bytes + " WHERE ID_REINF_APURACAO = ?1 AND ?2 > 0",
         "nmCtt",
         {},
         "UPDATE KAVRO_FIS.REINF_APURACAO SET CONTATO_NOME = 'Joao Silva' WHERE ID_REINF_APURACAO = ?1 AND ?2 > 0",
         "(registro " + std::to_string(marco) + " de KAVRO_FIS.REINF_APURACAO, coluna CONTATO_NOME)"},
        // "email" is also the software house's field: the contact's is named by its group.
        {"e-mail do contato do R-1000",
         "R1000",
         "UPDATE KAVRO_FIS.REINF_APURACAO SET CONTATO_EMAIL = " + bytes + " WHERE ID_REINF_APURACAO = ?1 AND ?2 > 0",
         "email",
         {},
         "UPDATE KAVRO_FIS.REINF_APURACAO SET CONTATO_EMAIL = 'joao@example.com' WHERE ID_REINF_APURACAO = ?1"
         " AND ?2 > 0",
         "(registro " + std::to_string(marco) + " de KAVRO_FIS.REINF_APURACAO, coluna CONTATO_EMAIL)"},
        {"observação de um pagamento do R-4010",
         "R4010",
         "UPDATE KAVRO_FIS.REINF_4010 SET OBSERVACAO = " + bytes
             + " WHERE ID_REINF_APURACAO = ?1 AND ID_REINF_EVENTO = ?2",
         "observ",
         {"POST R-1000", "GET", "POST R-1050", "GET", "POST R-1070", "GET", "POST R-2010", "GET", "POST R-2010", "GET",
          "POST R-2050", "GET", "POST R-2055", "GET", "POST R-2060", "GET"},
         {},
         {}},
    };
    apurarEFechar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::int64_t linha = primeiro(c.tipo);
        ASSERT_GT(linha, 0);
        sql(c.alterar, {marco, linha});
        const std::size_t desde = totalPedidos();
        const std::string erro = erroDe([&] { motor->enviarApuracao(); });
        EXPECT_EQ(erro.rfind("Erro ao Tentar Transmitir. ID: ID", 0), 0u) << erro;
        const std::string tipo = std::string(c.tipo).insert(1, "-");
        EXPECT_TRUE(reinfteste::contem(erro, "\r\n Evento " + tipo + ": O campo " + c.campo + " (")) << erro;
        const std::string onde =
            c.onde.empty() ? "(registro " + std::to_string(linha) + " de KAVRO_FIS.REINF_EVENTO)" : c.onde;
        EXPECT_TRUE(
            reinfteste::contem(erro, std::string("/") + c.campo + ") tem um texto que não é UTF-8 válido " + onde))
            << erro;
        EXPECT_EQ(pedidos(desde), c.antes);
        for (const auto& q : fake->requisicoes())
            EXPECT_FALSE(reinfteste::contem(q.corpo, "\xEF\xBF\xBD")) << q.corpo;
        EXPECT_EQ(situacao(linha), "NE");
        if (!c.desfazer.empty())
            sql(c.desfazer, {marco, linha});
    }
}

// A text stored with a NUL inside is refused where it is read, naming its row, table and column:
// never sent cut at the NUL or without it (a contact "Jo\0ao" going out as "Joao").
TEST_F(TReinfApuracaoTest, TextoDoBancoComCaractereNuloERecusadoNomeandoOndeEstaGravado)
{
    if (outroServidor)
        GTEST_SKIP();
    apurarEFechar();
    const std::int64_t r1000 = primeiro("R1000");
    ASSERT_GT(r1000, 0);
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET CONTATO_NOME = 'Jo' || char(0) || 'ao' WHERE ID_REINF_APURACAO = ?1",
        {marco});
    const std::size_t desde = totalPedidos();
    const std::string erro = erroDe([&] { motor->enviarApuracao(); });
    EXPECT_TRUE(reinfteste::contem(erro,
                                   "Texto gravado com caractere nulo (registro " + std::to_string(marco)
                                       + " de KAVRO_FIS.REINF_APURACAO, coluna CONTATO_NOME)"))
        << erro;
    EXPECT_EQ(pedidos(desde), std::vector<std::string>{});
    for (const auto& q : fake->requisicoes())
        EXPECT_FALSE(reinfteste::contem(q.corpo, "Joao")) << q.corpo;
    EXPECT_EQ(situacao(r1000), "NE");
}

// An R-1000 the send left processing and a later query authorized: its validity is written too.
TEST_F(TReinfApuracaoTest, R1000AutorizadoPorConsultaGravaValidade)
{
    if (outroServidor)
        GTEST_SKIP();
    motor->gerarDadosContribuinteReinf();
    const std::int64_t r1000 = primeiro("R1000");
    fake->roteiro(
        {PassoRoteiro::aceitar().para("R-1000"), PassoRoteiro::processando().para("R-1000"), PassoRoteiro::aceitar()});
    motor->enviarApuracao();
    ASSERT_EQ(situacao(r1000), "P");
    const std::string consulta = "SELECT COALESCE(VALIDADE_INICIAL_AUTORIZADA, '') FROM KAVRO_FIS.REINF_APURACAO"
                                 " WHERE ID_REINF_APURACAO = ?1";
    EXPECT_EQ(texto(consulta, {marco}), "");
    motor->consultarRegistro(r1000,
                             QString::fromStdString(
                                 texto("SELECT NUMERO_PROTOCOLO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1",
                                       {r1000})));
    EXPECT_EQ(situacao(r1000), "A");
    EXPECT_EQ(texto(consulta, {marco}), "2024-03-01 00:00:00");
}

// ---- the old SOAP family (layout 1_05_01 in force) -------------------------------------------------

/// The month's rows as the old family leaves them: kind, state, receipt, message, posted document.
struct LinhaAntiga {
    std::string tipo, situacao, recibo, mensagem, xmlEnvio;
};

std::vector<LinhaAntiga> linhasDoMes(TReinfApuracaoTest& t)
{
    std::vector<LinhaAntiga> r;
    for (const auto& l : t.rows("SELECT TIPO_EVENTO, SITUACAO_RFB, COALESCE(NUMERO_RECIBO, ''), COALESCE(MENSAGEM, ''),"
                                " COALESCE(XML_ENVIO, '') FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                                " ORDER BY ID_REINF_EVENTO",
                                {t.marco}))
        r.push_back(
            {erpdb::asText(l[0]), erpdb::asText(l[1]), erpdb::asText(l[2]), erpdb::asText(l[3]), erpdb::asText(l[4])});
    return r;
}

/// The Id of the first event a posted batch carries.
std::string idPostado(const std::string& lote)
{
    const auto a = lote.find(" id=\"ID");
    return a == std::string::npos ? std::string() : lote.substr(a + 5, lote.find('"', a + 5) - a - 5);
}

/// Every row of the month "A" with the receipt the fake gave its posted event, and a readable
/// message; the closings accepted; a second "Enviar" posts nothing.
void mesFechadoComOsRecibosDoFake(TReinfApuracaoTest& t)
{
    std::map<std::string, std::string> recibos;
    for (const auto& a : t.fake->aceitos())
        recibos[a.id] = a.recibo;
    const auto linhas = linhasDoMes(t);
    EXPECT_EQ(linhas.size(), 15u);
    for (const LinhaAntiga& l : linhas) {
        SCOPED_TRACE(l.tipo);
        EXPECT_EQ(l.situacao, "A") << l.mensagem;
        const auto it = recibos.find(idPostado(l.xmlEnvio));
        ASSERT_NE(it, recibos.end()) << l.xmlEnvio.substr(0, 300);
        EXPECT_EQ(l.recibo, it->second);
        EXPECT_EQ(l.mensagem.find('<'), std::string::npos) << l.mensagem;
    }
    EXPECT_TRUE(t.motor->PossuiFechamentoAutrorizado());
    const std::size_t antes = t.totalPedidos();
    t.motor->enviarApuracao();
    EXPECT_EQ(t.totalPedidos(), antes);
    EXPECT_EQ(t.fake->respostasForaDoSchema(), std::vector<std::string>{});
}

/// The month's requests in order: "POST R-1000" for a batch, "POST" for a query.
const std::vector<std::string> mesAntigo = {"POST R-1000", "POST R-1050", "POST R-1070", "POST R-2010", "POST R-2010",
                                            "POST R-2050", "POST R-2055", "POST R-2060", "POST R-4010", "POST R-4010",
                                            "POST R-4020", "POST R-4040", "POST R-4080", "POST R-2099", "POST R-4099"};

struct CasoAntigo {
    const char* nome;
    dfe::TAmbiente ambiente;
    std::function<void(TReinfApuracaoTest&)> executar;
};

void PrintTo(const CasoAntigo& c, std::ostream* os) { *os << c.nome; }

const CasoAntigo casosAntigos[] = {
    {"MesAceitoEFechado", dfe::TAmbiente::taHomologacao,
     [](TReinfApuracaoTest& t) {
         t.motor->enviarApuracao();
         EXPECT_EQ(t.pedidos(), mesAntigo);
         for (const auto& q : t.fake->requisicoes()) {
             EXPECT_EQ(q.caminho, "/WsREINF/RecepcaoLoteReinf.svc");
             for (const auto& e : q.eventos)
                 EXPECT_TRUE(e.assinaturaValida && e.schemaValido) << e.tipoEvento << e.falhas;
         }
         // Both closings accepted in the same "Enviar": the period shows as sent.
         EXPECT_EQ(t.motor->Evento2099().Status(), 0);
         EXPECT_EQ(t.motor->Evento4099().Status(), 0);
         EXPECT_EQ(reinf::situacaoAposEnvio(t.motor->Evento2099().Status(), {}, t.motor->Evento4099().Status(), {})
                       .codigo,
                   0);
         mesFechadoComOsRecibosDoFake(t);
     }},
    {"RecusaFicaNEComAsOcorrenciasERetemOFechamento", dfe::TAmbiente::taHomologacao,
     [](TReinfApuracaoTest& t) {
         t.fake->roteiro({PassoRoteiro::rejeitar({{"MS1234", "Contato inválido"}, {"MS5678", "Período sem cadastro"}})
                              .para("R-2010"),
                          PassoRoteiro::aceitar()});
         t.motor->enviarApuracao();
         const std::int64_t r2010 = t.primeiro("R2010");
         EXPECT_EQ(t.situacao(r2010), "NE");
         EXPECT_EQ(t.texto("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r2010}),
                   "MS1234 - Contato inválido\rMS5678 - Período sem cadastro");
         EXPECT_EQ(t.texto("SELECT COALESCE(NUMERO_RECIBO, '') FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1",
                           {r2010}),
                   "");
         EXPECT_NE(t.texto("SELECT XML_RETORNO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r2010})
                       .find("<retornoLoteEventos "),
                   std::string::npos);
         EXPECT_EQ(t.situacao(t.primeiro("R2099")), "NE");
         EXPECT_EQ(t.texto("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1",
                           {t.primeiro("R2099")})
                       .rfind("Fechamento não enviado: aguarda os registros R2010 " + std::to_string(r2010), 0),
                   0u);
         // Corrected, the next "Enviar" makes it anew and the closing follows in the same action.
         const std::size_t antes = t.totalPedidos();
         t.motor->enviarApuracao();
         EXPECT_EQ(t.pedidos(antes), (std::vector<std::string>{"POST R-2010", "POST R-2099"}));
         mesFechadoComOsRecibosDoFake(t);
     }},
    {"ConexaoPerdidaDepoisDeGuardarResolvidaPelaConsultaDeRecibos", dfe::TAmbiente::taHomologacao,
     [](TReinfApuracaoTest& t) {
         t.fake->roteiro({PassoRoteiro::aceitar().semResposta().para("R-2010"), PassoRoteiro::aceitar()});
         EXPECT_NE(erroDe([&] { t.motor->enviarApuracao(); }), "");
         const std::int64_t r2010 = t.primeiro("R2010");
         EXPECT_EQ(t.situacao(r2010), "NE");
         const std::string guardado =
             t.texto("SELECT XML_ENVIO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r2010});
         const std::size_t antes = t.totalPedidos();
         t.motor->enviarApuracao();
         const auto pedidos = t.pedidos(antes);
         ASSERT_GE(pedidos.size(), 2u);
         // The same document again, refused as an Id the fake holds, then its receipt asked.
         EXPECT_EQ(pedidos[0], "POST R-2010");
         EXPECT_EQ(pedidos[1], "POST");
         const auto todos = t.fake->requisicoes();
         EXPECT_NE(todos[antes].corpo.find(guardado), std::string::npos);
         EXPECT_EQ(todos[antes + 1].caminho, "/WsREINFConsultas/ConsultasReinf.svc");
         EXPECT_EQ(todos[antes + 1].soapAction, "http://sped.fazenda.gov.br/ConsultasReinf/ConsultaReciboEvento2010");
         // No second original: the month's two R-2010 went under two Ids only, the kept one twice.
         std::set<std::string> ids2010;
         for (const auto& q : todos)
             for (const auto& e : q.eventos)
                 if (e.tipoEvento == "R-2010")
                     ids2010.insert(e.id);
         EXPECT_EQ(ids2010.size(), 2u);
         mesFechadoComOsRecibosDoFake(t);
     }},
    {"RespostaSemResultadoDoEventoGuardaODocumento", dfe::TAmbiente::taHomologacao,
     [](TReinfApuracaoTest& t) {
         t.fake->roteiro({PassoRoteiro::statusLote(99, "Erro interno").para("R-1070"), PassoRoteiro::aceitar()});
         t.motor->enviarApuracao();
         const std::int64_t r1070 = t.primeiro("R1070");
         EXPECT_EQ(t.situacao(r1070), "NE");
         EXPECT_EQ(t.texto("SELECT MENSAGEM FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r1070})
                       .rfind("Lote enviado à Receita sem resposta registrada", 0),
                   0u);
         EXPECT_EQ(t.situacao(t.primeiro("R2099")), "NE");
         const std::string guardado =
             t.texto("SELECT XML_ENVIO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {r1070});
         const std::size_t antes = t.totalPedidos();
         t.motor->enviarApuracao();
         // The kept document again, refused as held, settled by its receipt; then the closing.
         EXPECT_EQ(t.pedidos(antes), (std::vector<std::string>{"POST R-1070", "POST", "POST R-2099"}));
         EXPECT_NE(t.fake->requisicoes()[antes].corpo.find(guardado), std::string::npos);
         mesFechadoComOsRecibosDoFake(t);
     }},
    {"ProducaoComR1050RecusadaAntesDoPrimeiroPedido", dfe::TAmbiente::taProducao,
     [](TReinfApuracaoTest& t) {
         EXPECT_EQ(erroDe([&] { t.motor->enviarApuracao(); }),
                   "Erro ao Tentar Transmitir. O layout 1_05_01 em vigor não tem schema para os eventos R-1050, R-4010,"
                   " R-4020, R-4040, R-4080, R-4099 do período; nada foi enviado.");
         EXPECT_EQ(t.totalPedidos(), 0u);
         EXPECT_EQ(t.linhasFora("NE"), std::vector<std::string>{});
         EXPECT_EQ(t.numero("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                            " AND XML_ENVIO IS NOT NULL",
                            {t.marco}),
                   0);
     }},
};

class TReinfApuracaoFamiliaAntiga : public TReinfApuracaoTest, public testing::WithParamInterface<CasoAntigo> {};

TEST_P(TReinfApuracaoFamiliaAntiga, Caso)
{
    if (outroServidor)
        GTEST_SKIP() << "scripted answers need the fake";
    apurarEFechar();
    sql("UPDATE KAVRO_FIS.REINF_VERSAO SET DATA_INICIO = '209' || CODIGO || '-01-01 00:00:00' WHERE CODIGO > 4");
    sql("UPDATE KAVRO_FIS.REINF_APURACAO SET AMBIENTE = ?1 WHERE ID_REINF_APURACAO = ?2",
        {static_cast<std::int64_t>(GetParam().ambiente), marco});
    GetParam().executar(*this);
}

INSTANTIATE_TEST_SUITE_P(Motor, TReinfApuracaoFamiliaAntiga, testing::ValuesIn(casosAntigos),
                         [](const testing::TestParamInfo<CasoAntigo>& i) { return std::string(i.param.nome); });

} // namespace
