// R-1000: documents of the three modes at two layouts against reference files and the
// authority's schemas, the writer's rules, the frame's error text and the INI import.
#include <gtest/gtest.h>

#include "platform/dfe/IniFile.h"
#include "reinf/ReinfEventosTeste.h"
#include "reinf/model/EReinfException.h"

using namespace reinfteste;
using namespace reinf;
using ReinfR1000::TevtInfoContri;

namespace {

// Ties a reference file to the layout and mode that produce it. The name is typed by hand and
// serves as both trace label and middle of the file name, so it must agree with the other two
// fields: "inclusao-2_01_02" leads to R-1000-inclusao-2_01_02.xml.
struct CasoReferencia {
    const char* nome;
    TVersaoReinf versao;
    TTipoOperacao modo;
};

// Shared by the comparison test and the signing test, so a new row needs both a reference file and
// a layout whose schema accepts the signed document.
constexpr CasoReferencia casosReferencia[] = {
    {"inclusao-2_01_02", TVersaoReinf::v2_01_02, TTipoOperacao::toInclusao},
    {"alteracao-2_01_02", TVersaoReinf::v2_01_02, TTipoOperacao::toAlteracao},
    {"exclusao-2_01_02", TVersaoReinf::v2_01_02, TTipoOperacao::toExclusao},
    {"inclusao-1_05_01", TVersaoReinf::v1_05_01, TTipoOperacao::toInclusao},
    {"alteracao-1_05_01", TVersaoReinf::v1_05_01, TTipoOperacao::toAlteracao},
    {"exclusao-1_05_01", TVersaoReinf::v1_05_01, TTipoOperacao::toExclusao},
};

// The path starts at the source tree rather than the working directory, so the files are found
// from any build folder and a re-recording run changes the copies in the source tree.
fs::path referencia(const std::string& nome)
{
    return fs::path(KAVRO_SOURCE_DIR) / "tests" / "reinf" / "model" / "fixtures" / "r1000"
        / ("R-1000-" + nome + ".xml");
}

// Returns the unsigned document as a string of its own, because the event that wrote it is
// destroyed on return. A failed generation is reported with EXPECT_TRUE, since the ASSERT macros
// only work in functions that return void.
std::string gerar(TComponenteReinf& comp, TTipoOperacao modo)
{
    TevtInfoContri e(&comp);
    preencherR1000(e, modo);
    EXPECT_TRUE(e.GerarXML());
    return e.XML();
}

} // namespace

TEST(ReinfR1000, DocumentosIguaisAsReferencias)
{
    for (const auto& c : casosReferencia) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(c.versao);
        const std::string xml = gerar(*comp, c.modo);
        // The variable only has to exist; its value is not looked at. The file is written before
        // the comparison reads it, so such a run records new references instead of checking the
        // old ones.
        if (std::getenv("KAVRO_REGRAVAR_REFERENCIAS"))
            gravarArquivo(referencia(c.nome), xml);
        // The whole text is compared, so whitespace, element order and the generated identifier
        // count as much as the values.
        EXPECT_EQ(xml, lerArquivo(referencia(c.nome)));
    }
}

TEST(ReinfR1000, AssinadoValidaNoSchemaDaReceitaEVerificaNoXmlsec)
{
    for (const auto& c : casosReferencia) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(c.versao);
        TevtInfoContri e(comp.get());
        preencherR1000(e, c.modo);
        ASSERT_TRUE(e.GerarXML());
        // Assinar returns the signed text and also leaves it in XMLAssinado. The checks below read
        // the member; the last one reads the returned text.
        const std::string assinado = e.Assinar(e.XML(), "evtInfoContri");
        ASSERT_NO_THROW(e.Validar(TReinfSchema::schevtInfoContribuinte)) << e.ErroValidacaoCompleto;
        std::string saida;
        // A second opinion beside Validar, with the XSD picked by the layout's text form, so each
        // row is judged by the schema of its own version.
        EXPECT_TRUE(xmllintValida(e.XMLAssinado, xsdR1000(VersaoReinfToStr(c.versao)), saida)) << saida;
        EXPECT_TRUE(xmlsecVerifica(e.XMLAssinado, "evtInfoContri", saida)) << saida;
        // The check itself tells a changed document apart.
        std::string alterado = e.XMLAssinado;
        // The 17 characters are the 10 of the opening tag plus the 7 of "2024-01". The replacement
        // has the same length, so only the month differs. The text must occur in every mode,
        // because replace throws when find returns npos.
        alterado.replace(alterado.find("<iniValid>2024-01"), 17, "<iniValid>2024-02");
        EXPECT_FALSE(xmlsecVerifica(alterado, "evtInfoContri", saida));
        // With a start position of 0, rfind can only match at the beginning, which makes this a
        // prefix test: the declaration comes first and the root element follows it with no line
        // break.
        EXPECT_EQ(assinado.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Reinf", 0), 0u);
    }
}

