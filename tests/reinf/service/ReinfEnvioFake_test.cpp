// Batch reception, query by protocol and receipt query end to end over HTTPS against the fake
// authority on 127.0.0.1, in both layout families, with the transport's failures.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/EDFeException.h"
#include "platform/dfe/TDFeSSL.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"
#include "reinf/service/ReinfWebServices.h"
#include "support/FakeAuthority.h"

using namespace reinfteste;
using namespace reinf;
using testsupport::FakeAuthority;
using testsupport::PassoRoteiro;

namespace {

// Ends in a slash so that a service and operation can be appended as they are, as in NS +
// "RecepcaoLoteReinf/ReceberLoteEventos". The same text, slash included, is the v1 namespace of
// the SOAP envelopes checked below.
const std::string NS = "http://sped.fazenda.gov.br/";

/// Server certificates of the program: one from the trusted test CA, one from a stranger.
struct Servidores {
    // The flag passed to emitirServidor picks the issuer: false gives a certificate that chains to
    // the CA written by caPem(), true one that a client holding that CA refuses.
    testsupport::CertificadoServidor confiavel = Pki::instancia().pki.emitirServidor(false, "servidor");
    // Also serves as a replacement trust bundle in ArquivoDeAutoridadesAlteradoELidoDeNovo, where
    // its PEM takes the place of the test CA's.
    testsupport::CertificadoServidor estranho = Pki::instancia().pki.emitirServidor(true, "servidor-estranho");
    // Built at the first call and kept to the end of the program, so the tests share one pair of
    // certificates instead of issuing new ones for each fake.
    static Servidores& instancia()
    {
        static Servidores s;
        return s;
    }
};

// Starts a fake from options that default to a trusted server, no kept connections and no ceiling
// on the TLS version. The caller owns it, and it must outlive the requests of the clients aimed at
// it, since their service table holds its address.
std::unique_ptr<FakeAuthority> novoFake(bool servidorEstranho = false, bool manterConexoes = false,
                                        bool somenteTls12 = false)
{
    testsupport::OpcoesFake o;
    o.manterConexoes = manterConexoes;
    o.somenteTls12 = somenteTls12;
    // The authority that client certificates are checked against.
    // ClienteSemCertificadoERecusadoPeloFake relies on it to have a client without a certificate
    // turned away during the handshake.
    o.caClientes = Pki::instancia().pki.caPem();
    const auto& s = servidorEstranho ? Servidores::instancia().estranho : Servidores::instancia().confiavel;
    o.certServidor = s.certPem;
    o.chaveServidor = s.chavePem;
    o.pastaSchemas = pastaSchemas().string();
    return std::make_unique<FakeAuthority>(o);
}

/// A component aimed at the fake: its service table, the test CA for the server, the log kept.
struct Cliente {
    // Its callbacks write into the two vectors below through a captured this, so a Cliente has to
    // stay where it was constructed; a moved one would leave them pointing at the old object.
    std::unique_ptr<TComponenteReinf> comp;
    std::vector<std::string> log;
    // Kept in the order of the announcements, the kind first and the text second, so tests can
    // check the sequence by index.
    std::vector<std::pair<TEventosReinf, std::string>> anuncios;

    // semSecao names a section that the written table leaves out: passing "Reinf_H" with
    // taHomologacao gives a client whose exchanges find no URL.
    Cliente(const FakeAuthority& fake, TVersaoReinf versao, dfe::TAmbiente ambiente, const std::string& semSecao = {})
        : comp(novoComponente(versao))
    {
        auto& cfg = comp->Configuracoes();
        cfg.WebServices().Ambiente = ambiente;
        // The table is written for this client and this fake, and the setting holds its path.
        // Tests may therefore delete the file without touching another client's.
        cfg.Arquivos().IniServicos = fake.gravarTabelaServicos(pastaTemporaria("tabela").string(), semSecao);
        cfg.Certificados().ArquivoCAs = Pki::instancia().pki.caPem();
        // The bool reference is left as it came: lines are recorded here without changing what the
        // component does with them.
        comp->OnGerarLog = [this](const std::string& linha, bool&) { log.push_back(linha); };
        // The component passes the text first and the kind second; the pair is stored the other
        // way round.
        comp->OnTransmissaoEventos = [this](const std::string& xml, TEventosReinf tipo) {
            anuncios.emplace_back(tipo, xml);
        };
    }

    // Adds one R-1000 and signs it at once, so a test that uses another certificate file for the
    // signature must set it before this call. Sending doesn't empty the batch: several tests call
    // Enviar() again without adding anything and the event goes out once more.
    void adicionarR1000()
    {
        preencherR1000(comp->Eventos().ReinfEventos().R1000().New().evtInfoContri(), TTipoOperacao::toInclusao);
        comp->AssinarEventos();
    }
};

} // namespace

