// Readers of the authority's answers: batch returns of both layout families, the totalizers
// R-5001, R-9001, R-9005, R-5011, R-9011, R-9015 and the receipt-list answer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/TDateTime.h"
#include "reinf/model/ReinfR9005.h"
#include "reinf/model/ReinfRetConsulta.h"
#include "reinf/model/ReinfRetConsulta_R9011.h"
#include "reinf/model/ReinfRetConsulta_R9015.h"
#include "reinf/model/ReinfRetEventos.h"

namespace fs = std::filesystem;
using reinf::TtpInsc;

namespace {

// Feeds answer documents to the batch reader and the query readers and checks the fields they
// fill. Text goes into a reader's Leitor, LerXml parses it, and the result is read from the same
// object. The batch reader keeps the inner XML of an item in ArquivoReinf, which a test can hand
// on to a more specific reader. Fixture files cover well-formed answers, while short inline texts
// cover failures and odd shapes. A false result does not empty the object: values read before the
// failure stay and later ones keep their initial state.
std::string fixture(const std::string& nome)
{
    // Binary mode keeps line ends as stored, which matters where a reader's XML is compared with
    // the whole text. A file that cannot be opened is reported by name and yields an empty string,
    // since EXPECT does not stop the test.
    std::ifstream in(fs::path(KAVRO_SOURCE_DIR) / "tests/reinf/model/fixtures/returns" / nome, std::ios::binary);
    EXPECT_TRUE(in) << nome;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Turns an unset date into "0", so that a test can tell "not read" from a real moment by comparing
// plain text.
std::string iso(core::TDateTime d) { return d.isNull() ? "0" : core::ToIsoText(d); }

// Runs the tool once and looks at its exit status; the shell also returns non-zero when the
// program is not installed.
bool temXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Validates a document against one of the authority's schemas with xmllint; the output on failure.
std::string validar(const std::string& xml, const std::string& xsdRelativo)
{
    const fs::path xsd = fs::path(KAVRO_SHARED_DIR) / "reference/reinf-xsd" / xsdRelativo;
    // An absent schema comes back as an error text instead of a skip, so the comparison with an
    // empty string fails and prints the path.
    if (!fs::exists(xsd))
        return "schema ausente: " + xsd.string();
    // The process id keeps test processes running side by side from overwriting each other's file.
    // Within one process the name repeats, so calls must follow one another.
    const fs::path arq = fs::temp_directory_path() / ("kavro-readers-" + std::to_string(::getpid()) + ".xml");
    {
        // The stream is a temporary that dies at the end of the statement, which flushes and
        // closes the file before xmllint opens it.
        std::ofstream(arq, std::ios::binary) << xml;
    }
    // xmllint writes its findings to the error stream; 2>&1 joins them to the output read below.
    // The quotes keep paths with spaces in one piece.
    const std::string cmd = "xmllint --noout --schema '" + xsd.string() + "' '" + arq.string() + "' 2>&1";
    std::string saida;
    int rc = -1;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[512];
        // Reads to the end before pclose, so the tool cannot block on a full pipe while this side
        // waits for it to exit.
        while (std::fgets(buf, sizeof buf, p))
            saida += buf;
        rc = ::pclose(p);
    }
    fs::remove(arq);
    return rc == 0 ? std::string() : saida;
}

// The schema of a returned event, by the namespace its Reinf root declares.
std::string schemaDoEvento(const std::string& xml)
{
    // The search text runs from "schemas/" to the closing quote, so a key matches a whole name and
    // version. The slash after the event name keeps evtTotal from matching evtTotalContrib. An
    // unknown namespace gives an empty string, which the caller has to check.
    static const std::map<std::string, std::string> porNamespace = {
        {"evtTotal/v1_05_01", "comunicacao/v1_05_01/retorno5001TotalizadorEvento-v1_05_01.xsd"},
        {"evtTotalContrib/v1_05_01", "comunicacao/v1_05_01/retorno5011TotalizadorContribuinte-v1_05_01.xsd"},
        {"evtTotal/v2_01_02", "2_01_02/R-9001-evtTotal-v2_01_02d.xsd"},
        {"evtRet/v2_01_02", "2_01_02/R-9005-evtRet-v2_01_02d.xsd"},
        {"evtTotalContrib/v2_01_02", "2_01_02/R-9011-evtTotalContrib-v2_01_02d.xsd"},
        {"evtRetCons/v2_01_02", "2_01_02/R-9015-evtRetCons-v2_01_02d.xsd"},
    };
    for (const auto& [ns, xsd] : porNamespace)
        if (xml.find("schemas/" + ns + "\"") != std::string::npos)
            return xsd;
    return {};
}

// The returned event's own document: the REST form wraps it in retornoEvento.
std::string documentoDoEvento(std::string conteudo)
{
    // First opening and last closing tag, so the cut spans the whole document whatever surrounds
    // it.
    const auto ini = conteudo.find("<Reinf");
    const auto fim = conteudo.rfind("</Reinf>");
    if (ini == std::string::npos || fim == std::string::npos)
        return conteudo;
    // The 8 is the length of "</Reinf>", which keeps the closing tag in the result. Text without
    // both tags is returned as it came.
    return conteudo.substr(ini, fim + 8 - ini);
}

// Checks LerXml against the expected outcome but returns the object either way, so failure tests
// can look at what was read before the stop.
ReinfRetEventos::TRetEnvioLote lerLote(const std::string& texto, bool esperado = true)
{
    ReinfRetEventos::TRetEnvioLote r;
    r.Leitor.Arquivo(texto);
    EXPECT_EQ(r.LerXml(), esperado);
    return r;
}

} // namespace