// The identifier is "ID", the inscription type 1, the eight-digit CNPJ root 12345678 filled with
// zeros to 14 digits, the moment 20240305140709 and the five-digit sequence 00042. The literal can
// only match while the test helpers supply a fixed moment and sequence.
TEST(ReinfR1000, IdentificadorDoExemplo)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtInfoContri e(comp.get());
    preencherR1000(e, TTipoOperacao::toInclusao);
    e.GerarXML();
    EXPECT_EQ(e.Id, "ID1123456780000002024030514070900042");
    EXPECT_TRUE(contem(e.XML(), "<evtInfoContri id=\"ID1123456780000002024030514070900042\">"));
}

TEST(ReinfR1000, GerarDuasVezesDaUmDocumento)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtInfoContri e(comp.get());
    preencherR1000(e, TTipoOperacao::toInclusao);
    e.GerarXML();
    const std::string primeiro = e.XML();
    e.GerarXML();
    // A second run has to start from an empty buffer and reuse the same identifier; text left from
    // the first run would show up here as a longer document.
    EXPECT_EQ(e.XML(), primeiro);
    // The search starts at 1 to skip the declaration at position 0, so a hit would mean a second
    // document was appended.
    EXPECT_EQ(e.XML().find("<?xml", 1), std::string::npos);
}

