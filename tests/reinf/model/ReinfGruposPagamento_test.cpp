// The payment events of the 4000 series together: documents of both layouts, original and
// rectifying, against reference files, the authority's schemas and xmlsec1; the INI fixtures
// through the event set; the layout gates and the codes a layout refuses; the rules of the groups
// the four events share.
#include <gtest/gtest.h>

#include <functional>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/ReinfPagamentosTeste.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TEventos.h"

using namespace reinfteste;
using namespace reinf;

namespace {

/// One event kind: how to add a realistic event of it to an event set.
struct Tipo {
    // Besides labelling the traces, the code gives the fixture folder, the INI file name and the
    // start of the reference file names, so changing it means renaming files on disk.
    const char* codigo; ///< "R-4010"
    // The element whose signature is made and checked: it goes to Assinar and to xmlsecVerifica,
    // and must match the document's own tag with its case.
    const char* elemento;
    // File stem without version or extension; xsd() adds both.
    const char* schema;
    // Selects the event's collection through Colecao, and its schema through
    // TipoEventoToSchemaReinf.
    TTipoEvento tipo;
    // Adds the event to the given set, fills it and returns a reference to the one held there, so
    // the result may be used only while that set lives.
    std::function<TReinfEvento&(TEventos&, TVersaoReinf, bool retificacao)> novo;
};

// Positions matter: the version cases pick a type by index, the batch test derives Sequencial from
// it, and the legal costs test takes tipos()[1] as R-4020. A new type belongs at the end, or those
// uses must follow.
const std::vector<Tipo>& tipos()
{
    // Built on the first call and kept for the whole run, so references to its elements stay valid
    // between tests.
    static const std::vector<Tipo> t = {
        {"R-4010", "evtRetPF", "evt4010PagtoBeneficiarioPF", TTipoEvento::teR4010,
         [](TEventos& ev, TVersaoReinf, bool retif) -> TReinfEvento& {
             auto& e = ev.ReinfEventos().R4010().New().evtRetPF();
             preencherR4010(e, retif);
             return e;
         }},
        {"R-4020", "evtRetPJ", "evt4020PagtoBeneficiarioPJ", TTipoEvento::teR4020,
         [](TEventos& ev, TVersaoReinf v, bool retif) -> TReinfEvento& {
             // This filler alone is handed the layout: the version cases below expect isenImun 1
             // from it in 2_01_01 and no isenImun at all in 2_01_02.
             auto& e = ev.ReinfEventos().R4020().New().evtRetPJ();
             preencherR4020(e, v, retif);
             return e;
         }},
        {"R-4040", "evtBenefNId", "evt4040PagtoBenefNaoIdentificado", TTipoEvento::teR4040,
         [](TEventos& ev, TVersaoReinf, bool retif) -> TReinfEvento& {
             auto& e = ev.ReinfEventos().R4040().New().evtBenefNId();
             preencherR4040(e, retif);
             return e;
         }},
        {"R-4080", "evtRetRec", "evt4080RetencaoRecebimento", TTipoEvento::teR4080,
         [](TEventos& ev, TVersaoReinf, bool retif) -> TReinfEvento& {
             auto& e = ev.ReinfEventos().R4080().New().evtRetRec();
             preencherR4080(e, retif);
             return e;
         }},
    };
    return t;
}

fs::path fixtures(const Tipo& t)
{
    // Turns the code into the folder name in two steps: "R-4010" loses the character at index 1
    // and becomes "R4010", then its first letter is lowered, giving "r4010".
    std::string pasta = t.codigo;
    pasta.erase(1, 1); // "R4010"
    pasta[0] = 'r';
    return fs::path(KAVRO_SOURCE_DIR) / "tests" / "reinf" / "model" / "fixtures" / pasta;
}

fs::path referencia(const Tipo& t, TVersaoReinf v, bool retif)
{
    // One file per type, layout and kind, so a rectifying R-4010 is looked up as
    // "R-4010-retificacao-" followed by the layout's text and ".xml".
    return fixtures(t)
        / (std::string(t.codigo) + (retif ? "-retificacao-" : "-original-") + VersaoReinfToStr(v) + ".xml");
}

std::string xsd(const Tipo& t, TVersaoReinf v)
{
    return (pastaSchemas() / (std::string(t.schema) + "-v" + VersaoReinfToStr(v) + ".xsd")).string();
}

// The layouts whose documents must pass a schema. v1_05_01 stays out because its validation is
// expected to throw. A layout added here needs two new reference files per type, and the INI key
// test would treat it as one without the new fields.
constexpr TVersaoReinf kLayouts[] = {TVersaoReinf::v2_01_01, TVersaoReinf::v2_01_02};

} // namespace

