// The event set: order of the steps, counting, saving and loading from texts, files and INI.
#include <gtest/gtest.h>

#include <sstream>

#include "reinf/ReinfEventosTeste.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"

using namespace reinfteste;
using namespace reinf;

namespace {

// The returned reference points at the event held by the collection, not a copy, so changes made
// through it reach the set. VereditoDaAssinaturaSoValeParaOMesmoTexto goes on using its first
// reference after a second event is added, so adding must not move the items already there.
ReinfR1000::TevtInfoContri& novoR1000(TEventos& ev, int sequencial, TTipoOperacao modo = TTipoOperacao::toInclusao)
{
    auto& e = ev.ReinfEventos().R1000().New().evtInfoContri();
    preencherR1000(e, modo);
    // An explicit number makes the Id predictable: 1 ends it in 00001, 2 in 00002.
    e.Sequencial = sequencial;
    return e;
}

} // namespace

TEST(TEventos, OrdemFixaDasColecoes)
{
    const auto& ordem = TReinfEventos::OrdemDosEventos();
    std::string textos;
    for (TTipoEvento t : ordem)
        textos += TipoEventoToStr(t) + " ";
    EXPECT_EQ(textos,
              "R-1000 R-1050 R-1070 R-2010 R-2020 R-2030 R-2040 R-2050 R-2055 R-2060 R-2070 R-2098 R-2099 "
              "R-3010 R-4010 R-4020 R-4040 R-4080 R-4099 R-9000 ");
    // R-2070 has its place in the order list above, yet ValidaTipo refuses it. A type's position
    // in the batch and its acceptance by ValidaTipo are separate answers.
    EXPECT_FALSE(TReinfEventos::ValidaTipo(TTipoEvento::teR2070));
    EXPECT_TRUE(TReinfEventos::ValidaTipo(TTipoEvento::teR1000));
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    // The collections of the build follow that order.
    int ultimo = -1;
    for (IColecaoEventos* c : ev.ReinfEventos().Colecoes()) {
        const int pos = static_cast<int>(std::find(ordem.begin(), ordem.end(), c->TipoEvento()) - ordem.begin());
        // Starting from -1 lets position 0 pass. The comparison is strict, so a collection listed
        // twice fails just like one out of order, while types without a collection may leave gaps.
        EXPECT_GT(pos, ultimo);
        ultimo = pos;
    }
    // Compares addresses: the lookup by type must lead to the same collection as the named
    // accessor.
    EXPECT_EQ(ev.ReinfEventos().Colecao(TTipoEvento::teR1000), &ev.ReinfEventos().R1000());
}

TEST(TEventos, ContagemELimpeza)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    EXPECT_EQ(ev.Count(), 0);
    novoR1000(ev, 1);
    EXPECT_EQ(ev.Count(), 1);
    EXPECT_EQ(ev.ReinfEventos().R1000().Items(0).TipoEvento(), TTipoEvento::teR1000);
    ev.Clear();
    EXPECT_EQ(ev.Count(), 0);
    // After Clear even index 0 is out of range, and the access raises an error instead of handing
    // back an empty item.
    EXPECT_THROW(ev.ReinfEventos().R1000().Items(0), core::Error);
}