// Follows one event through the asynchronous family: the send yields a protocol, the query by that
// protocol yields the result with the receipt number. Requests, announcements and parsed answers
// are checked at both steps.
TEST(ReinfEnvioFake, R1000Em2_01_02ChegaARecepcaoEConsultaELida)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.adicionarR1000();

    ASSERT_TRUE(c.comp->Enviar());
    auto& envio = c.comp->WebServices().EnvioLote();
    // A snapshot taken at this moment. It doesn't grow with later exchanges, which is why it is
    // fetched again after the query.
    auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].metodo, "POST");
    EXPECT_EQ(reqs[0].caminho, "/recepcao/lotes");
    EXPECT_EQ(reqs[0].contentType, "application/xml");
    EXPECT_FALSE(reqs[0].expect);
    // rfind with position 0 can match at the start alone, so a result of 0 means "begins with"
    // without searching the whole body. The same idiom is used for the other prefixes in these
    // tests.
    EXPECT_EQ(reqs[0].corpo.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Reinf", 0), 0u);
    EXPECT_NE(reqs[0].certificadoCliente.find("EMPRESA DE TESTE LTDA:12345678000190"), std::string::npos);
    // No SSLType is set here, so the version is left to what both TLS libraries speak;
    // VersaoDeTlsQueOServidorNegociaPeloSSLType pins it down.
    EXPECT_TRUE(reqs[0].versaoTls == "TLSv1.2" || reqs[0].versaoTls == "TLSv1.3") << reqs[0].versaoTls;
    ASSERT_EQ(reqs[0].eventos.size(), 1u);
    const auto& ev = reqs[0].eventos[0];
    EXPECT_TRUE(ev.assinaturaValida) << ev.falhas;
    EXPECT_TRUE(ev.formaAssinatura) << ev.falhas;
    EXPECT_TRUE(ev.schemaValido) << ev.falhas;
    EXPECT_EQ(ev.nameSpace, "http://www.reinf.esocial.gov.br/schemas/evtInfoContribuinte/v2_01_02");
    // The same verdicts from the command-line tools, on the event's bytes as they travelled.
    const auto inicio = reqs[0].corpo.find("\"> <Reinf") + 3;
    // The + 3 above steps over the quote, the bracket and the blank of "\"> <Reinf", so the cut
    // begins exactly at <Reinf and ends before </evento>. The text is cut out rather than parsed
    // and written again, because rewriting could change what the signature and the schema are
    // checked on.
    const std::string bytes = reqs[0].corpo.substr(inicio, reqs[0].corpo.find("</evento>") - inicio);
    std::string saida;
    EXPECT_TRUE(xmlsecVerifica(bytes, "evtInfoContri", saida)) << saida;
    EXPECT_TRUE(xmllintValida(bytes, xsdR1000("2_01_02"), saida)) << saida;

    // The expected protocol is taken from the fake itself, so the check shows that the value it
    // issued reached the parsed answer, whatever its form.
    const std::string protocolo = fake->ultimoProtocolo();
    EXPECT_EQ(envio.RetEnvioLote().dadosRecepcaoLote.protocoloEnvio, protocolo);
    // Status 1 means here that the batch was received and not yet that it was processed; the query
    // below finds 2 for the same batch.
    EXPECT_EQ(envio.RetEnvioLote().Status.cdStatus, 1);
    EXPECT_EQ(c.comp->Status(), TStatusReinf::stIdle);

    ASSERT_TRUE(c.comp->Consultar(protocolo));
    reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].metodo, "GET");
    EXPECT_EQ(reqs[1].caminho, "/consulta/lotes/" + protocolo);
    auto& ret = c.comp->WebServices().Consultar().RetEnvioLote();
    EXPECT_EQ(ret.Status.cdStatus, 2);
    // Asserted rather than expected, because the next lines read item 0 and would make no sense on
    // an empty list.
    ASSERT_EQ(ret.evento.Count(), 1);
    EXPECT_EQ(ret.evento.Items(0).evtTotal.IdeStatus.cdRetorno, "0");
    // Just the fixed beginning of the receipt number is compared; the rest is left to the fake's
    // numbering.
    EXPECT_EQ(ret.evento.Items(0).evtTotal.InfoRecEv.nrRecArqBase.rfind("1-00-1234-5678-", 0), 0u);

    // What the component announced, in order.
    ASSERT_EQ(c.anuncios.size(), 4u);
    // Two announcements for each exchange, the request and then the answer: indexes 0 and 1 belong
    // to the send, 2 and 3 to the query.
    EXPECT_EQ(c.anuncios[0].first, TEventosReinf::erEnvioLote);
    EXPECT_EQ(c.anuncios[1].first, TEventosReinf::erRetornoLote);
    EXPECT_EQ(c.anuncios[2].first, TEventosReinf::erEnvioConsulta);
    EXPECT_EQ(c.anuncios[3].first, TEventosReinf::erRetornoConsulta);
    // The announced text begins at the inner element, not at the <Reinf> that wraps it in the
    // answer.
    EXPECT_EQ(c.anuncios[3].second.rfind("<retornoLoteEventosAssincrono>", 0), 0u);
}

// The older family answers the send at once: the returned batch already holds the event's total
// and its receipt, with no query by protocol in between. The query made afterwards is a different
// operation, for the result of a closing.
TEST(ReinfEnvioFake, R1000Em1_05_01PorSoapComAAcaoCerta)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v1_05_01, dfe::TAmbiente::taProducao);
    c.adicionarR1000();

    ASSERT_TRUE(c.comp->Enviar());
    auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].metodo, "POST");
    EXPECT_EQ(reqs[0].caminho, "/WsREINF/RecepcaoLoteReinf.svc");
    EXPECT_EQ(reqs[0].contentType, "text/xml");
    // The quotes around the header value are recorded apart from the value, so the next comparison
    // is made with the bare action.
    EXPECT_TRUE(reqs[0].soapActionComAspas);
    EXPECT_EQ(reqs[0].soapAction, NS + "RecepcaoLoteReinf/ReceberLoteEventos");
    // The envelope is compared character by character, including the two blanks before xmlns:v1
    // and the absence of an XML declaration. The event follows directly inside loteEventos, with
    // no wrapper between them.
    EXPECT_EQ(reqs[0].corpo.rfind("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"  xmlns:v1=\""
                                      + NS + "\"><soap:Body><v1:ReceberLoteEventos><v1:loteEventos><Reinf",
                                  0),
              0u);
    ASSERT_EQ(reqs[0].eventos.size(), 1u);
    EXPECT_TRUE(reqs[0].eventos[0].assinaturaValida) << reqs[0].eventos[0].falhas;
    EXPECT_TRUE(reqs[0].eventos[0].schemaValido) << reqs[0].eventos[0].falhas;

    auto& ret = c.comp->WebServices().EnvioLote().RetEnvioLote();
    EXPECT_EQ(ret.Status.cdStatus, 0);
    ASSERT_EQ(ret.evento.Count(), 1);
    // In this family the receipt number is read from InfoTotal, while the 2_01 answers carry it in
    // InfoRecEv.
    EXPECT_EQ(ret.evento.Items(0).evtTotal.InfoTotal.nrRecArqBase.rfind("1-00-1234-5678-", 0), 0u);
    // The exchange's summary is the last line logged. Its "Ambiente: 1" comes from taProducao, and
    // the blank before each line break is part of the expected text.
    EXPECT_NE(c.log.back().find("Versão Layout: 1_05_01 \r\nAmbiente: 1 \r\nStatus Código: 0 \r\n"), std::string::npos)
        << c.log.back();

    // A closing's protocol of this family is 49 characters long, as its schema has it.
    const std::string protocolo = "1.2.202403." + std::string(36, '0') + "99";
    // The protocol above adds up as 11 characters of "1.2.202403.", 36 zeros and the final "99",
    // 49 in all. A change to one part needs the zeros adjusted.
    ASSERT_TRUE(c.comp->Consultar(protocolo));
    reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].caminho, "/WsREINFConsultas/ConsultasReinf.svc");
    // Layout 1_05_01 asks by this operation. With 1_04_00 the same Consultar() uses
    // ConsultaInformacoesConsolidadas, as MesmaOperacaoTrocaDeFamiliaComOLeiaute shows.
    EXPECT_EQ(reqs[1].soapAction, NS + "ConsultasReinf/ConsultaResultadoFechamento2099");
    // nrInsc carries the first eight digits of the contributor's number: 12345678 out of the
    // 12345678000190 seen in the certificate.
    EXPECT_NE(reqs[1].corpo.find("<v1:ConsultaResultadoFechamento2099><v1:tpInsc>1</v1:tpInsc><v1:nrInsc>12345678"
                                 "</v1:nrInsc><v1:numeroProtocoloFechamento>"
                                 + protocolo),
              std::string::npos)
        << reqs[1].corpo;
    // Unlike the send, whose body starts at the envelope, the query goes out with an XML
    // declaration in front.
    EXPECT_EQ(reqs[1].corpo.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope", 0), 0u);
    auto& r5011 = c.comp->WebServices().Consultar().RetConsulta_R5011();
    // The Id is "ID", 1, the number filled with zeros to 14 digits (12345678000000), the moment
    // 20240305140711 and the sequence 00001. Such a literal can be compared because the time in
    // the answer is fixed.
    EXPECT_EQ(r5011.evtTotalContrib.Id, "ID1123456780000002024030514071100001");
    EXPECT_EQ(r5011.evtTotalContrib.InfoRecEv.nrProtEntr, protocolo);
    // Results are kept by family: after a query of the old layout, asking for the totals of the
    // new one throws instead of handing back an empty object.
    EXPECT_THROW(c.comp->WebServices().Consultar().RetConsulta_R9011(), EReinfException);
}