TEST(ReinfR1000, RegrasDoEscritor)
{
    // One writer rule per row. The adjustment runs on an event already filled for inclusion.
    // Fragments that span several tags also fix the order of the elements and the absence of
    // anything between them.
    struct Caso {
        const char* nome;
        TVersaoReinf versao;
        TContribuinte tipo;
        std::function<void(TevtInfoContri&)> ajuste;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
    };
    const std::vector<Caso> casos = {
        {"indSitPJ fora de CNPJ",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) {
             // Only the inscription type and number change; the configured taxpayer stays a
             // company. The row therefore shows that indSitPJ depends on TpInsc, and that a CPF is
             // written with its 11 digits while a company's CNPJ is cut to eight.
             e.ideContri.TpInsc = TtpInsc::tiCPF;
             e.ideContri.NrInsc = "12345678909";
         },
         {"<nrInsc>12345678909</nrInsc>"},
         {"<indSitPJ>"}},
        {"campos de 2_01_01 ausentes em 1_05_01",
         TVersaoReinf::v1_05_01,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) { e.infoContribuinte.infoCadastro().dtObito = core::EncodeDate(2024, 1, 2); },
         {"<indSitPJ>0</indSitPJ>"},
         {"<indUniao>", "<dtTransfFinsLucr>", "<dtObito>"}},
        {"campos de 2_01_01 presentes em 2_01_01",
         TVersaoReinf::v2_01_01,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) { e.infoContribuinte.infoCadastro().dtObito = core::EncodeDate(2024, 1, 2); },
         {"<indUniao>0</indUniao><dtTransfFinsLucr>2023-06-30</dtTransfFinsLucr><dtObito>2024-01-02</dtObito>"},
         {}},
        {"opcionais vazios ausentes",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) {
             // Covers different forms of "no value": a text of spaces, cleared texts and a null
             // date. The expected absence is "<email>joao" and not just "<email>", because a
             // software house has an email element of its own.
             auto& c = e.infoContribuinte.infoCadastro();
             c.Contato.FoneFixo = "   ";
             c.Contato.Email.clear();
             c.indUniao.clear();
             c.dtTransfFinsLucr = {};
         },
         {},
         {"<foneFixo>", "<email>joao", "<indUniao>", "<dtTransfFinsLucr>"}},
        {"obrigatorio vazio como elemento vazio",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) { e.infoContribuinte.infoCadastro().Contato.NmCtt.clear(); },
         {"<contato><nmCtt/><cpfCtt>"},
         {}},
        {"texto escapado e sem acentos",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri&) {},
         {"<nmCtt>Joao da Silva &amp; Filhos</nmCtt>"},
         {}},
        {"infoEFR de orgao publico com a regra",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcOrgaoPublico,
         [](TevtInfoContri& e) {
             // The group needs two conditions at once, a public body as taxpayer and the flag set
             // here. Each of the next two rows removes one of them and expects no infoEFR. This
             // row also shows a public body's CNPJ written with all 14 digits.
             auto& efr = e.infoContribuinte.infoCadastro().infoEFR;
             efr.PossuiNaturezaJuridicaNaRegra = true;
             efr.ideEFR = TtpSimNao::tpNao;
             efr.cnpjEFR = "11222333000181";
         },
         {"<infoEFR><ideEFR>N</ideEFR><cnpjEFR>11222333000181</cnpjEFR></infoEFR></infoCadastro>",
          "<nrInsc>12345678000190</nrInsc>"},
         {}},
        {"infoEFR sem a regra",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcOrgaoPublico,
         [](TevtInfoContri& e) { e.infoContribuinte.infoCadastro().infoEFR.cnpjEFR = "11222333000181"; },
         {},
         {"<infoEFR>"}},
        {"infoEFR de empresa com a regra",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) { e.infoContribuinte.infoCadastro().infoEFR.PossuiNaturezaJuridicaNaRegra = true; },
         {},
         {"<infoEFR>"}},
        {"alteracao sem novaValidade",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) { e.ModoLancamento = TTipoOperacao::toAlteracao; },
         {"<alteracao><idePeriodo>", "</infoCadastro></alteracao>"},
         {"<novaValidade>"}},
        {"novaValidade lida uma vez aparece",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) {
             // The mode is switched after filling, so novaValidade does not exist yet. Calling its
             // accessor creates it, and that alone makes the writer emit the group: the required
             // iniValid as an empty element, the empty fimValid not at all.
             e.ModoLancamento = TTipoOperacao::toAlteracao;
             (void)e.infoContribuinte.novaValidade();
         },
         {"</infoCadastro><novaValidade><iniValid/></novaValidade></alteracao>"},
         {}},
        {"novaValidade so em alteracao",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) { e.infoContribuinte.novaValidade().IniValid = "2025-01"; },
         {"<inclusao>"},
         {"<novaValidade>"}},
        {"exclusao sem infoCadastro",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) { e.ModoLancamento = TTipoOperacao::toExclusao; },
         {"<exclusao><idePeriodo><iniValid>2024-01</iniValid><fimValid>2024-12</fimValid></idePeriodo></exclusao>"},
         {"<infoCadastro>"}},
        {"complemento do contribuinte",
         TVersaoReinf::v2_01_02,
         TContribuinte::tcPessoaJuridica,
         [](TevtInfoContri& e) { e.ideContri.infoComplContri.natJur = "2062"; },
         {"<nrInsc>12345678</nrInsc><infoComplContri><natJur>2062</natJur></infoComplContri></ideContri>"},
         {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto comp = novoComponente(c.versao);
        // Set before the event is built and filled, so that every later step sees the row's
        // taxpayer type.
        comp->Configuracoes().Geral().TipoContribuinte = c.tipo;
        TevtInfoContri e(comp.get());
        // Filling is done for inclusion in every row; rows about other modes change ModoLancamento
        // in their adjustment. This keeps novaValidade untouched unless a row asks for it.
        preencherR1000(e, TTipoOperacao::toInclusao);
        c.ajuste(e);
        // A failed assertion here leaves the whole test, so the rows after it do not run; the
        // fragment checks below only record their failure and go on.
        ASSERT_TRUE(e.GerarXML());
        for (const auto& p : c.presentes)
            EXPECT_TRUE(contem(e.XML(), p)) << p << "\n" << e.XML();
        for (const auto& a : c.ausentes)
            EXPECT_FALSE(contem(e.XML(), a)) << a << "\n" << e.XML();
    }
}