// Every fixture, and every event a batch fixture carries, is valid against the authority's schema.
TEST(ReinfRetornos, FixturesValidasContraOsSchemas)
{
    // The other tests in this group do not run xmllint, so only this one is skipped without it.
    if (!temXmllint())
        GTEST_SKIP() << "xmllint não está instalado";
    const struct {
        const char* arquivo;
        const char* xsd;
        bool lote;
    } fixtures[] = {
        {"lote-ws-v1_05_01.xml", "comunicacao/v1_05_01/retornoLoteEventos-v1_05_01.xsd", true},
        {"r5011-v1_05_01.xml", "comunicacao/v1_05_01/retorno5011TotalizadorContribuinte-v1_05_01.xsd", false},
        {"recibos-v1_05_01.xml", "comunicacao/v1_05_01/retornoRecibosChaveEvento-v1_05_01.xsd", false},
        {"lote-rest-v1_00_00.xml", "comunicacao/v1_00_00/retornoLoteEventosAssincrono-v1_00_00.xsd", true},
        {"lote-rest-rejeitado-v1_00_00.xml", "comunicacao/v1_00_00/retornoLoteEventosAssincrono-v1_00_00.xsd", true},
        {"consulta-fechamento-v1_00_00.xml", "comunicacao/v1_00_00/retornoLoteEventosAssincrono-v1_00_00.xsd", true},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.arquivo);
        const std::string texto = fixture(f.arquivo);
        EXPECT_EQ(validar(texto, f.xsd), "");
        if (!f.lote)
            continue;
        // A batch schema does not settle whether the carried events are valid, so each one is cut
        // out and checked against the schema its own namespace selects.
        const auto lote = lerLote(texto);
        for (int i = 0; i < lote.evento.Count(); ++i) {
            SCOPED_TRACE("evento " + std::to_string(i));
            const std::string doc = documentoDoEvento(lote.evento.Items(i).ArquivoReinf);
            const std::string xsd = schemaDoEvento(doc);
            ASSERT_FALSE(xsd.empty());
            EXPECT_EQ(validar(doc, xsd), "");
        }
    }
}

TEST(ReinfRetornos, LoteWebServiceComTotalizadoresR5001)
{
    // Walks one web-service batch with two items: the first succeeds and carries totals, the
    // second is rejected and carries occurrences.
    const auto r = lerLote(fixture("lote-ws-v1_05_01.xml"));
    EXPECT_EQ(r.Id, "ID0000000000000000000000000000000099");
    EXPECT_EQ(r.IdeTransmissor.IdTransmissor, "12345678000190");
    EXPECT_EQ(r.Status.cdStatus, 201);
    // A bare & is not allowed in XML text, so this expects the decoded character and not its
    // escaped form.
    EXPECT_EQ(r.Status.descRetorno, "Lote processado com advertências & erros");
    ASSERT_EQ(r.Status.Ocorrencias.Count(), 2);
    EXPECT_EQ(r.Status.Ocorrencias.Items(0).Tipo, 1);
    EXPECT_EQ(r.Status.Ocorrencias.Items(0).Codigo, 30);
    EXPECT_EQ(r.Status.Ocorrencias.Items(0).Localizacao, "/Reinf/evtServTom/infoServTom");
    EXPECT_EQ(r.Status.Ocorrencias.Items(0).Descricao, "Primeira ocorrência do lote");
    EXPECT_EQ(r.Status.Ocorrencias.Items(1).Tipo, 2);
    EXPECT_EQ(r.Status.Ocorrencias.Items(1).Codigo, 123);
    EXPECT_EQ(r.Status.Ocorrencias.Items(1).Localizacao, "");
    // The REST-only groups stay at their initial values.
    EXPECT_EQ(r.IdeContribuinte.NrInsc, "");
    EXPECT_EQ(r.dadosRecepcaoLote.protocoloEnvio, "");

    ASSERT_EQ(r.evento.Count(), 2);
    const auto& e1 = r.evento.Items(0);
    EXPECT_EQ(e1.Id, "ID1123456780000002024041008000000001");
    // The item's content begins with the Reinf root, with at most blanks ahead of it: there is no
    // retornoEvento wrapper in this form.
    EXPECT_EQ(e1.ArquivoReinf.find("<Reinf"), e1.ArquivoReinf.find_first_not_of(" \r\n"));
    EXPECT_EQ(e1.evtRet.Id, "");
    const auto& t1 = e1.evtTotal;
    // The totalizer has its own id, different from that of the item around it, and InfoRecEv.idEv
    // points back to the item's id.
    EXPECT_EQ(t1.Id, "ID1123456780000002024041008000500001");
    EXPECT_EQ(t1.IdeEvento.perApur, "2024-03");
    EXPECT_EQ(t1.IdeContrib.TpInsc, TtpInsc::tiCNPJ);
    EXPECT_EQ(t1.IdeContrib.NrInsc, "12345678");
    EXPECT_EQ(t1.IdeStatus.cdRetorno, "0");
    EXPECT_EQ(t1.IdeStatus.descRetorno, "SUCESSO");
    EXPECT_EQ(t1.IdeStatus.regOcorrs.Count(), 0);
    EXPECT_EQ(t1.InfoRecEv.nrProtEntr, "1.202404.1234567890123456789012345678901234567890");
    EXPECT_EQ(iso(t1.InfoRecEv.dhProcess), "2024-04-10 08:00:00");
    // This layout's answer gives no reception moment here, so the date stays null.
    EXPECT_EQ(iso(t1.InfoRecEv.dhRecepcao), "0");
    EXPECT_EQ(t1.InfoRecEv.tpEv, "2010");
    EXPECT_EQ(t1.InfoRecEv.idEv, "ID1123456780000002024041008000000001");
    EXPECT_EQ(t1.InfoRecEv.hash, "aGFzaC1kby1ldmVudG8tMQ==");
    EXPECT_EQ(t1.InfoTotal.nrRecArqBase, "12345-01-2010-2024-1");
    EXPECT_EQ(t1.InfoTotal.RTom.cnpjPrestador, "98765432000198");
    EXPECT_DOUBLE_EQ(t1.InfoTotal.RTom.vlrTotalBaseRet, 1500.0);
    ASSERT_EQ(t1.InfoTotal.RTom.infoCRTom.Count(), 2);
    EXPECT_EQ(t1.InfoTotal.RTom.infoCRTom.Items(0).CRTom, "116201");
    EXPECT_DOUBLE_EQ(t1.InfoTotal.RTom.infoCRTom.Items(0).VlrCRTom, 165.0);
    EXPECT_DOUBLE_EQ(t1.InfoTotal.RTom.infoCRTom.Items(0).VlrCRTomSusp, 10.5);
    // An amount absent for the second code reads as zero and does not inherit the 10.5 of the
    // first.
    EXPECT_DOUBLE_EQ(t1.InfoTotal.RTom.infoCRTom.Items(1).VlrCRTomSusp, 0.0);
    EXPECT_EQ(t1.InfoTotal.RPrest.nrInscTomador, "");
    ASSERT_EQ(t1.InfoTotal.RComl.Count(), 1);
    EXPECT_EQ(t1.InfoTotal.RComl.Items(0).CRComl, "165701");
    EXPECT_DOUBLE_EQ(t1.InfoTotal.RComl.Items(0).vlrCRComl, 12.34);
    ASSERT_EQ(t1.InfoTotal.RCPRB.Count(), 1);
    EXPECT_EQ(t1.InfoTotal.RCPRB.Items(0).CRCPRB, "299101");
    EXPECT_DOUBLE_EQ(t1.InfoTotal.RCPRB.Items(0).vlrCRCPRBSusp, 1.2);
    EXPECT_EQ(t1.InfoTotal.RAquis.Count(), 0);
    EXPECT_EQ(t1.InfoTotal.RRecRepAD.Count(), 0);

    const auto& t2 = r.evento.Items(1).evtTotal;
    EXPECT_EQ(t2.IdeStatus.cdRetorno, "1");
    ASSERT_EQ(t2.IdeStatus.regOcorrs.Count(), 2);
    EXPECT_EQ(t2.IdeStatus.regOcorrs.Items(0).tpOcorr, 1);
    EXPECT_EQ(t2.IdeStatus.regOcorrs.Items(0).codResp, "MS0008");
    EXPECT_EQ(t2.IdeStatus.regOcorrs.Items(0).dscResp, "O prestador informado não consta no cadastro.");
    EXPECT_EQ(t2.IdeStatus.regOcorrs.Items(1).localErroAviso, "/Reinf/evtServPrest");
    EXPECT_EQ(t2.IdeStatus.regOcorrs.Items(1).dscResp, "Valor <informado> diferente do calculado");
    // A rejected event has no protocol, yet the processing date after it is still read, so an
    // empty field does not end the group.
    EXPECT_EQ(t2.InfoRecEv.nrProtEntr, "");
    EXPECT_EQ(iso(t2.InfoRecEv.dhProcess), "2024-04-10 08:00:05");
    EXPECT_EQ(t2.InfoTotal.nrRecArqBase, "");
}