// A script is consumed one step per request, in order. Enviar() and Consultar() return true
// whenever the answer was taken in, even if it brings a rejection, so the outcome has to be read
// from the status and the events.
TEST(ReinfEnvioFake, RespostasRoteirizadasChegamAosLeitores)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.adicionarR1000();

    // Rejected batch: HTTP 422 is read, not raised.
    fake->roteiro({PassoRoteiro::rejeitar({{"MS0015", "Certificado não pertence ao contribuinte"}})});
    // True although the batch is refused: status 7 and its occurrences tell the refusal, and
    // statusRespondido confirms that the fake really answered 422.
    ASSERT_TRUE(c.comp->Enviar());
    auto& lote = c.comp->WebServices().EnvioLote().RetEnvioLote();
    EXPECT_EQ(lote.Status.cdStatus, 7);
    ASSERT_EQ(lote.Status.Ocorrencias.Count(), 1);
    EXPECT_EQ(lote.Status.Ocorrencias.Items(0).Descricao, "Certificado não pertence ao contribuinte");
    EXPECT_EQ(fake->requisicoes().back().statusRespondido, 422);

    // Accepted, then still processing, then processed with a rejected event.
    fake->roteiro(
        {PassoRoteiro::aceitar(), PassoRoteiro::processando(), PassoRoteiro::rejeitar({{"MS1078", "Erro no evento"}})});
    // The three steps go to this send and to the two queries below. The same rejeitar() step that
    // refused a whole batch above answers a query with a processed batch, status 3, whose single
    // event carries the error.
    ASSERT_TRUE(c.comp->Enviar());
    // Kept in a variable because the queries further down still use it after a send that fails and
    // brings no protocol of its own.
    const std::string p = fake->ultimoProtocolo();
    ASSERT_TRUE(c.comp->Consultar(p));
    EXPECT_EQ(c.comp->WebServices().Consultar().RetEnvioLote().Status.cdStatus, 1);
    // A batch still in processing lists no events, so their count alone can't tell it from an
    // empty result; the status can.
    EXPECT_EQ(c.comp->WebServices().Consultar().RetEnvioLote().evento.Count(), 0);
    ASSERT_TRUE(c.comp->Consultar(p));
    auto& ret = c.comp->WebServices().Consultar().RetEnvioLote();
    EXPECT_EQ(ret.Status.cdStatus, 3);
    ASSERT_EQ(ret.evento.Count(), 1);
    EXPECT_EQ(ret.evento.Items(0).evtTotal.IdeStatus.cdRetorno, "1");
    ASSERT_EQ(ret.evento.Items(0).evtTotal.IdeStatus.regOcorrs.Count(), 1);
    // The rejection code scripted for the batch is found on the event, inside its own status, and
    // not among the occurrences of the batch.
    EXPECT_EQ(ret.evento.Items(0).evtTotal.IdeStatus.regOcorrs.Items(0).codResp, "MS1078");

    // HTTP error and garbage in the new family: read as they come, nothing raised.
    fake->roteiro({PassoRoteiro::erroHttp(500, "<html>erro interno</html>"), PassoRoteiro::lixo()});
    // In this family an HTTP 500 doesn't raise. RetWS stays empty because nothing could be
    // extracted, and RetornoWS holds the raw body, which is where a caller finds the cause.
    ASSERT_TRUE(c.comp->Enviar());
    EXPECT_TRUE(c.comp->WebServices().EnvioLote().RetWS.empty());
    EXPECT_EQ(c.comp->WebServices().EnvioLote().RetornoWS, "<html>erro interno</html>");
    ASSERT_TRUE(c.comp->Consultar(p));
    EXPECT_TRUE(c.comp->WebServices().Consultar().RetWS.empty());
    // The previous query left one event in the list. Zero here shows that each query starts from a
    // cleared result, so an unreadable answer can't be mistaken for the one before it.
    EXPECT_EQ(c.comp->WebServices().Consultar().RetEnvioLote().evento.Count(), 0);
}

// The counterpart of the case above: in the SOAP family an HTTP error becomes an exception whose
// message carries the action, the codes, the URL and the body. No event is added, yet the request
// still goes out, as the count at the end shows.
TEST(ReinfEnvioFake, ErroHttpNoSoapLevantaAMensagemDoWebService)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v1_05_00, dfe::TAmbiente::taProducao);
    fake->roteiro({PassoRoteiro::erroHttp(500, "<s:Fault>falha</s:Fault>")});
    const std::string url = fake->base() + "/WsREINF/RecepcaoLoteReinf.svc";
    // "Erro Interno: 0" says that the transport itself worked and "Erro HTTP: 500" that the server
    // answered with a failure. The body follows after an empty line, and the whole message is
    // compared.
    const std::string esperado = "WebService: " + NS
        + "RecepcaoLoteReinf/ReceberLoteEventos\r\n"
          "- Inativo ou Inoperante tente novamente.\r\nErro Interno: 0\r\nErro HTTP: 500\r\nURL: "
        + url + "\r\n\r\n<s:Fault>falha</s:Fault>";
    // erroDe runs the call and hands back the text of the exception, which the log must repeat
    // after "ERRO: ".
    EXPECT_EQ(erroDe([&] { c.comp->Enviar(); }), esperado);
    EXPECT_EQ(c.log.back(), "ERRO: " + esperado);
    // The state goes back to idle after an exception too, so the component can be used again.
    EXPECT_EQ(c.comp->Status(), TStatusReinf::stIdle);
    // One attempt only, whatever the retry settings say.
    EXPECT_EQ(fake->requisicoes().size(), 1u);
}