// In inclusion the writer reaches infoCadastro through its creating accessor. An event that never
// touched the group still gets it, with required fields at their defaults, such as classTrib 00.
TEST(ReinfR1000, InfoCadastroTocadoPelaPrimeiraVezAindaEscrito)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtInfoContri e(comp.get());
    // infoCadastroInst only reports whether the object exists. Asking through infoCadastro() would
    // create it and spoil the check.
    EXPECT_FALSE(e.infoContribuinte.infoCadastroInst());
    e.ideContri.NrInsc = "12345678000190";
    e.GerarXML();
    EXPECT_TRUE(e.infoContribuinte.infoCadastroInst());
    EXPECT_TRUE(contem(e.XML(), "<infoCadastro><classTrib>00</classTrib><indEscrituracao>0</indEscrituracao>"));
}

// Exceeding the limit of 99 is not an error and cuts nothing: every item is written, and a single
// alert covers the list rather than one for each extra item.
TEST(ReinfR1000, CemSoftwareHousesTodasEscritasComUmAlerta)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtInfoContri e(comp.get());
    preencherR1000(e, TTipoOperacao::toInclusao);
    // The reference is to the event's own list, so the copies added below end up in the generated
    // document.
    auto& lista = e.infoContribuinte.infoCadastro().SoftwareHouse;
    while (lista.Count() < 100)
        lista.New() = lista.Items(0);
    e.GerarXML();
    std::size_t n = 0;
    // Each search resumes one character after the last hit, so every opening tag is counted once
    // and the loop ends at npos.
    for (auto p = e.XML().find("<softHouse>"); p != std::string::npos; p = e.XML().find("<softHouse>", p + 1))
        ++n;
    EXPECT_EQ(n, 100u);
    int alertas = 0;
    for (const auto& a : e.Gerador.ListaDeAlertas())
        if (contem(a, "Número de ocorrências maior que o máximo permitido - Máximo 99"))
            ++alertas;
    EXPECT_EQ(alertas, 1);
}

namespace {
// An event whose body fails: an index outside a list, raised while the body is written.
struct EventoComFalha : TevtInfoContri {
    using TevtInfoContri::TevtInfoContri;
    // Off by default, so the same object can first produce a good document and then fail on the
    // next call.
    bool falhar = false;
    bool GerarXML() override
    {
        // Uses the normal document frame with a small body of its own. When armed, the body raises
        // the list's range error before ideEvento is written, so the failure happens inside the
        // frame and has to pass through its error handling.
        return GerarDocumento("evtInfoContribuinte", "evtInfoContri", ideContri, [this] {
            if (falhar)
                (void)infoContribuinte.infoCadastro().SoftwareHouse.Items(7);
            GerarIdeEvento(ideEvento);
        });
    }
};
} // namespace

// An error raised inside the body must come out as EReinfException with the event's identifier in
// front of the original text, so that a caller with many events can tell which one failed.
TEST(ReinfR1000, ErroNoEscritorLevaOIdentificador)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    EventoComFalha e(comp.get());
    preencherR1000(e, TTipoOperacao::toInclusao);
    ASSERT_TRUE(e.GerarXML());
    // Kept as a separate string to be compared after the failing call.
    const std::string anterior = e.XML();
    e.falhar = true;
    try {
        e.GerarXML();
        FAIL() << "esperava erro";
    } catch (const EReinfException& ex) {
        // The message is "ID: ", the identifier, a line break with one space, and then the list's
        // own text. The 7 is the index asked for in EventoComFalha.
        EXPECT_EQ(std::string(ex.what()),
                  "ID: ID1123456780000002024030514070900042\r\n Índice da lista fora dos limites (7)");
    }
    // A failed generation leaves the previous document in place; no half-written text becomes
    // visible.
    EXPECT_EQ(e.XML(), anterior);
}

// The constructor itself refuses a null component, so no event can exist without the configuration
// it works from.
TEST(ReinfR1000, ComponenteInvalido)
{
    try {
        TevtInfoContri e(nullptr);
        FAIL();
    } catch (const core::Error& ex) {
        EXPECT_STREQ(ex.what(), "Parâmetro AComponenteReinf precisa ser do tipo TComponenteReinf.");
    }
}

