// R-9000: the exclusion at every published layout against reference files and the authority's
// schemas, its own frame (signed and validated by the writer, errors without the identifier),
// the second signature of the event set, and the INI import through the event set.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfEventoReferencia.h"
#include "reinf/model/ReinfR9000.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR9000::TevtExclusao;

namespace {

// Checks the exclusion event, whose GerarXML writes, signs and validates in one call, unlike
// events that leave signing to the event set. The steps run in that order, and the event keeps the
// result of the last step that worked: signed text when validation fails, generated text when
// signing fails. Other tests pass the event through the event set, which signs again, and through
// the INI import. The helper's perApur argument lets a test switch between a month and a full day.
void preencher(TevtExclusao& e, const std::string& perApur = "2024-05")
{
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
    e.infoExclusao.tpEvento = "R-2010";
    e.infoExclusao.nrRecEvt = "12345-01-2010-2405-67890";
    e.infoExclusao.perApur = perApur;
}

// Counts opening Signature elements. The character after the ten of "<Signature" must be a space
// or '>', so SignatureValue or SignatureMethod inside the same signature do not count. A match at
// the very end is harmless, since index size() of a const string yields a null character.
std::size_t assinaturas(const std::string& xml)
{
    std::size_t n = 0;
    for (auto p = xml.find("<Signature"); p != std::string::npos; p = xml.find("<Signature", p + 1))
        if (xml[p + 10] == ' ' || xml[p + 10] == '>')
            ++n;
    return n;
}

} // namespace

TEST(ReinfR9000, DocumentosIguaisAsReferenciasAssinadosEValidos)
{
    for (TVersaoReinf v : {TVersaoReinf::v1_05_01, TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02}) {
        SCOPED_TRACE(VersaoReinfToStr(v));
        auto comp = novoComponente(v);
        TevtExclusao e(comp.get());
        preencher(e);
        ASSERT_TRUE(e.GerarXML());
        // The generated text is the reference; the event keeps the signed one.
        conferirReferencia(e.Gerador.ArquivoFormatoXML(), fixture("r9000", "R-9000-" + VersaoReinfToStr(v) + ".xml"));
        EXPECT_EQ(assinaturas(e.XML()), 1u);
        EXPECT_EQ(e.XML(), e.XMLAssinado);
        // After "ID1" comes the registration root 12345678 padded with zeros to 14 digits; the
        // last five digits are the sequence number, here 00042.
        EXPECT_EQ(e.Id, "ID1123456780000002024030514070900042");
        EXPECT_TRUE(contem(e.XML(), "<evtExclusao id=\"" + e.Id + "\">"));
        conferirAssinado(e, e.XML(), "evtExclusao", TReinfSchema::schevtExclusao);
    }
}

TEST(ReinfR9000, ConteudoDoEvento)
{
    for (const char* perApur : {"2024-05", "2024-05-17"}) {
        SCOPED_TRACE(perApur);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        TevtExclusao e(comp.get());
        preencher(e, perApur);
        ASSERT_TRUE(e.GerarXML()); // validated as well
        EXPECT_TRUE(contem(e.XML(),
                           "<ideEvento><tpAmb>1</tpAmb><procEmi>1</procEmi><verProc>KAVRO 1.0</verProc></ideEvento>"
                           "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc></ideContri><infoExclusao>"
                           "<tpEvento>R-2010</tpEvento><nrRecEvt>12345-01-2010-2405-67890</nrRecEvt><perApur>"
                               + std::string(perApur) + "</perApur></infoExclusao></evtExclusao>"))
            << e.XML();
    }
}

TEST(ReinfR9000, FalhaDeValidacaoSemPrefixoGuardaOAssinado)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtExclusao e(comp.get());
    preencher(e);
    // The value breaks the schema but not the writer, so the failure comes from validation, after
    // the signature is in place.
    e.infoExclusao.nrRecEvt = "recibo";
    try {
        e.GerarXML();
        FAIL() << "validou";
    } catch (const EReinfException& ex) {
        const std::string msg = ex.what();
        // rfind with position 0 tests for a prefix: the message has to start with this text, with
        // no event identifier ahead of it.
        EXPECT_EQ(msg.rfind("Falha na validação dos dados do evento: evtExclusao-v2_01_02\r\n", 0), 0u) << msg;
        EXPECT_TRUE(contem(msg, "nrRecEvt")) << msg; // the validator's detail, shown by the settings
    }
    EXPECT_EQ(assinaturas(e.XML()), 1u);
    EXPECT_EQ(e.XML(), e.XMLAssinado);
    EXPECT_FALSE(e.ErroValidacao.empty());
}

TEST(ReinfR9000, FalhaDeAssinaturaSemPrefixoGuardaOGerado)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    // A path that does not exist makes signing fail once the XML has already been generated.
    comp->Configuracoes().Certificados().ArquivoPFX = (pastaTemporaria("r9000-sem-pfx") / "nao-existe.pfx").string();
    TevtExclusao e(comp.get());
    preencher(e);
    try {
        e.GerarXML();
        FAIL() << "assinou";
    } catch (const std::exception& ex) {
        // The certificate layer's own message, without the identifier.
        EXPECT_EQ(std::string(ex.what()).rfind("Arquivo do certificado não encontrado: ", 0), 0u) << ex.what();
    }
    EXPECT_EQ(e.XML(), e.Gerador.ArquivoFormatoXML());
    EXPECT_EQ(assinaturas(e.XML()), 0u);
}

TEST(ReinfR9000, ConjuntoAssinaDeNovoEAindaVerifica)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    auto& e = ev.ReinfEventos().R9000().Add().evtExclusao();
    preencher(e);
    // Set before generation because the Id is built from it: 5 becomes the closing 00005.
    e.Sequencial = 5;
    ASSERT_NO_THROW(ev.GerarXMLs());
    EXPECT_EQ(assinaturas(e.XML()), 1u); // replaced, not added
    EXPECT_EQ(e.Id, "ID1123456780000002024030514070900005");
    std::string saida;
    EXPECT_TRUE(xmlsecVerifica(e.XML(), "evtExclusao", saida)) << saida;
    EXPECT_TRUE(xmllintValida(e.XML(), xsdDoEvento(e, "evtExclusao"), saida)) << saida;
    EXPECT_EQ(ev.ReinfEventos().R9000().Items(0).TipoEvento(), TTipoEvento::teR9000);
}

// ---- INI import --------------------------------------------------------------------------------

TEST(ReinfR9000Ini, FixturePeloConjuntoDaOMesmoDocumento)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("r9000-ini").string());
    // Unlike the R-4099 import, this one does take the setting over into OrgaoPublico.
    comp->Configuracoes().Geral().TipoContribuinte = TContribuinte::tcOrgaoPublico;
    TevtExclusao esperado(comp.get());
    preencher(esperado);
    esperado.GerarXML();
    TEventos ev(comp.get());
    carregarIni(ev, fixture("r9000", "R-9000.ini"));
    ASSERT_EQ(ev.ReinfEventos().R9000().Count(), 1);
    auto& e = ev.ReinfEventos().R9000().Items(0).evtExclusao();
    EXPECT_TRUE(e.ideContri.OrgaoPublico);
    // No separate signing of the expected event is needed, as its GerarXML has already signed it.
    // Equal text means the same Id and signature too.
    EXPECT_EQ(e.XML(), esperado.XML());
    EXPECT_EQ(assinaturas(e.XML()), 1u);
}