TEST(ReinfEnvioFake, AvisoDeSchemasIndisponiveis)
{
    const std::string corpo =
        "<Reinf><retornoLoteEventosAssincrono><status><cdResposta>3</cdResposta></status><retornoEventos>"
        "<evento Id=\"ID1\"><retornoEvento><Reinf><evtTotal id=\"ID9\"><ideRecRetorno><ideStatus><cdRetorno>1"
        "</cdRetorno><regOcorrs><codResp>MS0030</codResp><dscResp>O XML está em desconformidade com o esquema XSD. "
        "O namespace informado no documento XML não é um namespace reconhecido</dscResp></regOcorrs></ideStatus>"
        "</ideRecRetorno></evtTotal></Reinf></retornoEvento></evento></retornoEventos>"
        "</retornoLoteEventosAssincrono></Reinf>";
    // Compared letter by letter with the component's message, so its spelling must stay as it is
    // there. 2_01_02 is the layout this test configures.
    const std::string aviso = "Atenção: Os schemas da versão 2_01_02 ainda não estão diponíveis ou foram "
                              "descontinuados do ambiente utilizado";
    // With ExibirErroSchema on, the query returns true and the warning goes to the log; with it
    // off, the same answer raises the warning as an exception, preceded by a line break.
    for (const bool exibir : {true, false}) {
        SCOPED_TRACE(exibir);
        // A new fake and a new client for each pass, so the log searched below holds nothing from
        // the other setting.
        auto fake = novoFake();
        Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
        c.comp->Configuracoes().Geral().ExibirErroSchema = exibir;
        // Despite its name, erroHttp with 200 serves here to hand a body of our own to the client
        // as a normal answer.
        fake->roteiro({PassoRoteiro::erroHttp(200, corpo)});
        if (exibir) {
            EXPECT_TRUE(c.comp->Consultar("1.2.3"));
            EXPECT_NE(std::find(c.log.begin(), c.log.end(), aviso), c.log.end());
        } else {
            EXPECT_EQ(erroDe([&] { c.comp->Consultar("1.2.3"); }), "\r\n" + aviso);
        }
    }
}

// The two clients share one fake, so each block looks at the last request instead of the first.
TEST(ReinfEnvioFake, ConsultaDeRecibosNasDuasFamilias)
{
    auto fake = novoFake();
    {
        Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
        ASSERT_TRUE(
            c.comp->ConsultaReciboEvento("2024-03", TTipoEvento::teR1000, "", "", "", core::TDateTime(), "", ""));
        // The entry is copied: a reference into a returned vector would not outlive the statement.
        const auto r = fake->requisicoes().back();
        EXPECT_EQ(r.metodo, "GET");
        // The path carries the kind, the type of registration and its number. The period 2024-03
        // given to the call has no place in it for an R-1000.
        EXPECT_EQ(r.caminho, "/consulta/reciboevento/R1000/1/12345678");
        // The fake holds nothing yet: a readable answer listing no receipt.
        auto& r9011 = c.comp->WebServices().ConsultarReciboEvento().RetConsulta_R9011();
        EXPECT_EQ(r9011.evtTotalContrib.IdeStatus.cdRetorno, "0");
        EXPECT_EQ(r9011.evtTotalContrib.RetornoEventos.Count(), 0);
    }
    {
        Cliente c(*fake, TVersaoReinf::v1_05_01, dfe::TAmbiente::taHomologacao);
        // The old family's list too holds what the fake holds for the kind and period.
        fake->guardarAceito({"ID1123456780000002024030514070900001", "R-2099", "2024-03", "", "1-00-1234-5678-000009"});
        // Same kind, but an earlier period. It must be missing from the list below, where the
        // single item is the one of 2024-03 with receipt 000009.
        fake->guardarAceito({"ID1123456780000002024030514070900002", "R-2099", "2024-02", "", "1-00-1234-5678-000008"});
        ASSERT_TRUE(
            c.comp->ConsultaReciboEvento("2024-03", TTipoEvento::teR2099, "", "", "", core::TDateTime(), "", ""));
        const auto r = fake->requisicoes().back();
        EXPECT_EQ(r.caminho, "/WsREINFConsultas/ConsultasReinf.svc");
        // The kind appears twice, both times without its "R-": as the ending of the operation's
        // name and as the value of tipoEvento.
        EXPECT_EQ(r.soapAction, NS + "ConsultasReinf/ConsultaReciboEvento2099");
        EXPECT_NE(r.corpo.find(
                      "<v1:ConsultaReciboEvento2099><v1:tipoEvento>2099</v1:tipoEvento><v1:tpInsc>1</v1:tpInsc>"
                      "<v1:nrInsc>12345678</v1:nrInsc><v1:perApur>2024-03</v1:perApur>"
                      "</v1:ConsultaReciboEvento2099>"),
                  std::string::npos)
            << r.corpo;
        // A receipt query of the old family is read through RetConsulta_R5011, one of the new
        // family through RetConsulta_R9011.
        auto& r5011 = c.comp->WebServices().ConsultarReciboEvento().RetConsulta_R5011();
        ASSERT_EQ(r5011.evtTotalContrib.RetornoEventos.Count(), 1);
        EXPECT_EQ(r5011.evtTotalContrib.RetornoEventos.Items(0).id, "ID1123456780000002024030514070900001");
        EXPECT_EQ(r5011.evtTotalContrib.RetornoEventos.Items(0).nrRecibo, "1-00-1234-5678-000009");
    }
}