// ---- INI import --------------------------------------------------------------------------------

namespace {

// The text lives in one static string that every call rewrites. The returned pointer is good only
// until the next call, so callers use it at once.
const char* iniCompleto(const char* modo)
{
    static std::string texto;
    // The values must match what preencherR1000 fills in, since the round trip compares complete
    // documents. infoCadastro and novaValidade are present whatever the mode, which lets the tests
    // show that the reader skips them. The raw text opens with a line break, and that break ends
    // the ModoLancamento line.
    texto = std::string("[evtInfoContri]\nId=\nSequencial=0\nModoLancamento=") + modo + R"(
[ideEvento]
procEmi=1
verProc=KAVRO 1.0
[ideContri]
tpInsc=1
nrInsc=12345678000190
[idePeriodo]
iniValid=2024-01
fimValid=2024-12
[infoCadastro]
classTrib=99
indEscrituracao=1
indDesoneracao=0
indAcordoIsenMulta=0
indSitPJ=0
indUniao=0
dtTransfFinsLucr=30/06/2023
dtObito=0
[contato]
nmCtt=João da Silva & Filhos
cpfCtt=12345678909
foneFixo=1133334444
foneCel=11999998888
email=joao@exemplo.com.br
[softHouse01]
cnpjSoftHouse=98765432000198
nmRazao=Kavro Sistemas Ltda
nmCont=Maria Souza
telefone=1140041234
email=suporte@kavro.com.br
[novaValidade]
iniValid=2025-01
)";
    return texto.c_str();
}

} // namespace

TEST(ReinfR1000Ini, VoltaCompletaDaOMesmoDocumento)
{
    const struct {
        const char* ini;
        TTipoOperacao modo;
    } casos[] = {
        {"inclusao", TTipoOperacao::toInclusao},
        {"alteracao", TTipoOperacao::toAlteracao},
        {"exclusao", TTipoOperacao::toExclusao},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ini);
        auto comp = novoComponente(TVersaoReinf::v2_01_02);
        // The expected text comes from an event filled in code on the same component, so both
        // documents are built from the same configuration.
        const std::string esperado = gerar(*comp, c.modo);
        TevtInfoContri e(comp.get());
        e.LerIni(dfe::IniFile::FromText(iniCompleto(c.ini)));
        // Existence is checked before generating, because the writer can create infoCadastro by
        // itself. The INI always carries both sections, so their absence here is the reader's
        // choice by mode.
        EXPECT_EQ(e.infoContribuinte.novaValidadeInst(), c.modo == TTipoOperacao::toAlteracao);
        EXPECT_EQ(e.infoContribuinte.infoCadastroInst(), c.modo != TTipoOperacao::toExclusao);
        e.GerarXML();
        EXPECT_EQ(e.XML(), esperado);
    }
}

// LerArqIni goes further than LerIni: besides loading the fields it generates and signs, and XML()
// then returns the signed text.
TEST(ReinfR1000Ini, LerArqIniAssinaEValida)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtInfoContri e(comp.get());
    ASSERT_TRUE(e.LerArqIni(iniCompleto("inclusao")));
    EXPECT_TRUE(contem(e.XML(), "<Signature"));
    EXPECT_EQ(e.XML(), e.XMLAssinado);
    std::string saida;
    EXPECT_TRUE(xmlsecVerifica(e.XML(), "evtInfoContri", saida)) << saida;
}