TEST(ReinfRetornos, LoteRestComTotalizadoresR9001eR9005)
{
    // The REST form identifies the batch by contributor and protocol, so the batch Id and
    // transmitter of the web-service form stay empty.
    const auto r = lerLote(fixture("lote-rest-v1_00_00.xml"));
    EXPECT_EQ(r.Id, "");
    EXPECT_EQ(r.IdeTransmissor.IdTransmissor, "");
    EXPECT_EQ(r.IdeContribuinte.TpInsc, TtpInsc::tiCNPJ);
    EXPECT_EQ(r.IdeContribuinte.NrInsc, "12345678");
    EXPECT_EQ(r.Status.cdStatus, 3);
    EXPECT_EQ(r.Status.descRetorno, "Lote processado. Um ou mais eventos com ocorrências.");
    EXPECT_EQ(r.Status.Ocorrencias.Count(), 0);
    EXPECT_EQ(iso(r.dadosRecepcaoLote.dhRecepcao), "2024-05-02 14:30:15");
    EXPECT_EQ(r.dadosRecepcaoLote.versaoAplicativoRecepcao, "1.4.0");
    EXPECT_EQ(r.dadosRecepcaoLote.protocoloEnvio, "2.202405.4471234");
    EXPECT_EQ(r.dadosProcessamentoLote.versaoAplicativoProcessamentoLote, "2.1.2");
    ASSERT_EQ(r.evento.Count(), 2);

    // R-9001: the evento start tag writes "Id", so the item takes the totalizer's own id.
    const auto& e1 = r.evento.Items(0);
    EXPECT_EQ(e1.Id, "ID1123456780000002024050214310000001");
    EXPECT_EQ(e1.evtRet.Id, "");
    const auto& t = e1.evtTotal;
    EXPECT_EQ(t.Id, "ID1123456780000002024050214310000001");
    EXPECT_EQ(t.InfoRecEv.nrRecArqBase, "1234-2020-2404-1");
    EXPECT_EQ(t.InfoRecEv.nrProtEntr, "2.202405.4471234");
    EXPECT_EQ(iso(t.InfoRecEv.dhProcess), "2024-05-02 14:31:00");
    EXPECT_EQ(iso(t.InfoRecEv.dhRecepcao), "2024-05-02 14:30:15");
    EXPECT_EQ(t.InfoRecEv.tpEv, "R-2020");
    // No RTom: its values stay empty while RPrest is read.
    EXPECT_EQ(t.InfoTotal.RTom.cnpjPrestador, "");
    EXPECT_DOUBLE_EQ(t.InfoTotal.RTom.vlrTotalBaseRet, 0.0);
    EXPECT_EQ(t.InfoTotal.RTom.infoCRTom.Count(), 0);
    // The tomador is identified here by a CNO, which the reader has to map to its own enum value
    // and not treat as a CNPJ.
    EXPECT_EQ(t.InfoTotal.RPrest.tpInscTomador, TtpInsc::tiCNO);
    EXPECT_EQ(t.InfoTotal.RPrest.nrInscTomador, "123456789012");
    EXPECT_DOUBLE_EQ(t.InfoTotal.RPrest.vlrTotalBaseRet, 150.0);
    EXPECT_DOUBLE_EQ(t.InfoTotal.RPrest.vlrTotalRetPrinc, 16.5);
    EXPECT_DOUBLE_EQ(t.InfoTotal.RPrest.vlrTotalNRetPrinc, 1.65);
    EXPECT_DOUBLE_EQ(t.InfoTotal.RPrest.vlrTotalNRetAdic, 0.0);
    EXPECT_EQ(t.InfoTotal.RRecEspetDesp.CRRecEspetDesp, "115101");
    EXPECT_DOUBLE_EQ(t.InfoTotal.RRecEspetDesp.vlrReceitaTotal, 10000.0);
    EXPECT_DOUBLE_EQ(t.InfoTotal.RRecEspetDesp.vlrCRRecEspetDesp, 500.0);

    // R-9005, read by its own reader from the item's XML.
    const auto& e2 = r.evento.Items(1);
    // An item fills either evtTotal or evtRet according to the element it holds; the other keeps
    // its initial values.
    EXPECT_EQ(e2.evtTotal.Id, "");
    const auto& ret = e2.evtRet;
    // The item's reader receives the inner XML unchanged, so both texts must be equal.
    EXPECT_EQ(ret.XML, e2.ArquivoReinf);
    EXPECT_EQ(ret.Id, "ID1123456780000002024050214310000002");
    EXPECT_EQ(ret.IdeEvento.perApur, "2024-04");
    EXPECT_EQ(ret.IdeStatus.cdRetorno, "1");
    ASSERT_EQ(ret.IdeStatus.regOcorrs.Count(), 1);
    EXPECT_EQ(ret.IdeStatus.regOcorrs.Items(0).codResp, "MS1234");
    EXPECT_EQ(ret.IdeStatus.regOcorrs.Items(0).dscResp, "Natureza de rendimento incompatível");
    EXPECT_EQ(ret.InfoRecEv.nrRecArqBase, "5678-4020-2404-2");
    EXPECT_EQ(ret.InfoRecEv.nrProtLote, "2.202405.4471234");
    EXPECT_EQ(iso(ret.InfoRecEv.dhProcess), "2024-05-02 14:31:02");
    EXPECT_EQ(ret.InfoRecEv.tpEv, "R-4020");
    const auto& est = ret.InfoTotal.ideEstab;
    EXPECT_EQ(est.nrInsc, "12345678000190");
    EXPECT_EQ(est.nrInscBenef, "98765432000198");
    EXPECT_EQ(est.nmBenef, "Serviços & Consultoria Ltda");
    // Sizes are asserted before items are indexed: ASSERT ends the test at once, where EXPECT
    // would go on to an index that may not exist.
    ASSERT_EQ(est.totApurMen.Count(), 2);
    ASSERT_EQ(est.totApurQui.Count(), 1);
    EXPECT_EQ(est.totApurDec.Count(), 0);
    EXPECT_EQ(est.totApurSem.Count(), 0);
    EXPECT_EQ(est.totApurDia.Count(), 0);
    EXPECT_EQ(est.totApurMen.Items(0).CRMen, "5952");
    EXPECT_EQ(est.totApurMen.Items(0).natRend, "17001");
    EXPECT_DOUBLE_EQ(est.totApurMen.Items(0).vlrBaseCRMen, 1000.0);
    EXPECT_DOUBLE_EQ(est.totApurMen.Items(0).totApurTribMen.vlrCRMenInf, 46.5);
    EXPECT_DOUBLE_EQ(est.totApurMen.Items(0).totApurTribMen.vlrCRMenCalc, 46.5);
    EXPECT_DOUBLE_EQ(est.totApurMen.Items(1).vlrBaseCRMenSusp, 200.0);
    EXPECT_DOUBLE_EQ(est.totApurMen.Items(1).totApurTribMen.vlrCRMenSuspCalc, 3.0);
    // The fortnight is converted to an enum by this reader; the R-9015 reader keeps it as text.
    EXPECT_EQ(est.totApurQui.Items(0).perApurQui, reinf::TtpPerApurQui::paq16a31);
    EXPECT_DOUBLE_EQ(est.totApurQui.Items(0).totApurTribQui.vlrCRQuiInf, 13.95);
}