// The receipt list as its schema documents cdRetorno: 1 with the events found, 0 without any;
// each answer validated as the fake gives it, and a form the schemas refuse is caught.
TEST(ReinfEnvioFake, RespostasValidadasPelosSchemasPublicados)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    // One reference serves both receipt queries: the operation belongs to the component and is
    // filled again by each call.
    auto& op = c.comp->WebServices().ConsultarReciboEvento();
    ASSERT_TRUE(c.comp->ConsultaReciboEvento("", TTipoEvento::teR1000, "", "", "", core::TDateTime(), "", ""));
    EXPECT_EQ(op.RetConsulta_R9011().evtTotalContrib.IdeStatus.cdRetorno, "0");
    // With nothing found the element is absent altogether, not present and empty.
    EXPECT_EQ(op.RetornoWS.find("retornoEventos"), std::string::npos) << op.RetornoWS;
    c.adicionarR1000();
    ASSERT_TRUE(c.comp->Enviar());
    // The batch is sent and queried before the list is asked for again, which then has one event
    // to show.
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));
    ASSERT_TRUE(c.comp->ConsultaReciboEvento("", TTipoEvento::teR1000, "", "", "", core::TDateTime(), "", ""));
    EXPECT_TRUE(op.RetornoLido());
    const auto& lista = op.RetConsulta_R9011().evtTotalContrib;
    // Don't read this as the cdRetorno of an event's total: there "1" marks a rejected event, as
    // in RespostasRoteirizadasChegamAosLeitores.
    EXPECT_EQ(lista.IdeStatus.cdRetorno, "1");
    ASSERT_EQ(lista.RetornoEventos.Count(), 1);
    // Fourteen digits without separators, such as 20240305140711 for 14:07:11 on 5 March 2024.
    EXPECT_EQ(lista.RetornoEventos.Items(0).dtHoraRecebimento.size(), 14u);
    EXPECT_EQ(lista.RetornoEventos.Items(0).situacaoEvento, "1");
    // The unaltered answer passes first, so an error in the altered copies below comes from the
    // alteration and not from something already there.
    EXPECT_EQ(fake->errosDeSchema(op.RetornoWS), "");
    // Covers the answers this fake has given so far, not just the last one. Comparing with an
    // empty vector makes a failure print the offending entries.
    EXPECT_EQ(fake->respostasForaDoSchema(), std::vector<std::string>{});

    // The forms the schemas refuse: the list inside an element of its own, an ISO date, a
    // totalizer without the authority's signature.
    const std::string antiga =
        dfe::replaceAll(dfe::replaceAll(op.RetornoWS, "<ideStatus>", "<retornoRecibosChaveEvento><ideStatus>"),
                        "</Reinf>", "</retornoRecibosChaveEvento></Reinf>");
    // The wrapper opens before <ideStatus> and closes before </Reinf>, so the altered text is
    // still well formed and the schema alone can object to it.
    EXPECT_NE(fake->errosDeSchema(antiga), "");
    // Depends on the fixed time of the answer: if that moment changed, the replacement would find
    // nothing, the text would stay valid and this check would fail.
    EXPECT_NE(fake->errosDeSchema(dfe::replaceAll(op.RetornoWS, "20240305140711", "2024-03-05T14:07:11")), "");
    const std::string consulta = c.comp->WebServices().Consultar().RetornoWS;
    // Guards the cut below, which takes the position of this tag for granted.
    ASSERT_NE(consulta.find("<Signature"), std::string::npos);
    EXPECT_EQ(fake->errosDeSchema(consulta), "");
    const std::string semAssinatura =
        consulta.substr(0, consulta.find("<Signature")) + consulta.substr(consulta.find("</Signature>") + 12);
    // The cut drops everything from <Signature to the end of its closing tag; the 12 is the length
    // of "</Signature>". The error must name the totalizer's schema, so a complaint about the
    // outer answer wouldn't be enough.
    EXPECT_NE(fake->errosDeSchema(semAssinatura).find("evtTotal/v2_01_02"), std::string::npos);
}

// The refusal happens in the handshake: HTTP code 0 and an empty request list show that nothing of
// the batch reached the server.
TEST(ReinfEnvioFake, ServidorDeAutoridadeDesconhecidaERecusado)
{
    auto fake = novoFake(/*servidorEstranho=*/true);
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    const std::string erro = erroDe([&] { c.comp->Enviar(); });
    EXPECT_NE(erro.find("Erro Interno: 60\r\nErro HTTP: 0"), std::string::npos) << erro;
    EXPECT_TRUE(fake->requisicoes().empty());
}

TEST(ReinfEnvioFake, ClienteSemCertificadoERecusadoPeloFake)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.comp->Configuracoes().Certificados().ArquivoPFX.clear();
    const std::string erro = erroDe([&] { c.comp->Enviar(); });
    EXPECT_NE(erro.find("Erro Interno: "), std::string::npos) << erro;
    // Any code but zero is accepted. The line break belongs to the search, so the text matches
    // when the code is exactly 0.
    EXPECT_EQ(erro.find("Erro Interno: 0\r\n"), std::string::npos) << erro;
    EXPECT_TRUE(fake->requisicoes().empty());
    // The client may see the refusal a moment before the fake has counted it.
    for (int i = 0; i < 100 && fake->falhasTls() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop above waits at most 100 times 20 ms, two seconds, and ends at the first failure
    // counted. If none is counted by then, it is this check that fails.
    EXPECT_GE(fake->falhasTls(), 1);
}

// The client gives up after 400 ms while the fake would answer after 3000, so the time spent shows
// which of the two ended the exchange.
TEST(ReinfEnvioFake, FakeLentoDaOErroNoTempoLimite)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.comp->Configuracoes().WebServices().TimeOut = 400;
    fake->roteiro({PassoRoteiro::aceitar(3000)});
    // steady_clock, because a correction of the system's clock during the wait would distort the
    // measure.
    const auto inicio = std::chrono::steady_clock::now();
    const std::string erro = erroDe([&] { c.comp->Enviar(); });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - inicio).count();
    // The REST family names the resource it posted to, not the SOAP reception service.
    EXPECT_EQ(erro.rfind("WebService: " + fake->base()
                             + "/recepcao/lotes\r\n- Inativo ou Inoperante tente "
                               "novamente.\r\nErro Interno: 28\r\nErro HTTP: 0\r\nURL: "
                             + fake->base() + "/recepcao/lotes\r\n",
                         0),
              0u)
        << erro;
    // The lower bound leaves 50 ms of tolerance under the 400 configured and shows that the client
    // did wait. The upper one is half of the fake's delay, so waiting for the answer would break
    // it.
    EXPECT_GE(ms, 350);
    EXPECT_LT(ms, 1500);
}

// The message names the operation, the table and the section, so both families must fail in the
// same way before a connection is opened.
TEST(ReinfEnvioFake, TabelaSemASecaoDoAmbienteNaoEnviaNada)
{
    auto fake = novoFake();
    for (const auto versao : {TVersaoReinf::v2_01_02, TVersaoReinf::v1_05_01}) {
        SCOPED_TRACE(VersaoReinfToStr(versao));
        Cliente c(*fake, versao, dfe::TAmbiente::taHomologacao, "Reinf_H");
        const std::string onde =
            " (tabela de serviços " + c.comp->Configuracoes().Arquivos().IniServicos + ", seção Reinf_H)";
        EXPECT_EQ(erroDe([&] { c.comp->Enviar(); }), "URL não definida para: TEnvioLote" + onde);
        EXPECT_EQ(erroDe([&] { c.comp->Consultar("1.2.3"); }), "URL não definida para: TConsultar" + onde);
        EXPECT_EQ(c.comp->Status(), TStatusReinf::stIdle);
    }
    EXPECT_TRUE(fake->requisicoes().empty());
    // The empty request list alone wouldn't exclude a handshake that failed; this count does.
    EXPECT_EQ(fake->falhasTls(), 0);
}