TEST(ReinfR1000Ini, ListasNumeradasEPadroes)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    {
        SCOPED_TRACE("lacuna encerra a lista");
        TevtInfoContri e(comp.get());
        // Numbered sections are read from 01 upwards until one is missing, so softHouse03 is never
        // reached without softHouse02.
        e.LerIni(dfe::IniFile::FromText("[softHouse01]\ncnpjSoftHouse=1\n[softHouse03]\ncnpjSoftHouse=3\n"));
        EXPECT_EQ(e.infoContribuinte.infoCadastro().SoftwareHouse.Count(), 1);
    }
    {
        SCOPED_TRACE("no maximo 99 pela largura");
        std::string ini;
        // "%02d" sets a minimum width, so the last pass produces softHouse100. The reader stops at
        // 99, the highest number that fits two digits, and leaves that section out.
        for (int i = 1; i <= 100; ++i) {
            char secao[32];
            std::snprintf(secao, sizeof secao, "[softHouse%02d]\n", i);
            ini += std::string(secao) + "cnpjSoftHouse=" + std::to_string(i) + "\n";
        }
        TevtInfoContri e(comp.get());
        e.LerIni(dfe::IniFile::FromText(ini));
        EXPECT_EQ(e.infoContribuinte.infoCadastro().SoftwareHouse.Count(), 99);
    }
    {
        SCOPED_TRACE("FIM encerra; padroes das chaves ausentes");
        TevtInfoContri e(comp.get());
        // FIM in the key field ends the list in the same way as a missing section. The file leaves
        // out nearly everything else, so the checks below show the default each absent key
        // receives.
        e.LerIni(dfe::IniFile::FromText("[infoCadastro]\nindSitPJ=2\n[softHouse01]\ncnpjSoftHouse=FIM\n"));
        auto& c = e.infoContribuinte.infoCadastro();
        EXPECT_EQ(c.SoftwareHouse.Count(), 0);
        EXPECT_EQ(c.ClassTrib, TpClassTrib::ct00);
        EXPECT_EQ(c.indSitPJ, TindSitPJ::spFusao);
        EXPECT_TRUE(c.dtObito.isNull());
        EXPECT_EQ(e.ModoLancamento, TTipoOperacao::toInclusao);
        EXPECT_EQ(e.ideEvento.ProcEmi, TprocEmi::peAplicEmpregador);
        EXPECT_FALSE(e.infoContribuinte.novaValidadeInst());
    }
    {
        SCOPED_TRACE("infoEFR so com ideEFR preenchido, e nunca escrito");
        // Changes the shared component, so the blocks after this one also run with a public body
        // as taxpayer.
        comp->Configuracoes().Geral().TipoContribuinte = TContribuinte::tcOrgaoPublico;
        TevtInfoContri e(comp.get());
        e.LerIni(dfe::IniFile::FromText("[infoEFR]\nideEFR=N\ncnpjEFR=11222333000181\n"));
        EXPECT_EQ(e.infoContribuinte.infoCadastro().infoEFR.ideEFR, TtpSimNao::tpNao);
        EXPECT_EQ(e.infoContribuinte.infoCadastro().infoEFR.cnpjEFR, "11222333000181");
        EXPECT_TRUE(e.ideContri.OrgaoPublico);
        // The import fills the fields but nothing here sets PossuiNaturezaJuridicaNaRegra, which
        // the writer also requires, so the group stays out of the document.
        e.GerarXML();
        EXPECT_FALSE(contem(e.XML(), "<infoEFR>"));
        TevtInfoContri sem(comp.get());
        // With ideEFR blank the rest of the section is ignored, even though a CNPJ is given.
        sem.LerIni(dfe::IniFile::FromText("[infoEFR]\nideEFR=\ncnpjEFR=11222333000181\n"));
        EXPECT_EQ(sem.infoContribuinte.infoCadastro().infoEFR.cnpjEFR, "");
    }
    {
        SCOPED_TRACE("exclusao nao le infoCadastro");
        TevtInfoContri e(comp.get());
        // In exclusion the contact section is present but not read; reading it would have created
        // infoCadastro.
        e.LerIni(dfe::IniFile::FromText("[evtInfoContri]\nModoLancamento=exclusao\n[contato]\nnmCtt=X\n"));
        EXPECT_FALSE(e.infoContribuinte.infoCadastroInst());
    }
}

TEST(ReinfR1000Ini, DataInvalidaNomeiaSecaoEChave)
{
    auto comp = novoComponente(TVersaoReinf::v2_01_02);
    TevtInfoContri e(comp.get());
    try {
        // Month 13 cannot be a date. The reader must raise an error naming the value, the section
        // and the key, rather than fall back to the null date that an absent key gives.
        e.LerIni(dfe::IniFile::FromText("[infoCadastro]\ndtObito=2024-13-01\n"));
        FAIL();
    } catch (const core::Error& ex) {
        EXPECT_STREQ(ex.what(), "'2024-13-01' não é uma data válida (seção infoCadastro, chave dtObito)");
    }
}