TEST(ReinfRetornos, LoteRestRejeitadoComOcorrencias)
{
    // A rejected batch brings a status and occurrences but no items, and the read still returns
    // true: the result tells whether the text could be read, not whether the batch was accepted.
    const auto r = lerLote(fixture("lote-rest-rejeitado-v1_00_00.xml"));
    EXPECT_EQ(r.IdeContribuinte.TpInsc, TtpInsc::tiCPF);
    EXPECT_EQ(r.Status.cdStatus, 7);
    ASSERT_EQ(r.Status.Ocorrencias.Count(), 2);
    EXPECT_EQ(r.Status.Ocorrencias.Items(0).Codigo, 17);
    EXPECT_EQ(r.Status.Ocorrencias.Items(0).Descricao, "O certificado digital não corresponde ao transmissor.");
    // Compared field by field with the web-service form, the occurrence lands in the same
    // structure, so callers can handle both alike.
    EXPECT_EQ(r.Status.Ocorrencias.Items(0).Localizacao, "/Reinf/envioLoteEventos/ideTransmissor");
    EXPECT_EQ(r.Status.Ocorrencias.Items(1).Codigo, 258);
    EXPECT_EQ(r.Status.Ocorrencias.Items(1).Tipo, 2);
    EXPECT_EQ(r.Status.Ocorrencias.Items(1).Descricao, "Lote com eventos de <outro> contribuinte");
    EXPECT_EQ(r.evento.Count(), 0);
}