// A service table named that has gone stops every exchange before it starts, naming the file.
TEST(ReinfEnvioFake, TabelaNomeadaAusenteNaoEnviaNada)
{
    auto fake = novoFake();
    for (const auto versao : {TVersaoReinf::v2_01_02, TVersaoReinf::v1_05_01}) {
        SCOPED_TRACE(VersaoReinfToStr(versao));
        Cliente c(*fake, versao, dfe::TAmbiente::taHomologacao);
        c.adicionarR1000();
        const std::string tabela = c.comp->Configuracoes().Arquivos().IniServicos;
        // Removed after the client was configured with it: the table is looked for when an
        // exchange begins, not when its path is set. That is why both calls below report it.
        std::filesystem::remove(tabela);
        EXPECT_EQ(erroDe([&] { c.comp->Enviar(); }), "Tabela de serviços não encontrada: " + tabela);
        EXPECT_EQ(erroDe([&] { c.comp->Consultar("1.2.3"); }), "Tabela de serviços não encontrada: " + tabela);
        EXPECT_EQ(c.comp->Status(), TStatusReinf::stIdle);
    }
    EXPECT_TRUE(fake->requisicoes().empty());
    EXPECT_EQ(fake->falhasTls(), 0);
}

// Both limits of the certificate count in days from today, from 400 ago to 10 ago, so it stays
// expired whenever the test runs.
TEST(ReinfEnvioFake, CertificadoVencidoNaoChegaAoServidor)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    testsupport::OpcoesCertificado o;
    o.inicioDias = -400;
    o.fimDias = -10;
    o.nome = "vencido";
    const auto vencido = Pki::instancia().pki.emitir(o);
    // Just the file changes, so the certificate issued has to open with the password already
    // configured; otherwise another error would come before the one on validity.
    c.comp->Configuracoes().Certificados().ArquivoPFX = vencido.pfx;
    c.comp->SetRelogio(std::make_unique<core::SystemClock>()); // expired today, not in 2024
    const std::string erro = erroDe([&] { c.comp->Enviar(); });
    EXPECT_NE(erro.find("Data de Validade do Certificado já expirou: "), std::string::npos) << erro;
    EXPECT_TRUE(fake->requisicoes().empty());
}

// The transport is handed the certificate loaded after the last change of file or password: the
// file is read once, and again only when a setting changes.
TEST(ReinfEnvioFake, CertificadoLidoUmaVezPorMudancaDeConfiguracao)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    const auto pfx = pastaTemporaria("pfx") / "cliente.pfx";
    // A copy, because the file is overwritten below and the one in Pki is shared with the other
    // tests.
    std::filesystem::copy_file(Pki::instancia().certificado.pfx, pfx);
    auto& cert = c.comp->Configuracoes().Certificados();
    cert.ArquivoPFX = pfx.string();
    c.adicionarR1000();
    ASSERT_TRUE(c.comp->Enviar());

    // The stream is a temporary and closes at the end of this statement, so the new content is on
    // disk before the query runs.
    std::ofstream(pfx, std::ios::binary | std::ios::trunc) << "não é um PFX";
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));
    auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 2u);
    // The second request still presents the certificate, although its file no longer holds one.
    EXPECT_NE(reqs[1].certificadoCliente.find("EMPRESA DE TESTE LTDA:12345678000190"), std::string::npos);

    // Changing the password alone forces the file to be read again. The error then speaks of an
    // invalid PFX, not of a wrong password, which shows that the overwritten content was what it
    // found.
    cert.Senha += "-outra";
    const std::string erro = erroDe([&] { c.comp->Consultar(fake->ultimoProtocolo()); });
    EXPECT_NE(erro.find("O arquivo não é um certificado PFX (PKCS#12) válido: " + pfx.string()), std::string::npos)
        << erro;
    EXPECT_EQ(fake->requisicoes().size(), 2u);
}

// Two passwords are searched for: the right one, used in the exchanges that work, and a wrong one,
// which could leak through an error message.
TEST(ReinfEnvioFake, SenhaNuncaApareceEmLogNemArquivo)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    const auto pasta = pastaTemporaria("salvos");
    c.comp->Configuracoes().Arquivos().SetPathSalvar(pasta.string());
    c.comp->Configuracoes().Geral().Salvar = true;
    c.comp->Configuracoes().WebServices().Salvar = true;
    c.adicionarR1000();
    ASSERT_TRUE(c.comp->Enviar());
    // A protocol that tries to leave the folder is only a name inside it.
    fake->roteiro({PassoRoteiro::aceitar()});
    EXPECT_TRUE(c.comp->Consultar("../../fora"));
    // The slashes are escaped and the dots stay, so the protocol travels as a single segment of
    // the path.
    EXPECT_EQ(fake->requisicoes().back().caminho, "/consulta/lotes/..%2F..%2Ffora");
    // A wrong password fails without showing it.
    c.comp->Configuracoes().Certificados().Senha = "senha-errada-secreta";
    const std::string erro = erroDe([&] { c.comp->Enviar(); });
    EXPECT_EQ(erro.find("senha-errada-secreta"), std::string::npos) << erro;

    const std::string senha = Pki::instancia().certificado.senha;
    for (const auto& linha : c.log) {
        EXPECT_EQ(linha.find(senha), std::string::npos) << linha;
        EXPECT_EQ(linha.find("senha-errada-secreta"), std::string::npos) << linha;
    }
    int arquivos = 0;
    for (const auto& f : fs::recursive_directory_iterator(pasta)) {
        if (!f.is_regular_file())
            continue;
        ++arquivos;
        // Each file lies directly in the folder: the protocol with slashes has created no
        // subfolder in it.
        EXPECT_EQ(f.path().parent_path(), pasta);
        EXPECT_EQ(lerArquivo(f.path()).find(senha), std::string::npos) << f.path();
    }
    // Without a minimum the loop above would also pass over an empty folder and prove nothing.
    EXPECT_GE(arquivos, 4);
}

// The layout is consulted at each exchange, so changing VersaoDF is enough to switch the same
// operation object from REST to SOAP and back.
TEST(ReinfEnvioFake, MesmaOperacaoTrocaDeFamiliaComOLeiaute)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    ASSERT_TRUE(c.comp->Consultar("1.2.3"));
    c.comp->Configuracoes().Geral().VersaoDF = TVersaoReinf::v1_04_00;
    ASSERT_TRUE(c.comp->Consultar("1.2.3"));
    c.comp->Configuracoes().Geral().VersaoDF = TVersaoReinf::v2_01_01;
    ASSERT_TRUE(c.comp->Consultar("1.2.3"));
    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[0].metodo, "GET");
    EXPECT_EQ(reqs[0].caminho, "/consulta/lotes/1.2.3");
    EXPECT_EQ(reqs[1].metodo, "POST");
    EXPECT_EQ(reqs[1].caminho, "/WsREINFConsultas/ConsultasReinf.svc");
    EXPECT_EQ(reqs[1].contentType, "text/xml");
    EXPECT_EQ(reqs[1].soapAction, NS + "ConsultasReinf/ConsultaInformacoesConsolidadas");
    EXPECT_NE(reqs[1].corpo.find("<v1:ConsultaInformacoesConsolidadas><v1:tipoInscricaoContribuinte>1"
                                 "</v1:tipoInscricaoContribuinte><v1:numeroInscricaoContribuinte>12345678"
                                 "</v1:numeroInscricaoContribuinte><v1:numeroProtocoloFechamento>1.2.3"),
              std::string::npos)
        << reqs[1].corpo;
    EXPECT_EQ(reqs[2].metodo, "GET");
    // Read after the third query: the operation is back to the values of the REST family. With
    // ValidateReturnCode false, an HTTP error there is read and not raised.
    EXPECT_EQ(c.comp->WebServices().Consultar().MimeType, "application/xml");
    EXPECT_FALSE(c.comp->WebServices().Consultar().ValidateReturnCode);
}