// Follows two events through the whole route, from generation and signature to the files on disk.
// They differ in sequence number and operation, so a mix-up between them shows in the Id, the name
// or the content.
TEST(TEventos, GerarAssinarValidarESalvarNaOrdem)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    const fs::path pasta = pastaTemporaria("salvar");
    comp->Configuracoes().Arquivos().SetPathSalvar(pasta.string());
    comp->Configuracoes().Geral().TipoContribuinte = TContribuinte::tcPessoaJuridica;
    TEventos ev(comp.get());
    novoR1000(ev, 1);
    novoR1000(ev, 2, TTipoOperacao::toExclusao);
    // Set to something other than the configured kind on purpose: the check after GerarXMLs then
    // proves that the configuration overwrites the set's own value.
    ev.TipoContribuinte = TContribuinte::tcOrgaoPublico;
    ev.GerarXMLs();
    EXPECT_EQ(ev.TipoContribuinte, TContribuinte::tcPessoaJuridica);
    auto& col = ev.ReinfEventos().R1000();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& e = col.Items(i).evtInfoContri();
        // The Id is "ID", the registration type 1, the CNPJ root 12345678 filled with zeros to 14
        // digits, the fixed time 20240305140709 and five digits of sequence: 2 + 1 + 14 + 14 + 5 =
        // 36 characters.
        EXPECT_EQ(e.Id, "ID11234567800000020240305140709" + std::string(i == 0 ? "00001" : "00002"));
        // Once an event is signed, XML() gives the signed text, which is also what gets saved
        // below.
        EXPECT_EQ(e.XML(), e.XMLAssinado);
        std::string saida;
        EXPECT_TRUE(xmlsecVerifica(e.XML(), "evtInfoContri", saida)) << saida;
    }
    ev.SaveToFiles();
    ASSERT_EQ(ev.Gerados().Count(), 2);
    // A file name is the Id without its "ID" prefix, then the event type and a last number, here 0
    // for the first item and 1 for the second.
    const std::string nomes[] = {"1123456780000002024030514070900001-R-1000-0",
                                 "1123456780000002024030514070900002-R-1000-1"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& g = ev.Gerados().Items(i);
        EXPECT_EQ(g.PathNome, (pasta / nomes[i]).string());
        EXPECT_EQ(g.TipoEvento, TTipoEvento::teR1000);
        // 34 characters are what remains of the 36-character Id once "ID" is dropped.
        EXPECT_EQ(g.IdEvento, nomes[i].substr(0, 34));
        // PathNome carries no extension, so it is added here to reach the file.
        EXPECT_EQ(lerArquivo(g.PathNome + ".xml"), col.Items(i).evtInfoContri().XML());
    }
    ev.SaveToFiles();
    EXPECT_EQ(ev.Gerados().Count(), 2); // only the last save
}

// Three events with the bad one in the middle show both halves of the rule: generation and
// signature cover the whole set, while validation stops at the first failure and lets its
// exception out.
TEST(TEventos, PrimeiraFalhaParaEPropaga)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    novoR1000(ev, 1);
    auto& ruim = novoR1000(ev, 2);
    ruim.infoContribuinte.infoCadastro().Contato.CpfCtt = "123"; // rejected by the schema
    novoR1000(ev, 3);
    try {
        ev.GerarXMLs();
        FAIL();
    } catch (const EReinfException& e) {
        // Finding the text at position 0 means that the message starts with it. What follows is
        // the schema's own detail, which this test leaves open.
        EXPECT_EQ(std::string(e.what())
                      .rfind("Falha na validação dos dados do evento: evtInfoContribuinte-v2_01_02\r\n", 0),
                  0u);
    }
    auto& col = ev.ReinfEventos().R1000();
    EXPECT_TRUE(contem(col.Items(2).evtInfoContri().XML(), "<Signature")); // all signed before validation
    EXPECT_FALSE(col.Items(1).evtInfoContri().ErroValidacao.empty());
    // Empty because validation never got to the third event, not because it passed.
    EXPECT_TRUE(col.Items(2).evtInfoContri().ErroValidacao.empty());
}