// The batch query's answer after a closing: the items keep Id and XML, and their content goes to
// the R-9011 and R-9015 readers, as the query operation hands them over.
TEST(ReinfRetornos, ConsultaDeFechamentoR9011eR9015)
{
    const auto r = lerLote(fixture("consulta-fechamento-v1_00_00.xml"));
    EXPECT_EQ(r.Status.cdStatus, 2);
    ASSERT_EQ(r.evento.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r.evento.Items(i).evtTotal.Id, "");
        EXPECT_EQ(r.evento.Items(i).evtRet.Id, ""); // evtRetCons does not match evtRet
    }
    EXPECT_EQ(r.evento.Items(0).Id, "ID1123456780000002024051010010000001");
    // Makes sure of each item's kind before it goes to a reader. An R-9011 reader given another
    // kind of document could return true with nothing filled.
    ASSERT_NE(r.evento.Items(0).ArquivoReinf.find("</evtTotalContrib>"), std::string::npos);
    ASSERT_NE(r.evento.Items(1).ArquivoReinf.find("</evtRetCons>"), std::string::npos);

    ReinfRetConsulta_R9011::TRetConsulta_R9011 r9011;
    // The content goes in as the batch reader stored it, with no cutting beforehand.
    r9011.Leitor.Arquivo(r.evento.Items(0).ArquivoReinf);
    EXPECT_TRUE(r9011.LerXml());
    const auto& c = r9011.evtTotalContrib;
    EXPECT_EQ(r9011.XML, r.evento.Items(0).ArquivoReinf);
    EXPECT_EQ(c.Id, "ID1123456780000002024051010010000001");
    EXPECT_EQ(c.IdeStatus.cdRetorno, "0");
    EXPECT_EQ(c.InfoRecEv.nrProtEntr, "2.202405.5550001");
    EXPECT_EQ(c.InfoRecEv.nrRecArqBase, "9999-2099-2404-1");
    EXPECT_EQ(iso(c.InfoRecEv.dhProcess), "2024-05-10 10:01:30");
    EXPECT_EQ(c.InfoRecEv.tpEv, "R-2099");
    EXPECT_EQ(c.InfoTotalContrib.indExistInfo, reinf::TindExistInfo::eiSemMov);
    EXPECT_EQ(c.InfoTotalContrib.identEscritDCTF, "202404000123");
    ASSERT_EQ(c.InfoTotalContrib.RTom.Count(), 1);
    ASSERT_EQ(c.InfoTotalContrib.RTom.Items(0).infoCRTom.Count(), 1);
    EXPECT_DOUBLE_EQ(c.InfoTotalContrib.RTom.Items(0).infoCRTom.Items(0).VlrCRTom, 165.0);
    ASSERT_EQ(c.InfoTotalContrib.RCPRB.Count(), 1);
    EXPECT_DOUBLE_EQ(c.InfoTotalContrib.RCPRB.Items(0).vlrCRCPRB, 80.0);
    // The list of receipts belongs to another kind of answer read by the same class, so it is
    // empty for a totalizer.
    EXPECT_EQ(c.RetornoEventos.Count(), 0);

    ReinfRetConsulta_R9015::TRetConsulta_R9015 r9015;
    r9015.Leitor.Arquivo(r.evento.Items(1).ArquivoReinf);
    EXPECT_TRUE(r9015.LerXml());
    const auto& f = r9015.evtRetCons;
    EXPECT_EQ(f.Id, "ID1123456780000002024051010010000002");
    ASSERT_EQ(f.IdeStatus.regOcorrs.Count(), 1);
    EXPECT_EQ(f.IdeStatus.regOcorrs.Items(0).tpOcorr, 3);
    EXPECT_EQ(f.IdeStatus.regOcorrs.Items(0).localErroAviso, "");
    EXPECT_EQ(f.InfoRecEv.nrProtLote, "2.202405.5550001");
    EXPECT_EQ(iso(f.InfoRecEv.dhProcess), "2024-05-10 10:01:45");
    EXPECT_EQ(f.InfoRecEv.tpEv, "R-4099");
    // The enum value shows that this answer belongs to a reopening, even though the event code is
    // the same R-4099 as for a closing.
    EXPECT_EQ(f.InfoRecEv.fechRet, reinf::TtpFechRet::tfrReabertura);
    const auto& cnr = f.infoCR_CNR;
    EXPECT_EQ(cnr.indExistInfo, reinf::TindExistInfo::eiComMovComInfo);
    EXPECT_EQ(cnr.identEscritDCTF, "202404000124");
    ASSERT_EQ(cnr.totApurMen.Count(), 1);
    const auto& men = cnr.totApurMen.Items(0);
    EXPECT_EQ(men.CRMen, "5952");
    EXPECT_DOUBLE_EQ(men.vlrCRMenInf, 46.5);
    EXPECT_DOUBLE_EQ(men.vlrCRMenCalc, 46.5);
    EXPECT_DOUBLE_EQ(men.vlrCRMenDCTF, 46.5);
    // The three suspended amounts differ (1, 2, 3), so a reader that swaps informed, calculated
    // and DCTF values is caught; the three equal 46.5 above could not show that.
    EXPECT_DOUBLE_EQ(men.vlrCRMenSuspInf, 1.0);
    EXPECT_DOUBLE_EQ(men.vlrCRMenSuspCalc, 2.0);
    EXPECT_DOUBLE_EQ(men.vlrCRMenSuspDCTF, 3.0);
    EXPECT_EQ(men.natRend, "17001");
    ASSERT_EQ(cnr.totApurQui.Count(), 1);
    // Kept as the text of the document, unlike the enum used for the same period in R-9005.
    EXPECT_EQ(cnr.totApurQui.Items(0).perApurQui, "2");
    // The schema's own spelling of this element is read as well.
    EXPECT_DOUBLE_EQ(cnr.totApurQui.Items(0).vlrCRQuiSuspCalc, 4.25);
    ASSERT_EQ(cnr.totApurDia.Count(), 1);
    EXPECT_EQ(cnr.totApurDia.Items(0).perApurDia, "15");
    EXPECT_EQ(cnr.totApurDec.Count(), 0);
    EXPECT_EQ(cnr.totApurSem.Count(), 0);
    const auto& tcr = f.infoTotalCR;
    ASSERT_EQ(tcr.totApurMen.Count(), 1);
    EXPECT_DOUBLE_EQ(tcr.totApurMen.Items(0).vlrCRMenDCTF, 46.5);
    EXPECT_DOUBLE_EQ(tcr.totApurMen.Items(0).vlrCRMenSuspDCTF, 3.0);
    // The totals per code carry the DCTF amounts but no informed amount or nature here, so these
    // fields stay zero and empty instead of repeating the values of infoCR_CNR.
    EXPECT_DOUBLE_EQ(tcr.totApurMen.Items(0).vlrCRMenInf, 0.0);
    EXPECT_EQ(tcr.totApurMen.Items(0).natRend, "");
    ASSERT_EQ(tcr.totApurDia.Count(), 1);
    EXPECT_EQ(tcr.totApurDia.Items(0).perApurDia, "15");
    EXPECT_EQ(tcr.totApurQui.Count(), 0);
}