TEST(ReinfEnvioFake, VariaveisDeProxyDoAmbienteSaoIgnoradas)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    // A proxy that does not exist: were it used, the exchange would fail.
    for (const char* nome : {"https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::setenv(nome, "http://127.0.0.1:9", 1);
    const bool ok = c.comp->Consultar("1.2.3");
    for (const char* nome : {"https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
        ::unsetenv(nome);
    // Checked after the variables are gone, so that a query returning false doesn't leave them set
    // for the tests that follow.
    EXPECT_TRUE(ok);
    EXPECT_EQ(fake->requisicoes().size(), 1u);
}

TEST(ReinfEnvioFake, FakeApontaEventoAlteradoDepoisDeAssinado)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.adicionarR1000();
    auto& evento = c.comp->Eventos().ReinfEventos().R1000().Items(0).evtInfoContri();
    const std::string assinado = evento.XML();
    // Makes sure that the replacement below has something to replace; otherwise the event would
    // travel intact.
    ASSERT_NE(assinado.find("KAVRO 1.0"), std::string::npos);
    // The new text has the same length and form as the old, so the event still fits its schema
    // while its digest no longer matches. The component sends what it was given without checking
    // the signature again.
    evento.SetXML(dfe::replaceAll(assinado, "KAVRO 1.0", "KAVRO 9.9"));
    ASSERT_TRUE(c.comp->Enviar());
    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 1u);
    ASSERT_EQ(reqs[0].eventos.size(), 1u);
    // The fake judges signature and schema separately, and this event is meant to fail one and
    // pass the other.
    EXPECT_FALSE(reqs[0].eventos[0].assinaturaValida);
    EXPECT_TRUE(reqs[0].eventos[0].schemaValido) << reqs[0].eventos[0].falhas;
}

TEST(ReinfEnvioFake, ConexaoFechadaSemRespostaLevantaErro)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    fake->roteiro({PassoRoteiro::fechar()});
    const std::string erro = erroDe([&] { c.comp->Consultar("1.2.3"); });
    // Here the message starts with a line break and not with "WebService:" as in the timeout of a
    // send. HTTP code 0 says that no answer arrived.
    EXPECT_EQ(erro.rfind("\r\nErro Interno: 52\r\nErro HTTP: 0\r\nURL: " + fake->base() + "/consulta/lotes/1.2.3\r\n",
                         0),
              0u)
        << erro;
    EXPECT_EQ(c.comp->Status(), TStatusReinf::stIdle);
}

// The component's exchanges resume the TLS session of the first one while the certificate stays
// loaded; another certificate makes a new hand-shake that presents it, never the old session.
TEST(ReinfEnvioFake, SessaoTlsRetomadaSoComOMesmoCertificado)
{
    // The fake doesn't keep connections here, so each exchange needs a handshake of its own;
    // without one there would be no session to resume.
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.adicionarR1000();
    ASSERT_TRUE(c.comp->Enviar());
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));

    testsupport::OpcoesCertificado o;
    o.razaoSocial = "OUTRA EMPRESA LTDA";
    o.cnpj = "98765432000198";
    o.nome = "outra";
    const auto outra = Pki::instancia().pki.emitir(o);
    c.comp->Configuracoes().Certificados().ArquivoPFX = outra.pfx;
    // Two queries with the new certificate: the first must make a full handshake, the second may
    // resume the session the first created.
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));

    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 4u);
    const struct {
        bool retomada;
        const char* titular;
    } esperado[] = {{false, "EMPRESA DE TESTE LTDA:12345678000190"},
                    {true, "EMPRESA DE TESTE LTDA:12345678000190"},
                    {false, "OUTRA EMPRESA LTDA:98765432000198"},
                    {true, "OUTRA EMPRESA LTDA:98765432000198"}};
    // The table is indexed by request, so an exchange added above needs its row here and a new
    // count in the assertion.
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reqs[i].sessaoRetomada, esperado[i].retomada);
        EXPECT_NE(reqs[i].certificadoCliente.find(esperado[i].titular), std::string::npos)
            << reqs[i].certificadoCliente;
    }
}