TEST(ReinfPagamentos, DocumentosIguaisAsReferenciasValidosNoSchemaEVerificadosNoXmlsec)
{
    // Four types, two layouts and two kinds make 16 documents, each with a component and a set of
    // its own so that nothing carries over from one to the next.
    for (const Tipo& t : tipos())
        for (TVersaoReinf v : kLayouts)
            for (bool retif : {false, true}) {
                SCOPED_TRACE(referencia(t, v, retif).filename().string());
                auto comp = novoComponente(v);
                TEventos ev(comp.get());
                // The steps below run on the set while their results are read through e, which is
                // the same event the set holds.
                TReinfEvento& e = t.novo(ev, v, retif);
                ev.Gerar();
                // With the variable set the file is rewritten first, so the next comparison sets
                // the text against itself and proves nothing; the schema and signature checks
                // further down still count.
                if (std::getenv("KAVRO_REGRAVAR_REFERENCIAS"))
                    gravarArquivo(referencia(t, v, retif), e.XML());
                // Has to come before Assinar: afterwards XML() gives the signed text, which is
                // what xmlsecVerifica receives below, while the reference is the document as
                // generated.
                EXPECT_EQ(e.XML(), lerArquivo(referencia(t, v, retif)));
                // The same Id is expected from all 16 documents, so neither the type, the layout
                // nor the rectification may influence it, and it may not vary between runs.
                EXPECT_EQ(e.Id, "ID1123456780000002024030514070900042");
                // Checks both directions at once: a rectifying document must carry the receipt it
                // replaces, and an original must not.
                EXPECT_EQ(contem(e.XML(), "<nrRecibo>" + std::string(kReciboRetificado) + "</nrRecibo>"), retif);

                ev.Assinar();
                // A failure here leaves the whole test, so the remaining combinations are not run.
                // The message is read after Validar, when the event holds the error text.
                ASSERT_NO_THROW(ev.Validar()) << e.ErroValidacaoCompleto;
                std::string saida;
                EXPECT_TRUE(xmllintValida(e.XML(), xsd(t, v), saida)) << saida;
                EXPECT_TRUE(xmlsecVerifica(e.XML(), t.elemento, saida)) << saida;
            }
}

TEST(ReinfPagamentos, IniDeCadaTipoPeloConjuntoDaOMesmoDocumento)
{
    for (const Tipo& t : tipos()) {
        SCOPED_TRACE(t.codigo);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        // LoadFromIni also writes files, so the save path has to point to a temporary folder
        // before it is called.
        comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("ini-pagamentos").string());
        // The expected document is filled in code and shares the component with the set read from
        // the file, so a difference can come only from how the two events were filled.
        TEventos esperado(comp.get());
        t.novo(esperado, TVersaoReinf::v2_01_02, false);
        esperado.GerarXMLs();

        TEventos ev(comp.get());
        // No generating call follows: loading alone must leave the event with its XML and the set
        // with its entry in Gerados.
        ASSERT_TRUE(ev.LoadFromIni((fixtures(t) / (std::string(t.codigo) + ".ini")).string()));
        ASSERT_EQ(ev.Count(), 1);
        // The collection is reached by type, which lets one loop serve all four kinds through the
        // base class.
        const TReinfEvento& lido = ev.ReinfEventos().Colecao(t.tipo)->Evento(0);
        EXPECT_EQ(lido.XML(), esperado.ReinfEventos().Colecao(t.tipo)->Evento(0).XML());
        EXPECT_EQ(ev.Gerados().Count(), 1);
    }
}