TEST(ReinfRetornos, ConsolidadoR5011eOMesmoTextoNoLeitorR9011)
{
    // One text goes through two readers, because the older consolidated event and R-9011 share the
    // evtTotalContrib element.
    const std::string texto = fixture("r5011-v1_05_01.xml");
    ReinfRetConsulta::TRetConsulta r; // the second name of the R-5011 reader
    r.Leitor.Arquivo(texto);
    EXPECT_TRUE(r.LerXml());
    const auto& c = r.evtTotalContrib;
    // The reader keeps the complete input, not just the part it understood.
    EXPECT_EQ(r.XML, texto);
    EXPECT_EQ(c.Id, "ID1123456780000002024041009000000007");
    EXPECT_EQ(c.IdeEvento.perApur, "2024-03");
    EXPECT_EQ(c.IdeContri.NrInsc, "12345678");
    EXPECT_EQ(c.IdeStatus.cdRetorno, "0");
    ASSERT_EQ(c.IdeStatus.regOcorrs.Count(), 1);
    EXPECT_EQ(c.IdeStatus.regOcorrs.Items(0).codResp, "MS0200");
    EXPECT_EQ(c.InfoRecEv.nrProtEntr, "1.202404.9876543210987654321098765432109876543210");
    EXPECT_EQ(iso(c.InfoRecEv.dhProcess), "2024-04-10 09:15:30");
    EXPECT_EQ(c.InfoRecEv.tpEv, "2099");
    const auto& t = c.InfoTotalContrib;
    EXPECT_EQ(t.nrRecArqBase, "54321-02-2099-2024-9");
    EXPECT_EQ(t.indExistInfo, reinf::TindExistInfo::eiComMovComInfo);
    ASSERT_EQ(t.RTom.Count(), 2);
    EXPECT_EQ(t.RTom.Items(0).cno, "123456789012"); // written CNO: leaves ignore case
    EXPECT_DOUBLE_EQ(t.RTom.Items(0).vlrTotalBaseRet, 1500.0);
    ASSERT_EQ(t.RTom.Items(0).infoCRTom.Count(), 2);
    // Index 1 of the inner list belongs to the first RTom. The second RTom has a single code of
    // its own, which shows that inner lists do not run together.
    EXPECT_DOUBLE_EQ(t.RTom.Items(0).infoCRTom.Items(1).VlrCRTomSusp, 5.0);
    EXPECT_EQ(t.RTom.Items(1).cnpjPrestador, "11222333000181");
    // The CNO of the first entry must not leak into the second, which has none.
    EXPECT_EQ(t.RTom.Items(1).cno, "");
    ASSERT_EQ(t.RTom.Items(1).infoCRTom.Count(), 1);
    ASSERT_EQ(t.RPrest.Count(), 1);
    EXPECT_EQ(t.RPrest.Items(0).tpInscTomador, TtpInsc::tiCNO);
    EXPECT_DOUBLE_EQ(t.RPrest.Items(0).vlrTotalRetPrinc, 88.0);
    EXPECT_DOUBLE_EQ(t.RPrest.Items(0).vlrTotalNRetAdic, 4.0);
    ASSERT_EQ(t.RRecRepAD.Count(), 1);
    EXPECT_DOUBLE_EQ(t.RRecRepAD.Items(0).vlrCRRecRepAD, 50.0);
    ASSERT_EQ(t.RAquis.Count(), 1);
    EXPECT_DOUBLE_EQ(t.RAquis.Items(0).vlrCRAquisSusp, 0.77);

    ReinfRetConsulta_R9011::TRetConsulta_R9011 r9011;
    r9011.Leitor.Arquivo(texto);
    EXPECT_TRUE(r9011.LerXml());
    EXPECT_EQ(r9011.evtTotalContrib.InfoTotalContrib.identEscritDCTF, "1234567890");
    // The nested lists come out with the same sizes as in the R-5011 reader: two RTom entries, the
    // second with one code.
    ASSERT_EQ(r9011.evtTotalContrib.InfoTotalContrib.RTom.Count(), 2);
    EXPECT_EQ(r9011.evtTotalContrib.InfoTotalContrib.RTom.Items(1).infoCRTom.Count(), 1);
}

TEST(ReinfRetornos, ListaDeRecibosNosTresLeitores)
{
    // The receipt list holds no totalizer element, so all three readers must fall back to the
    // Reinf root, taking the status and the list from there and leaving the Id empty.
    const std::string texto = fixture("recibos-v1_05_01.xml");
    ReinfRetConsulta::TRetConsulta_R5011 r5011;
    r5011.Leitor.Arquivo(texto);
    EXPECT_TRUE(r5011.LerXml());
    const auto& c = r5011.evtTotalContrib;
    EXPECT_EQ(c.Id, "");
    EXPECT_EQ(c.IdeStatus.cdRetorno, "1");
    EXPECT_EQ(c.IdeStatus.descRetorno, "Um ou mais eventos encontrados");
    ASSERT_EQ(c.IdeStatus.regOcorrs.Count(), 1);
    EXPECT_EQ(c.IdeStatus.regOcorrs.Items(0).dscResp, "Consulta limitada aos eventos ativos");
    ASSERT_EQ(c.RetornoEventos.Count(), 2);
    EXPECT_EQ(c.RetornoEventos.Items(0).id, "ID1123456780000002024010100000000001");
    // This timestamp stays text with no conversion, so its compact form without separators cannot
    // make the read fail.
    EXPECT_EQ(c.RetornoEventos.Items(0).dtHoraRecebimento, "20240101120000");
    EXPECT_EQ(c.RetornoEventos.Items(0).nrRecibo, "11111-01-1000-2401-1");
    EXPECT_EQ(c.RetornoEventos.Items(0).iniValid, "2024-01");
    EXPECT_EQ(c.RetornoEventos.Items(0).fimValid, "");
    EXPECT_EQ(c.RetornoEventos.Items(1).id, "ID1123456780000002024020100000000002");
    EXPECT_EQ(c.RetornoEventos.Items(1).nrProtocolo, "1.202402.000000002");
    EXPECT_EQ(c.RetornoEventos.Items(1).situacaoEvento, "2");
    EXPECT_EQ(c.RetornoEventos.Items(1).aplicacaoRecepcao, "2");
    EXPECT_EQ(c.RetornoEventos.Items(1).fimValid, "2024-12");

    ReinfRetConsulta_R9011::TRetConsulta_R9011 r9011;
    r9011.Leitor.Arquivo(texto);
    EXPECT_TRUE(r9011.LerXml());
    ASSERT_EQ(r9011.evtTotalContrib.RetornoEventos.Count(), 2);
    // The process fields are filled for the second receipt alone; empty text in the first shows
    // that items do not share values.
    EXPECT_EQ(r9011.evtTotalContrib.RetornoEventos.Items(0).tpProc, "");
    EXPECT_EQ(r9011.evtTotalContrib.RetornoEventos.Items(1).tpProc, "2");
    // Held as text, since a number would lose the leading zeros.
    EXPECT_EQ(r9011.evtTotalContrib.RetornoEventos.Items(1).nrProc, "00012345620244010000");

    ReinfRetConsulta_R9015::TRetConsulta_R9015 r9015;
    r9015.Leitor.Arquivo(texto);
    EXPECT_TRUE(r9015.LerXml());
    EXPECT_EQ(r9015.evtRetCons.Id, "");
    EXPECT_EQ(r9015.evtRetCons.IdeStatus.cdRetorno, "1");
    ASSERT_EQ(r9015.evtRetCons.RetornoEventos.Count(), 2);
    EXPECT_EQ(r9015.evtRetCons.RetornoEventos.Items(1).nrRecibo, "22222-01-1070-2402-2");
}

// ---- Failures and edge cases of the batch reader ------------------------------------------------