// The verdict given while signing holds only for the very text it was given on.
TEST(TEventos, VereditoDaAssinaturaSoValeParaOMesmoTexto)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TEventos ev(comp.get());
    auto& bom = novoR1000(ev, 1);
    auto& ruim = novoR1000(ev, 2);
    ruim.infoContribuinte.infoCadastro().Contato.CpfCtt = "123"; // rejected by the schema
    ev.Gerar();
    // Signing with validation raises nothing although the second event is bad. The verdict is only
    // kept, and a failure comes out when Validar is called.
    ev.ReinfEventos().Assinar(true);
    // Copies are needed, since the XMLAssinado fields they come from are swapped and cleared
    // below.
    const std::string assinadoBom = bom.XMLAssinado;
    const std::string assinadoRuim = ruim.XMLAssinado;

    // The bad event's text swapped for a good one: that text is validated, and passes.
    ruim.XMLAssinado = assinadoBom;
    // Would fail if the verdict were tied to the event instead of the text, as this event was
    // judged bad while signing.
    EXPECT_NO_THROW(ruim.Validar(TReinfSchema::schevtInfoContribuinte));
    // The good event's text swapped for the bad one: that text is validated, and fails.
    bom.XMLAssinado = assinadoRuim;
    EXPECT_THROW(bom.Validar(TReinfSchema::schevtInfoContribuinte), EReinfException);
    EXPECT_FALSE(bom.ErroValidacao.empty());
    // Signing without validation leaves no verdict behind.
    bom.XMLAssinado.clear();
    bom.Assinar(assinadoRuim, "evtInfoContri");
    // The good verdict from the first signing must not answer for this text. It carries the CPF
    // "123", so it has to be validated now and refused.
    EXPECT_THROW(bom.Validar(TReinfSchema::schevtInfoContribuinte), EReinfException);
}

TEST(TEventos, CarregarDocumentosDeUmTexto)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("carregar").string());
    std::string doc1, doc2;
    {
        ReinfR1000::TevtInfoContri e(comp.get());
        preencherR1000(e, TTipoOperacao::toInclusao);
        e.Sequencial = 7;
        e.GerarXML();
        doc1 = e.XML(); // unsigned
        // A complete Id survives regeneration, so without clearing it the second document would
        // keep the one ending in 00007 and ignore Sequencial 8.
        e.Id.clear();
        e.Sequencial = 8;
        e.GerarXML();
        doc2 = e.Assinar(e.XML(), "evtInfoContri"); // signed
    }
    TEventos ev(comp.get());
    EXPECT_FALSE(ev.LoadFromString("sem documento"));
    // The blanks and line breaks between and after the documents belong to neither of them, as the
    // comparison of b.XML() with doc2 confirms.
    EXPECT_TRUE(ev.LoadFromString(doc1 + "\r\n  " + doc2 + "\r\n"));
    ASSERT_EQ(ev.Count(), 2);
    const auto& a = ev.ReinfEventos().R1000().Items(0).evtInfoContri();
    const auto& b = ev.ReinfEventos().R1000().Items(1).evtInfoContri();
    EXPECT_TRUE(contem(a.XML(), "<Signature")); // the unsigned one was signed
    EXPECT_EQ(a.Id, "ID1123456780000002024030514070900007"); // and its Id read back
    EXPECT_EQ(b.XML(), doc2); // the signed one only stored
    // A signed document is not read back into the fields, so Id keeps its initial empty value.
    EXPECT_TRUE(b.Id.empty());
    // Each save starts the list again: one entry after the first piece, two after the second, not
    // three in total.
    EXPECT_EQ(ev.Gerados().Count(), 2); // saved after each piece

    TEventos outro(comp.get());
    const std::string totalizador =
        "<Reinf xmlns=\"http://www.reinf.esocial.gov.br/schemas/evtTotal/v2_01_02\"><evtTotal id=\"ID1\"/></Reinf>";
    // A well-formed document of a type the set has no collection for is refused by the return
    // value, without an exception, and adds nothing.
    EXPECT_FALSE(outro.LoadFromString(totalizador));
    EXPECT_EQ(outro.Count(), 0);

    const fs::path arquivo = pastaTemporaria("arquivo") / "eventos.xml";
    // The three bytes in front are the UTF-8 byte order mark. Loading must drop them, since the
    // stored text is compared with plain doc2.
    gravarArquivo(arquivo, "\xEF\xBB\xBF" + doc2);
    TEventos deArquivo(comp.get());
    EXPECT_TRUE(deArquivo.LoadFromFile(arquivo.string(), true));
    EXPECT_EQ(deArquivo.ReinfEventos().R1000().Items(0).evtInfoContri().XML(), doc2);
    std::istringstream fluxo(doc2);
    TEventos deFluxo(comp.get());
    EXPECT_TRUE(deFluxo.LoadFromStream(fluxo));
    EXPECT_EQ(deFluxo.Count(), 1);
    // A file that does not exist raises an exception, unlike text without a usable document, which
    // just returns false.
    EXPECT_THROW(deFluxo.LoadFromFile((arquivo.parent_path() / "nao-existe.xml").string()), EReinfException);
}