TEST(ReinfPagamentos, NaOrdemDoLoteEntreOsDemais)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    comp->Configuracoes().Arquivos().SetPathSalvar(pastaTemporaria("lote-pagamentos").string());
    TEventos ev(comp.get());
    // Added out of order; every step visits them in the batch order.
    for (int i = static_cast<int>(tipos().size()) - 1; i >= 0; --i)
        tipos()[static_cast<std::size_t>(i)].novo(ev, TVersaoReinf::v2_01_02, false).Sequencial = i + 1;
    // The loop above runs from index 3 down to 0, so R-4080 went in first with Sequencial 4 and
    // R-4010 last with 1. R-1000 is added after all of them and must still come out first.
    auto& r1000 = ev.ReinfEventos().R1000().New().evtInfoContri();
    preencherR1000(r1000, TTipoOperacao::toInclusao);
    ev.GerarXMLs();
    ev.SaveToFiles();
    const char* esperados[] = {"R-1000", "R-4010", "R-4020", "R-4040", "R-4080"};
    // Counted after both generating and saving: five events must give five entries, so the two
    // steps together may not record an event twice. The loop below relies on this count, hence the
    // ASSERT.
    ASSERT_EQ(ev.Gerados().Count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TipoEventoToStr(ev.Gerados().Items(i).TipoEvento), esperados[i]);
    // Compares addresses: the lookup by type must return the very collection the typed accessor
    // gives, not a copy of it.
    EXPECT_EQ(ev.ReinfEventos().Colecao(TTipoEvento::teR4010), &ev.ReinfEventos().R4010());
    EXPECT_EQ(ev.ReinfEventos().Colecao(TTipoEvento::teR4080), &ev.ReinfEventos().R4080());
    EXPECT_EQ(ev.ReinfEventos().R4040().Items(0).TipoEvento(), TTipoEvento::teR4040);
}

TEST(ReinfPagamentos, LayoutSemSchemaGeraEAssinaMasNaoValida)
{
    for (const Tipo& t : tipos()) {
        SCOPED_TRACE(t.codigo);
        auto comp = novoComponente(TVersaoReinf::v1_05_01);
        TEventos ev(comp.get());
        TReinfEvento& e = t.novo(ev, TVersaoReinf::v1_05_01, false);
        ev.Gerar();
        // Both fields appear in 2_01_02 documents of these events, as the version cases show, and
        // this earlier layout must leave them out.
        EXPECT_FALSE(contem(e.XML(), "<ideEvtAdic>"));
        EXPECT_FALSE(contem(e.XML(), "<dtEscrCont>"));
        // Signing must work without a schema; the missing file may stop nothing before Validar.
        ev.Assinar();
        std::string saida;
        EXPECT_TRUE(xmlsecVerifica(e.XML(), t.elemento, saida)) << saida;
        try {
            ev.Validar();
            // Reached when Validar does not throw. A try block is used instead of EXPECT_THROW
            // because the message has to be inspected too.
            FAIL() << "validou sem schema";
        } catch (const EReinfException& ex) {
            // The error must name the schema it looked for, with its version, so that the user can
            // tell which file is absent.
            EXPECT_TRUE(contem(ex.what(), std::string(t.schema) + "-v1_05_01")) << ex.what();
        }
    }
}