namespace {

// Builds one REST item. The order inside infoRecEv matters to the callers: the receipt comes
// before dhProcess and tpEv after it, so an unreadable date leaves the first read and the second
// empty. The receipt is derived from the id ("ID1" gives "rec-ID1"), which shows which item a
// value came from.
std::string eventoR9005(const std::string& id, const std::string& dhProcess, const std::string& cdRetorno)
{
    return "<evento Id=\"" + id + "\"><retornoEvento><Reinf><evtRet id=\"" + id
        + "\">"
          "<ideRecRetorno><ideStatus><cdRetorno>"
        + cdRetorno
        + "</cdRetorno><descRetorno>d</descRetorno>"
          "<regOcorrs><tpOcorr>1</tpOcorr><codResp>MS1</codResp><dscResp>m</dscResp></regOcorrs>"
          "</ideStatus></ideRecRetorno><infoRecEv><nrRecArqBase>rec-"
        + id
        + "</nrRecArqBase>"
          "<nrProtLote>p</nrProtLote><dhProcess>"
        + dhProcess
        + "</dhProcess><tpEv>R-4020</tpEv></infoRecEv>"
          "<infoTotal><ideEstab><tpInsc>1</tpInsc></ideEstab></infoTotal>"
          "</evtRet></Reinf></retornoEvento></evento>";
}

// Builds a REST batch around the given items. Contributor, status code, occurrences, protocol and
// items follow in that order, so a test that breaks one part can tell how far the reader got by
// looking at the later ones.
std::string loteRest(const std::string& eventos, const std::string& cdResposta = "2")
{
    return "<Reinf><retornoLoteEventosAssincrono><ideContribuinte><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc>"
           "</ideContribuinte><status><cdResposta>"
        + cdResposta
        + "</cdResposta><descResposta>x</descResposta>"
          "<ocorrencias><ocorrencia><codigo>1</codigo><descricao>o</descricao><tipo>1</tipo></ocorrencia></ocorrencias>"
          "</status><dadosRecepcaoLote><protocoloEnvio>2.1.1</protocoloEnvio></dadosRecepcaoLote>"
          "<retornoEventos>"
        + eventos + "</retornoEventos></retornoLoteEventosAssincrono></Reinf>";
}

} // namespace

TEST(ReinfRetornos, ValorIlegivelNumEventoNaoImpedeOProximo)
{
    // The batch read is expected to return true although the first item has an unreadable month: a
    // failure in the R-9005 reader stays inside that item and the second is read in full.
    const auto r = lerLote(
        loteRest(eventoR9005("ID1", "2024-XX-10T08:00:00", "1") + eventoR9005("ID2", "2024-04-10T08:00:00", "0")));
    ASSERT_EQ(r.evento.Count(), 2);
    const auto& falho = r.evento.Items(0).evtRet;
    EXPECT_EQ(falho.Id, "ID1");
    EXPECT_EQ(falho.IdeStatus.cdRetorno, "1"); // read before the failure
    EXPECT_EQ(falho.IdeStatus.regOcorrs.Count(), 1);
    EXPECT_EQ(falho.InfoRecEv.nrRecArqBase, "rec-ID1");
    EXPECT_EQ(falho.InfoRecEv.tpEv, ""); // after the failure: initial values
    EXPECT_EQ(iso(falho.InfoRecEv.dhProcess), "0");
    ReinfR9005::TevtRet direto;
    direto.Leitor.Arquivo(r.evento.Items(0).ArquivoReinf);
    // The batch result hides the item's failure. Reading the same XML directly with the item's own
    // reader returns false, so that is the way to detect it.
    EXPECT_FALSE(direto.LerXML());

    const auto& bom = r.evento.Items(1).evtRet;
    EXPECT_EQ(bom.Id, "ID2");
    EXPECT_EQ(bom.IdeStatus.cdRetorno, "0");
    EXPECT_EQ(bom.InfoRecEv.tpEv, "R-4020");
    EXPECT_EQ(iso(bom.InfoRecEv.dhProcess), "2024-04-10 08:00:00");
}

TEST(ReinfRetornos, ValorIlegivelNumEvtTotalEncerraOLote)
{
    // Here the bad date sits in an evtTotal, which the batch reader reads itself, so the failure
    // is not confined to the item as it is for R-9005 and the whole read returns false.
    const std::string total = "<evento id=\"E1\"><Reinf><evtTotal id=\"T1\"><infoRecEv><tpEv>R-2010</tpEv>"
                              "<dhProcess>10/13/2024 08:00</dhProcess></infoRecEv></evtTotal></Reinf></evento>";
    const auto r = lerLote(loteRest(total + eventoR9005("ID2", "2024-04-10T08:00:00", "0")), false);
    EXPECT_EQ(r.Status.cdStatus, 2);
    // Status and protocol come before the items in the text, so they survive the failure.
    EXPECT_EQ(r.dadosRecepcaoLote.protocoloEnvio, "2.1.1");
    ASSERT_EQ(r.evento.Count(), 1); // the read stopped inside the first evtTotal
    // The item was added before its content was read, so it remains in the list partly filled,
    // with its totalizer's id. The second item, valid in itself, is not reached.
    EXPECT_EQ(r.evento.Items(0).Id, "E1");
    EXPECT_EQ(r.evento.Items(0).evtTotal.Id, "T1");
}

TEST(ReinfRetornos, CodigoDeStatusRestVazioEncerraALeitura)
{
    // An empty code cannot become an integer, so the read stops at the status. The contributor
    // before it is kept; the occurrence, protocol and item after it are present in the text but do
    // not reach the object.
    const auto r = lerLote(loteRest(eventoR9005("ID1", "2024-04-10T08:00:00", "0"), ""), false);
    EXPECT_EQ(r.IdeContribuinte.NrInsc, "12345678");
    EXPECT_EQ(r.Status.cdStatus, 0);
    EXPECT_EQ(r.Status.Ocorrencias.Count(), 0);
    EXPECT_EQ(r.dadosRecepcaoLote.protocoloEnvio, "");
    EXPECT_EQ(r.evento.Count(), 0);
}