TEST(TEventos, CarregarIni)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("ini").string());
    const std::string ini =
        "[evtInfoContri]\nSequencial=5\n[ideEvento]\nverProc=KAVRO 1.0\n[ideContri]\nnrInsc=12345678000190\n"
        "[idePeriodo]\niniValid=2024-01\n[infoCadastro]\nclassTrib=99\n[contato]\nnmCtt=Fulano\ncpfCtt=12345678909\n";
    TEventos ev(comp.get());
    // An unknown section adds no event; the count of 1 after the next load depends on that.
    EXPECT_FALSE(ev.LoadFromStringINI("[evtDesconhecido]\nx=1\n"));
    EXPECT_TRUE(ev.LoadFromStringINI(ini));
    ASSERT_EQ(ev.Count(), 1);
    const auto& e = ev.ReinfEventos().R1000().Items(0).evtInfoContri();
    // nrInsc 12345678000190 is cut to its root 12345678 and Sequencial=5 becomes 00005. Loading an
    // INI therefore also generates the event, and the checks below show that it signs and saves it
    // too.
    EXPECT_EQ(e.Id, "ID1123456780000002024030514070900005");
    EXPECT_TRUE(contem(e.XML(), "<Signature"));
    ASSERT_EQ(ev.Gerados().Count(), 1);

    const fs::path arquivo = pastaTemporaria("ini-arquivo") / "r1000.ini";
    gravarArquivo(arquivo, ini);
    TEventos deArquivo(comp.get());
    EXPECT_TRUE(deArquivo.LoadFromIni(arquivo.string()));
    EXPECT_EQ(deArquivo.Count(), 1);
}

TEST(TEventos, AssociacoesPagamentosDiversosEEspetaculoNaOrdemDoLote)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("ordem-periodicos").string());
    TEventos ev(comp.get());
    auto& r = ev.ReinfEventos();
    EXPECT_EQ(r.Colecao(TTipoEvento::teR2030), &r.R2030());
    EXPECT_EQ(r.Colecao(TTipoEvento::teR2040), &r.R2040());
    EXPECT_EQ(r.Colecao(TTipoEvento::teR2070), &r.R2070());
    EXPECT_EQ(r.Colecao(TTipoEvento::teR3010), &r.R3010());
    // Filled out of order, generated and saved in the batch order.
    r.R3010().New().evtEspDesportivo().ideContri.NrInsc = "12345678000190";
    r.R2070().New().evtPgtosDivs().ideContri.NrInsc = "12345678000190";
    r.R2040().New().evtAssocDespRep().ideContri.NrInsc = "12345678000190";
    r.R2030().New().evtAssocDespRec().ideContri.NrInsc = "12345678000190";
    novoR1000(ev, 1);
    EXPECT_EQ(r.R2070().Items(0).TipoEvento(), TTipoEvento::teR2070);
    // Gerar builds the texts without validating them, which is enough for events that hold little
    // more than a registration number. Only their order matters here.
    ev.Gerar();
    ev.SaveToFiles();
    std::string ordem;
    for (int i = 0; i < ev.Gerados().Count(); ++i)
        ordem += TipoEventoToStr(ev.Gerados().Items(i).TipoEvento) + " ";
    // One string checks order and number together: a missing, repeated or misplaced event changes
    // it.
    EXPECT_EQ(ordem, "R-1000 R-2030 R-2040 R-2070 R-3010 ");
}