// The component's TLS setting is what the server negotiates: TLS 1.2 or 1.3 alone when named, else
// the newest both sides speak (never one before TLS 1.2); a kept connection of another version is
// not used again.
TEST(ReinfEnvioFake, VersaoDeTlsQueOServidorNegociaPeloSSLType)
{
    auto fake = novoFake(false, /*manterConexoes=*/true);
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.adicionarR1000();
    ASSERT_TRUE(c.comp->Enviar());
    const std::string protocolo = fake->ultimoProtocolo();
    const struct {
        dfe::TSSLType tipo;
        const char* versao;
    } casos[] = {
        {dfe::TSSLType::LT_TLSv1_2, "TLSv1.2"}, {dfe::TSSLType::LT_all, "TLSv1.3"},
        {dfe::TSSLType::LT_TLSv1_2, "TLSv1.2"}, {dfe::TSSLType::LT_TLSv1_3, "TLSv1.3"},
        {dfe::TSSLType::LT_TLSv1, "TLSv1.3"},   {dfe::TSSLType::LT_SSLv3, "TLSv1.3"},
    };
    // The order matters: the first four cases alternate between 1.2 and 1.3, so each finds a kept
    // connection of the other version and must open a new one. The last two name older protocols
    // and still get TLS 1.3.
    for (const auto& caso : casos) {
        SCOPED_TRACE(static_cast<int>(caso.tipo));
        c.comp->SSL().SSLType = caso.tipo;
        // Counted before each query so that exactly one new request is required and back() surely
        // belongs to this case.
        const std::size_t antes = fake->requisicoes().size();
        ASSERT_TRUE(c.comp->Consultar(protocolo));
        const auto reqs = fake->requisicoes();
        ASSERT_EQ(reqs.size(), antes + 1);
        EXPECT_EQ(reqs.back().versaoTls, caso.versao);
    }
    EXPECT_EQ(fake->requisicoes().front().versaoTls, "TLSv1.3"); // the default: the newest

    // TLS 1.3 named to a server of TLS 1.2 at most: refused in the handshake, nothing sent.
    auto antigo = novoFake(false, false, /*somenteTls12=*/true);
    Cliente d(*antigo, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    d.adicionarR1000();
    d.comp->SSL().SSLType = dfe::TSSLType::LT_TLSv1_3;
    const std::string erro = erroDe([&] { d.comp->Enviar(); });
    EXPECT_NE(erro.find("Erro Interno: 35\r\nErro HTTP: 0"), std::string::npos) << erro;
    EXPECT_TRUE(antigo->requisicoes().empty());
    // The same client recovers once the setting is relaxed: the failed handshake leaves nothing
    // behind that prevents the next exchange.
    d.comp->SSL().SSLType = dfe::TSSLType::LT_all;
    ASSERT_TRUE(d.comp->Enviar());
    ASSERT_EQ(antigo->requisicoes().size(), 1u);
    EXPECT_EQ(antigo->requisicoes()[0].versaoTls, "TLSv1.2");
}

// A server that keeps its connections: the send and its query ride one connection; a certificate
// unloaded (every configuration does it) closes it, and the next exchange presents the
// certificate on a connection of its own.
TEST(ReinfEnvioFake, ConexaoMantidaLevaEnvioEConsultaAteOCertificadoSerDescarregado)
{
    auto fake = novoFake(false, /*manterConexoes=*/true);
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.adicionarR1000();
    ASSERT_TRUE(c.comp->Enviar());
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));
    c.comp->SSL().DescarregarCertificado();
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));

    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 4u);
    // The number the fake gives to each connection. The fourth request follows
    // DescarregarCertificado(), hence the 2.
    const int conexoes[] = {1, 1, 1, 2};
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reqs[i].conexao, conexoes[i]);
        // The send is answered with 201 and the queries with 200.
        EXPECT_EQ(reqs[i].statusRespondido, i == 0 ? 201 : 200);
        EXPECT_NE(reqs[i].certificadoCliente.find("EMPRESA DE TESTE LTDA:12345678000190"), std::string::npos);
    }
    // The certificate was presented anew on the second connection without a refused attempt in
    // between.
    EXPECT_EQ(fake->falhasTls(), 0);
}

// One kept connection carries exchanges of both families in turn: each goes with its own method,
// headers and body, nothing of the one before (its action, its body) riding along.
TEST(ReinfEnvioFake, ConexaoMantidaAlternaMetodosECabecalhos)
{
    auto fake = novoFake(false, /*manterConexoes=*/true);
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    c.adicionarR1000();
    ASSERT_TRUE(c.comp->Enviar());
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));
    c.comp->Configuracoes().Geral().VersaoDF = TVersaoReinf::v1_04_00;
    ASSERT_TRUE(c.comp->Consultar("1.2.3"));
    c.comp->Configuracoes().Geral().VersaoDF = TVersaoReinf::v2_01_02;
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));
    ASSERT_TRUE(c.comp->Enviar());

    const auto reqs = fake->requisicoes();
    ASSERT_EQ(reqs.size(), 5u);
    // The REST requests carry an action header too, so these values are expected in all five rows
    // and not just in the SOAP one.
    const std::string envio = NS + "RecepcaoLoteReinf/ReceberLoteEventos";
    const std::string fechamento = NS + "ConsultasReinf/ConsultaResultadoFechamento2099";
    const std::string consolidadas = NS + "ConsultasReinf/ConsultaInformacoesConsolidadas";
    const struct {
        const char* metodo;
        const char* contentType;
        // A reference, so the rows must name strings that outlive the table, as the three above
        // do.
        const std::string& soapAction;
        bool corpo;
    } esperadas[] = {
        {"POST", "application/xml", envio, true}, {"GET", "application/xml", fechamento, false},
        {"POST", "text/xml", consolidadas, true}, {"GET", "application/xml", fechamento, false},
        {"POST", "application/xml", envio, true},
    };
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        SCOPED_TRACE(i);
        // The change of family in the middle doesn't open another connection.
        EXPECT_EQ(reqs[i].conexao, 1);
        EXPECT_EQ(reqs[i].metodo, esperadas[i].metodo);
        EXPECT_EQ(reqs[i].contentType, esperadas[i].contentType);
        EXPECT_EQ(reqs[i].soapAction, esperadas[i].soapAction);
        // Compares two booleans: a GET must have an empty body even right after a POST on the same
        // connection.
        EXPECT_EQ(!reqs[i].corpo.empty(), esperadas[i].corpo);
        EXPECT_FALSE(reqs[i].expect);
    }
    EXPECT_NE(reqs[4].corpo.find("<evento Id=\"ID1"), std::string::npos);
}

// The trust store outlives the handle only while its files are unchanged: a bundle rewritten
// with another authority is read again, and the server it no longer vouches for is refused.
TEST(ReinfEnvioFake, ArquivoDeAutoridadesAlteradoELidoDeNovo)
{
    auto fake = novoFake();
    Cliente c(*fake, TVersaoReinf::v2_01_02, dfe::TAmbiente::taHomologacao);
    const fs::path bundle = pastaTemporaria("autoridades") / "cas.pem";
    // Takes a path, not the PEM text: caPem() and certPem name files, whose bytes are copied into
    // the bundle.
    const auto conteudo = [](const std::string& caminho) {
        std::ifstream f(caminho, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    gravarArquivo(bundle, conteudo(Pki::instancia().pki.caPem()));
    // The path stays the same from here on. What changes later is the content of the file, so the
    // setting itself gives no sign of it.
    c.comp->Configuracoes().Certificados().ArquivoCAs = bundle.string();
    c.adicionarR1000();
    ASSERT_TRUE(c.comp->Enviar());
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));

    // Unloading without a change keeps trusting the server.
    c.comp->SSL().DescarregarCertificado();
    ASSERT_TRUE(c.comp->Consultar(fake->ultimoProtocolo()));

    gravarArquivo(bundle, conteudo(Servidores::instancia().estranho.certPem));
    // Unloading makes the next exchange connect afresh, and that is when the rewritten bundle
    // comes into play.
    c.comp->SSL().DescarregarCertificado();
    const std::string erro = erroDe([&] { c.comp->Consultar(fake->ultimoProtocolo()); });
    EXPECT_NE(erro.find("Erro Interno: 60\r\nErro HTTP: 0"), std::string::npos) << erro;
    // The send and two queries; the last query was refused before its request left.
    EXPECT_EQ(fake->requisicoes().size(), 3u);
}