// Tries unusual batch shapes. The receipt form is recognised by its name occurring in the text:
// once it sits in a namespace, once as plain text inside Reinf. The second case proves the match
// by failing, because an unrecognised document would return true, as the HTML page does.
TEST(ReinfRetornos, FormasDoLote)
{
    // retornoRecibosChaveEvento without retornoLoteEventosAssincrono: the first Reinf element.
    const auto bare = lerLote("<Reinf xmlns=\"http://x/retornoRecibosChaveEvento/v1\"><ideStatus><cdRetorno>1"
                              "</cdRetorno><descRetorno>achados</descRetorno></ideStatus><retornoEventos>"
                              "<evento id=\"A\">x</evento><evento id=\"B\">y</evento></retornoEventos></Reinf>");
    // In this form the code comes from cdRetorno but still lands in the batch's cdStatus.
    EXPECT_EQ(bare.Status.cdStatus, 1);
    EXPECT_EQ(bare.Status.descRetorno, "achados");
    ASSERT_EQ(bare.evento.Count(), 2);
    EXPECT_EQ(bare.evento.Items(1).Id, "B");
    EXPECT_EQ(bare.evento.Items(1).ArquivoReinf, "y");

    // The same with a status code that is not an integer.
    lerLote("<Reinf><ideStatus><cdRetorno>um</cdRetorno></ideStatus>retornoRecibosChaveEvento</Reinf>", false);

    // No known main element: true with nothing read.
    const auto nada = lerLote("<html><body>502 Bad Gateway</body></html>");
    // A true result alone does not mean that a batch was received: callers need to look at the
    // status code or the items too.
    EXPECT_EQ(nada.Status.cdStatus, 0);
    EXPECT_EQ(nada.evento.Count(), 0);

    // A short empty evento ends the list there.
    const auto curto = lerLote("<retornoLoteEventos id=\"L\"><retornoEventos><evento id=\"1\">a</evento>"
                               "<evento id=\"2\"/><evento id=\"3\">c</evento></retornoEventos></retornoLoteEventos>");
    EXPECT_EQ(curto.Id, "L");
    // Item 1 is kept, the self-closed item 2 ends the list, and item 3 is not read although it has
    // content.
    ASSERT_EQ(curto.evento.Count(), 1);
    EXPECT_EQ(curto.evento.Items(0).ArquivoReinf, "a");

    // An evento holding neither totalizer keeps only Id and ArquivoReinf.
    const auto outro = lerLote("<retornoLoteEventos><retornoEventos><evento id=\"ID1\"><Reinf><evtTotal2/>"
                               "</Reinf></evento></retornoEventos></retornoLoteEventos>");
    ASSERT_EQ(outro.evento.Count(), 1);
    EXPECT_EQ(outro.evento.Items(0).Id, "ID1");
    // The tag name has to match in full: evtTotal2 begins like evtTotal but is not read as one.
    EXPECT_EQ(outro.evento.Items(0).ArquivoReinf, "<Reinf><evtTotal2/></Reinf>");
    EXPECT_EQ(outro.evento.Items(0).evtTotal.Id, "");
}

TEST(ReinfRetornos, ConsolidadoComListasDeTamanhosDiferentes)
{
    // The first RTom has three codes and the second none. A reader that reused the outer index, or
    // kept the previous inner list, would give wrong counts here.
    ReinfRetConsulta::TRetConsulta_R5011 r;
    r.Leitor.Arquivo("<evtTotalContrib id=\"C\"><infoTotalContrib><indExistInfo>2</indExistInfo><RTom>"
                     "<cnpjPrestador>1</cnpjPrestador><infoCRTom><CRTom>a</CRTom></infoCRTom><infoCRTom><CRTom>b"
                     "</CRTom></infoCRTom><infoCRTom><CRTom>c</CRTom></infoCRTom></RTom><RTom><cnpjPrestador>2"
                     "</cnpjPrestador></RTom></infoTotalContrib></evtTotalContrib>");
    EXPECT_TRUE(r.LerXml());
    const auto& t = r.evtTotalContrib.InfoTotalContrib;
    // Code 2 in the text maps to this enum value.
    EXPECT_EQ(t.indExistInfo, reinf::TindExistInfo::eiComMovSemInfo);
    ASSERT_EQ(t.RTom.Count(), 2);
    ASSERT_EQ(t.RTom.Items(0).infoCRTom.Count(), 3);
    EXPECT_EQ(t.RTom.Items(0).infoCRTom.Items(2).CRTom, "c");
    EXPECT_EQ(t.RTom.Items(1).infoCRTom.Count(), 0);
}

TEST(ReinfRetornos, FalhasDosLeitoresDeConsulta)
{
    // An unreadable date in infoRecEv: false; the status stays, the totals are not read.
    ReinfRetConsulta_R9015::TRetConsulta_R9015 f;
    // The date has no time part, unlike the readable ones above, and that is enough to make it
    // fail.
    f.Leitor.Arquivo("<evtRetCons id=\"F\"><ideRecRetorno><ideStatus><cdRetorno>0</cdRetorno></ideStatus>"
                     "</ideRecRetorno><infoRecEv><dhProcess>2024-05-10</dhProcess><fechRet>1</fechRet></infoRecEv>"
                     "<infoCR_CNR><totApurMen><CRMen>1</CRMen></totApurMen></infoCR_CNR></evtRetCons>");
    EXPECT_FALSE(f.LerXml());
    EXPECT_EQ(f.evtRetCons.Id, "F");
    EXPECT_EQ(f.evtRetCons.IdeStatus.cdRetorno, "0");
    // The text says 1, which would be a reopening. The field still has its initial value because
    // fechRet comes after the unreadable date.
    EXPECT_EQ(f.evtRetCons.InfoRecEv.fechRet, reinf::TtpFechRet::tfrFechamento);
    EXPECT_EQ(f.evtRetCons.infoCR_CNR.totApurMen.Count(), 0);

    ReinfRetConsulta_R9011::TRetConsulta_R9011 c;
    c.Leitor.Arquivo(
        "<evtTotalContrib id=\"C\"><infoRecEv><dhRecepcao>x</dhRecepcao></infoRecEv>"
        "<infoTotalContrib><RTom><cnpjPrestador>1</cnpjPrestador></RTom></infoTotalContrib></evtTotalContrib>");
    EXPECT_FALSE(c.LerXml());
    EXPECT_EQ(c.evtTotalContrib.Id, "C");
    // The RTom in the text is readable, but the read ended in infoRecEv before reaching it.
    EXPECT_EQ(c.evtTotalContrib.InfoTotalContrib.RTom.Count(), 0);

    // Neither the totalizer nor a Reinf element: nothing read, true.
    ReinfRetConsulta_R9015::TRetConsulta_R9015 vazio;
    // Empty input is not an error for this reader, so callers must check for an empty Id or XML to
    // know that nothing arrived.
    vazio.Leitor.Arquivo("");
    EXPECT_TRUE(vazio.LerXml());
    EXPECT_EQ(vazio.evtRetCons.Id, "");
    EXPECT_EQ(vazio.XML, "");
}