TEST(TEventos, TabelasFechamentosEExclusaoNaOrdemDoLote)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    const fs::path pasta = pastaTemporaria("ordem-lote");
    comp->Configuracoes().Arquivos().SetPathSalvar(pasta.string());
    TEventos ev(comp.get());
    auto& rs = ev.ReinfEventos();
    EXPECT_EQ(rs.Colecao(TTipoEvento::teR1050), &rs.R1050());
    EXPECT_EQ(rs.Colecao(TTipoEvento::teR1070), &rs.R1070());
    EXPECT_EQ(rs.Colecao(TTipoEvento::teR2098), &rs.R2098());
    EXPECT_EQ(rs.Colecao(TTipoEvento::teR2099), &rs.R2099());
    EXPECT_EQ(rs.Colecao(TTipoEvento::teR4099), &rs.R4099());
    EXPECT_EQ(rs.Colecao(TTipoEvento::teR9000), &rs.R9000());
    // A single closing event proves that Count and Clear also reach collections near the end of
    // the order.
    rs.R4099().Add();
    EXPECT_EQ(ev.Count(), 1);
    ev.Clear();
    EXPECT_EQ(ev.Count(), 0);

    // Added out of order; every step visits them in the batch order.
    auto contribuinte = [](TideContri& c) {
        c.TpInsc = TtpInsc::tiCNPJ;
        c.NrInsc = "12345678000190";
    };
    auto& exclusao = rs.R9000().Add().evtExclusao();
    contribuinte(exclusao.ideContri);
    exclusao.ideEvento.VerProc = "KAVRO 1.0";
    exclusao.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    // The braces fill the members in their declared order, so reordering that struct would
    // silently move these three texts.
    exclusao.infoExclusao = {"R-2010", "12345-01-2010-2405-67890", "2024-05"};
    // The sequence numbers follow the batch order, not the order of adding: R-1050 gets 1, R-4099
    // gets 2 and R-9000 gets 3. The file names below thus show both the position and the event
    // they belong to.
    exclusao.Sequencial = 3;
    auto& fech = rs.R4099().Add().evtFech();
    contribuinte(fech.ideContri);
    fech.ideEvento.perApur = "2024-05";
    fech.ideEvento.VerProc = "KAVRO 1.0";
    fech.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    fech.Sequencial = 2;
    auto& lig = rs.R1050().Add().evtTabLig();
    contribuinte(lig.ideContri);
    lig.ideEvento.VerProc = "KAVRO 1.0";
    lig.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    lig.infoLig.ideEntLig.cnpjLig = "11222333000181";
    lig.infoLig.ideEntLig.IniValid = "2024-01";
    lig.Sequencial = 1;
    // Unlike the previous test this one validates against the schemas, so every event needs its
    // header and contributor filled in.
    ASSERT_NO_THROW(ev.GerarXMLs());
    ev.SaveToFiles();
    ASSERT_EQ(ev.Gerados().Count(), 3);
    EXPECT_EQ(ev.Gerados().Items(0).PathNome, (pasta / "1123456780000002024030514070900001-R-1050-0").string());
    EXPECT_EQ(ev.Gerados().Items(1).PathNome, (pasta / "1123456780000002024030514070900002-R-4099-0").string());
    EXPECT_EQ(ev.Gerados().Items(2).PathNome, (pasta / "1123456780000002024030514070900003-R-9000-0").string());
    std::string saida;
    EXPECT_TRUE(xmlsecVerifica(fech.XML(), "evtFech", saida)) << saida;
}