TEST(ReinfPagamentos, PortasDeVersaoECodigosRecusados)
{
    using V = TVersaoReinf;
    // One row: take the filled event of a type, change it, generate it in a layout, then compare
    // the text and the verdict of the schema.
    struct Caso {
        const char* nome;
        std::size_t tipo; ///< index in tipos()
        // Used for the component, the filler and the schema file alike, so the three cannot
        // disagree within a case.
        V versao;
        // Runs after the filler and before GerarXML, so it overrides filled values and its effect
        // reaches the document.
        std::function<void(TReinfEvento&)> ajuste;
        // Fragments looked up as contiguous text. One that spans several elements therefore also
        // fixes their order and that nothing stands between them.
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
        // The verdict expected from xmllint and from the component's own validation, which must
        // agree.
        bool valido;
    };
    // Lets a case work on the concrete class while the table stores functions on the base. The
    // cast is unchecked, so this wrapper may be used only in rows with type index 0; with another
    // index it would compile and then touch the wrong object. The function is copied into the
    // returned lambda, so it outlives the row's temporary.
    auto r4010 = [](auto f) { return [f](TReinfEvento& e) { f(static_cast<ReinfR4010::TevtRetPF&>(e)); }; };
    // The same for R-4020, valid only in rows with type index 1.
    auto r4020 = [](auto f) { return [f](TReinfEvento& e) { f(static_cast<ReinfR4020::TevtRetPJ&>(e)); }; };
    auto nada = [](TReinfEvento&) {};
    // Many rows come in pairs that make one change under both layouts: relDep 8 passes in 2_01_01
    // and fails in 2_01_02, indTpDeducao 8 does the opposite. Absence is tested as well: a
    // document without isenImun fails in 2_01_01 and passes in 2_01_02.
    const std::vector<Caso> casos = {
        {"R-4010 em 2_01_01 sem os campos novos",
         0,
         V::v2_01_01,
         nada,
         {"<observ>Salario de marco</observ>"},
         {"<ideEvtAdic>", "<dtEscrCont>", "<observ>Pagamento mensal"},
         true},
        {"R-4010 em 2_01_02 com os campos novos",
         0,
         V::v2_01_02,
         nada,
         {"<nmBenef>Maria da Conceicao Araujo</nmBenef><ideEvtAdic>EVT4010A</ideEvtAdic>",
          "<dtEscrCont>2024-03-31</dtEscrCont><observ>Pagamento mensal &amp; adicional</observ>"},
         {},
         true},
        {"R-4020 em 2_01_01 sem os campos novos",
         1,
         V::v2_01_01,
         nada,
         {"<observ>Servicos de limpeza</observ>", "<isenImun>1</isenImun>"},
         {"<ideEvtAdic>", "<dtEscrCont>", "<observ>Contrato"},
         true},
        {"R-4020 em 2_01_02 com os campos novos",
         1,
         V::v2_01_02,
         nada,
         {"<ideEvtAdic>EVT4020A</ideEvtAdic>", "<dtEscrCont>2024-03-31</dtEscrCont><observ>Contrato 15/2024</observ>"},
         {"<isenImun>"},
         true},
        {"R-4040 em 2_01_01 sem os campos novos", 2, V::v2_01_01, nada, {}, {"<ideEvtAdic>", "<dtEscrCont>"}, true},
        {"R-4040 em 2_01_02 com os campos novos",
         2,
         V::v2_01_02,
         nada,
         {"<nrInscEstab>12345678000190</nrInscEstab><ideEvtAdic>EVT4040A</ideEvtAdic>",
          "<vlrIR>457,69</vlrIR><dtEscrCont>2024-03-31</dtEscrCont><descr>"},
         {},
         true},
        {"R-4080 em 2_01_01 sem observ do recebimento",
         3,
         V::v2_01_01,
         nada,
         {"<observ>Servicos prestados a fonte pagadora</observ>"},
         {"<observ>Nota fiscal"},
         true},
        {"R-4080 em 2_01_02 com observ do recebimento",
         3,
         V::v2_01_02,
         nada,
         {"<vlrIR>150,00</vlrIR><observ>Nota fiscal 1234</observ>"},
         {},
         true},
        // Codes are written as given; the layout's schema decides.
        {"relDep 8 aceito em 2_01_01",
         0,
         V::v2_01_01,
         r4010([](auto& e) { e.ideEstab.ideBenef.ideDep.Items(0).relDep = TtpDependente::ttdPaisAvoBisavo; }),
         {"<relDep>8</relDep>"},
         {},
         true},
        {"relDep 8 recusado em 2_01_02",
         0,
         V::v2_01_02,
         r4010([](auto& e) { e.ideEstab.ideBenef.ideDep.Items(0).relDep = TtpDependente::ttdPaisAvoBisavo; }),
         {"<relDep>8</relDep>"},
         {},
         false},
        {"tpIsencao 9 aceito em 2_01_01",
         0,
         V::v2_01_01,
         r4010([](auto& e) {
             // Index 1 is the second exempt income, so the filler must supply at least two for
             // these rows to work.
             primeiroPagamento(e).rendIsento.Items(1).tpIsencao = TtpIsencao::tiRendimentosSemRetencao;
         }),
         {"<tpIsencao>9</tpIsencao>"},
         {},
         true},
        {"tpIsencao 9 recusado em 2_01_02",
         0,
         V::v2_01_02,
         r4010([](auto& e) {
             primeiroPagamento(e).rendIsento.Items(1).tpIsencao = TtpIsencao::tiRendimentosSemRetencao;
         }),
         {"<tpIsencao>9</tpIsencao>"},
         {},
         false},
        {"tpIsencao 10 recusado em 2_01_01",
         0,
         V::v2_01_01,
         r4010([](auto& e) { primeiroPagamento(e).rendIsento.Items(1).tpIsencao = TtpIsencao::tiJurosMoraRecebidos; }),
         {"<tpIsencao>10</tpIsencao>"},
         {},
         false},
        {"tpIsencao 11 recusado em 2_01_01",
         0,
         V::v2_01_01,
         r4010([](auto& e) { primeiroPagamento(e).rendIsento.Items(1).tpIsencao = TtpIsencao::tiResgatePrevidencia; }),
         {"<tpIsencao>11</tpIsencao>"},
         {},
         false},
        {"tpIsencao 10 e 11 aceitos em 2_01_02",
         0,
         V::v2_01_02,
         r4010([](auto& e) {
             primeiroPagamento(e).rendIsento.Items(1).tpIsencao = TtpIsencao::tiJurosMoraRecebidos;
             // The added item gets a code and no amount, and the expected fragment shows that the
             // zero is still written, as vlrIsento 0,00.
             primeiroPagamento(e).rendIsento.New().tpIsencao = TtpIsencao::tiResgatePrevidencia;
         }),
         {"<tpIsencao>10</tpIsencao>", "<tpIsencao>11</tpIsencao><vlrIsento>0,00</vlrIsento>"},
         {},
         true},
        {"indTpDeducao 8 recusado em 2_01_01",
         0,
         V::v2_01_01,
         r4010([](auto& e) {
             // Changes the code of a deduction the filler already supplied, leaving its other
             // values alone, so the verdict turns on the code.
             primeiroPagamento(e).detDed.Items(0).indTpDeducao = TindTpDeducao::itdDescontoSimplMensal;
         }),
         {"<indTpDeducao>8</indTpDeducao>"},
         {},
         false},
        {"indTpDeducao 8 aceito em 2_01_02",
         0,
         V::v2_01_02,
         r4010([](auto& e) {
             primeiroPagamento(e).detDed.Items(0).indTpDeducao = TindTpDeducao::itdDescontoSimplMensal;
         }),
         {"<indTpDeducao>8</indTpDeducao>"},
         {},
         true},
        {"isenImun 1 recusado em 2_01_02",
         1,
         V::v2_01_02,
         r4020([](auto& e) { e.ideEstab.ideBenef.isenImun = TtpIsencaoImunidade::tiiTributacaoNormal; }),
         {"<isenImun>1</isenImun>"},
         {},
         false},
        {"isenImun ausente recusado em 2_01_01",
         1,
         V::v2_01_01,
         r4020([](auto& e) { e.ideEstab.ideBenef.isenImun = TtpIsencaoImunidade::tiiNenhum; }),
         {"<nmBenef>Servicos Tecnicos Ltda</nmBenef><idePgto>"},
         {"<isenImun>"},
         false},
        {"isenImun 2 aceito nos dois (2_01_01)",
         1,
         V::v2_01_01,
         r4020([](auto& e) { e.ideEstab.ideBenef.isenImun = TtpIsencaoImunidade::tiiEducacao; }),
         {"<isenImun>2</isenImun>"},
         {},
         true},
        {"isenImun 2 aceito nos dois (2_01_02)",
         1,
         V::v2_01_02,
         r4020([](auto& e) { e.ideEstab.ideBenef.isenImun = TtpIsencaoImunidade::tiiEducacao; }),
         {"<isenImun>2</isenImun>"},
         {},
         true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const Tipo& t = tipos()[c.tipo];
        auto comp = novoComponente(c.versao);
        TEventos ev(comp.get());
        TReinfEvento& e = t.novo(ev, c.versao, false);
        // Has to stay between filling and generating: earlier the filler could overwrite the
        // change, later it would miss the XML.
        c.ajuste(e);
        // Must succeed also in the rows that end up refused, since generating does not judge the
        // codes. Without a document the checks below would mean nothing, hence the ASSERT.
        ASSERT_TRUE(e.GerarXML());
        for (const auto& p : c.presentes)
            EXPECT_TRUE(contem(e.XML(), p)) << p << "\n" << e.XML();
        for (const auto& a : c.ausentes)
            EXPECT_FALSE(contem(e.XML(), a)) << a << "\n" << e.XML();
        // Called on the event itself, which leaves the signed text in XMLAssinado; that text is
        // what xmllint gets.
        e.Assinar(e.XML(), t.elemento);
        std::string saida;
        EXPECT_EQ(xmllintValida(e.XMLAssinado, xsd(t, c.versao), saida), c.valido) << saida;
        // Validar reports a refusal by throwing, so each verdict needs its own macro.
        if (c.valido)
            EXPECT_NO_THROW(e.Validar(TipoEventoToSchemaReinf(t.tipo)));
        else
            EXPECT_THROW(e.Validar(TipoEventoToSchemaReinf(t.tipo)), EReinfException);
    }
}

TEST(ReinfPagamentos, PortaDeVersaoNasChavesIni)
{
    // One text for both layouts. The suffixes count from 001 and nest: [infoPgto001001] is the
    // first infoPgto of payment 001, read back below as idePgto.Items(0).infoPgto.Items(0).
    const std::string ini = "[evtRetPF]\n[ideEstab]\nnrInscEstab=12345678000190\n"
                            "[ideBenef]\ncpfBenef=12345678909\nideEvtAdic=EVT1\n"
                            "[idePgto001]\nnatRend=10001\n[infoPgto001001]\ndtFG=05/03/2024\n"
                            "dtEscrCont=31/03/2024\nobserv=Pago\n";
    for (TVersaoReinf v : kLayouts) {
        SCOPED_TRACE(VersaoReinfToStr(v));
        auto comp = novoComponente(v);
        ReinfR4010::TevtRetPF e(comp.get());
        // The older layout must skip the keys it does not know without failing, so the same text
        // loads in both.
        e.LerIni(dfe::IniFile::FromText(ini));
        const bool novos = v == TVersaoReinf::v2_01_02;
        const auto& p = e.ideEstab.ideBenef.idePgto.Items(0).infoPgto.Items(0);
        // In 2_01_01 the key is present in the text, yet the field must keep its empty default.
        EXPECT_EQ(e.ideEstab.ideBenef.ideEvtAdic, novos ? "EVT1" : "");
        EXPECT_EQ(p.observ, novos ? "Pago" : "");
        // The two sides are opposite: the date is null exactly when the layout lacks the field.
        EXPECT_EQ(p.dtEscrCont.isNull(), !novos);
        // Read in both layouts from the same section as the two gated keys, which shows that the
        // gate works key by key and not on the section. 05/03/2024 is day first, so 5 March.
        EXPECT_EQ(p.dtFG, core::EncodeDate(2024, 3, 5));
    }
}

// ---- the shared groups ----------------------------------------------------------------------------

TEST(ReinfPagamentos, DespesasDoProcessoComCustasOuHonorarios)
{
    using pagamentos::ComDespesas;
    using pagamentos::TdespProcJud;
    TdespProcJud d;
    EXPECT_FALSE(ComDespesas(d));
    d.vlrDespAdvogados = 100;
    EXPECT_TRUE(ComDespesas(d));
    // Clears the fees set above; otherwise the 100 would make the next check pass whatever the
    // costs were.
    d = {};
    d.vlrDespCustas = 0.01;
    EXPECT_TRUE(ComDespesas(d));

    // Fees without costs: the group is written with costs 0,00 and its lawyers, and the schema
    // takes it (also in the reference documents, under infoRRA).
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    ReinfR4020::TevtRetPJ e(comp.get());
    preencherR4020(e, TVersaoReinf::v2_01_02);
    // A reference into the event, so the amounts set here reach the document. The lawyers are
    // those the filler supplied.
    auto& desp = primeiroPagamento(e).infoProcJud.despProcJud;
    desp.vlrDespCustas = 0;
    desp.vlrDespAdvogados = 100;
    e.GerarXML();
    EXPECT_TRUE(contem(e.XML(),
                       "<despProcJud><vlrDespCustas>0,00</vlrDespCustas><vlrDespAdvogados>100,00"
                       "</vlrDespAdvogados><ideAdv><tpInscAdv>1</tpInscAdv>"));
    std::string saida;
    e.Assinar(e.XML(), "evtRetPJ");
    EXPECT_TRUE(xmllintValida(e.XMLAssinado, xsd(tipos()[1], TVersaoReinf::v2_01_02), saida)) << saida;
    // Neither: left out with its lawyers.
    ReinfR4020::TevtRetPJ sem(comp.get());
    // Filled the same way as the first event, lawyers included, so their absence below comes from
    // the two zero amounts.
    preencherR4020(sem, TVersaoReinf::v2_01_02);
    auto& nada = primeiroPagamento(sem).infoProcJud.despProcJud;
    nada.vlrDespCustas = 0;
    nada.vlrDespAdvogados = 0;
    sem.GerarXML();
    EXPECT_FALSE(contem(sem.XML(), "<despProcJud>"));
    EXPECT_FALSE(contem(sem.XML(), "<ideAdv>"));
}

TEST(ReinfPagamentos, EnderecoNoExteriorELogradouroOuCep)
{
    // Each row sets fields on an address that was emptied beforehand.
    struct Caso {
        const char* nome;
        std::function<void(pagamentos::TendExt&)> ajuste;
        const char* esperado; ///< nullptr: no endExt
    };
    // Either the street or the postal code is enough to write the group. City and state alone are
    // not, and a street of three spaces counts as empty. The postal code row also pins endExt as
    // the last element of infoPgtoExt.
    const Caso casos[] = {
        {"so cidade e estado",
         [](auto& d) {
             d.cidade = "Lisboa";
             d.estado = "Lisboa";
         },
         nullptr},
        {"logradouro em branco", [](auto& d) { d.dscLograd = "   "; }, nullptr},
        {"so o codigo postal", [](auto& d) { d.codPostal = "1100053"; },
         "<endExt><codPostal>1100053</codPostal></endExt></infoPgtoExt>"},
        {"so o logradouro", [](auto& d) { d.dscLograd = "Rua Augusta"; },
         "<endExt><dscLograd>Rua Augusta</dscLograd></endExt>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        ReinfR4020::TevtRetPJ e(comp.get());
        preencherR4020(e, TVersaoReinf::v2_01_02);
        auto& ext = primeiroPagamento(e).infoPgtoExt;
        // Drops the filler's address; with its street or postal code still there, the rows that
        // expect no group could not pass.
        ext.endExt = {};
        c.ajuste(ext.endExt);
        e.GerarXML();
        if (c.esperado)
            EXPECT_TRUE(contem(e.XML(), c.esperado)) << e.XML();
        else
            EXPECT_FALSE(contem(e.XML(), "<endExt>"));
    }
    // Without a form of taxation the payment abroad is left out with its address.
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    ReinfR4010::TevtRetPF e(comp.get());
    preencherR4010(e);
    // Only the form of taxation is cleared; the rest of the group stays as filled and must
    // disappear with it.
    primeiroPagamento(e).infoPgtoExt.frmTribut = "";
    e.GerarXML();
    EXPECT_FALSE(contem(e.XML(), "<infoPgtoExt>"));
    EXPECT_FALSE(contem(e.XML(), "<endExt>"));
}
