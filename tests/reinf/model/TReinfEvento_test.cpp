// Event base: identifier, schema version, header and identification groups, signing
// prerequisites, schema validation against the authority's files (with xmllint beside it) and
// the XML property.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/core/Errors.h"
#include "platform/dfe/EDFeException.h"
#include "platform/dfe/RandomSource.h"
#include "platform/dfe/TDFeSSL.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TReinfEvento.h"
#include "reinf/service/TComponenteReinf.h"
#include "support/TestPki.h"

namespace {

using reinf::TReinfEvento;

// Runs a shell command and collects its standard output and error in saida. Returns the command's
// exit code, or -1 when the pipe cannot be opened or the command did not end normally, so 0 always
// means that it ran and succeeded.
int executar(const std::string& linha, std::string& saida)
{
    saida.clear();
    FILE* pipe = popen((linha + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // The buffer is not null-terminated, so the count returned by fread decides how much is taken.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        saida.append(buffer.data(), n);
    const int rc = pclose(pipe);
    // pclose gives a wait status, not the exit code itself: on Linux a command ending with 1
    // yields 256, which WEXITSTATUS turns back into 1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Reads in binary mode so that line ends and encoded characters can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string ler(const std::string& caminho)
{
    std::ifstream in(caminho, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A minimal R-1000 written through the base's groups and frame.
class TEventoTeste : public TReinfEvento {
public:
    using TReinfEvento::TReinfEvento;
    reinf::TIdeEvento ideEvento{reinf::TprocEmi::peAplicEmpregador, "Kavro 1.0"};
    reinf::TideContri ideContri;
    // Left open for the tests to change. "X9" has the expected two characters and gets through the
    // writer, so the refusal comes from the schema.
    std::string classTrib = "99";

    // The frame, with header, Id and event group, is left to GerarDocumento; the lambda supplies
    // only the content. The contributor is passed as well because the Id is built from its
    // registration number.
    bool GerarXML() override
    {
        return GerarDocumento("evtInfoContribuinte", "evtInfoContri", ideContri, [this] {
            // The schema fixes the sequence of the elements, so these calls cannot be reordered
            // freely.
            GerarIdeEvento(ideEvento);
            GerarIdeContri(ideContri);
            Gerador.wGrupo("infoContri");
            AbrirModoLancamento(reinf::TTipoOperacao::toInclusao);
            // The empty end of the period is left out of the text instead of being written as an
            // empty element.
            GerarIdePeriodo({"2024-01", ""}, "idePeriodo");
            Gerador.wGrupo("infoCadastro");
            Gerador.wCampo(dfe::TTipoCampo::tcStr, "", "classTrib", 2, 2, 1, classTrib);
            Gerador.wCampo(dfe::TTipoCampo::tcStr, "", "indEscrituracao", 1, 1, 1, "1");
            Gerador.wCampo(dfe::TTipoCampo::tcStr, "", "indDesoneracao", 1, 1, 1, "0");
            Gerador.wCampo(dfe::TTipoCampo::tcStr, "", "indAcordoIsenMulta", 1, 1, 1, "0");
            Gerador.wGrupo("contato");
            // The accents are deliberate: SaveToFileTrocaAExtensaoEGravaUtf8 expects "Jose da
            // Conceicao" in the saved file.
            Gerador.wCampo(dfe::TTipoCampo::tcStr, "", "nmCtt", 1, 70, 1, "José da Conceição");
            Gerador.wCampo(dfe::TTipoCampo::tcStr, "", "cpfCtt", 11, 11, 1, "12345678909");
            // A name starting with a slash closes the group. Groups have to be closed in the
            // reverse order of their opening.
            Gerador.wGrupo("/contato");
            Gerador.wGrupo("/infoCadastro");
            // Must name the same operation as AbrirModoLancamento, or the opening and closing tags
            // would not match.
            FecharModoLancamento(reinf::TTipoOperacao::toInclusao);
            Gerador.wGrupo("/infoContri");
        });
    }
    // The group writers on their own, for the tests of the groups.
    std::string escrever(const std::function<void()>& f)
    {
        // Clearing first keeps each case on its own; otherwise the text of earlier calls would
        // come in front of this one.
        Gerador.LimparArquivo();
        f();
        return Gerador.ArquivoFormatoXML();
    }
};

// The test certificate is made once and shared by the whole suite, while the component and the
// event are new for each test. A test may therefore change the configuration freely, but must
// leave the certificate alone.
class EventoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pki = new testsupport::TestPki();
        // Issued by the authority created just above, so the two steps cannot be swapped;
        // TearDownTestSuite deletes them in the reverse order.
        certificado = new testsupport::CertificadoEmitido(pki->emitir({}));
    }
    static void TearDownTestSuite()
    {
        delete certificado;
        delete pki;
    }

    // Gives every test a legal entity with a CNPJ, the 2_01_02 layout and the test environment.
    // Clock and random source are fixed too, which is what lets whole Ids be compared as literal
    // texts.
    void SetUp() override
    {
        componente = std::make_unique<reinf::TComponenteReinf>();
        auto& cfg = componente->Configuracoes();
        cfg.Geral().VersaoDF = reinf::TVersaoReinf::v2_01_02;
        cfg.Geral().TipoContribuinte = reinf::TContribuinte::tcPessoaJuridica;
        cfg.WebServices().Ambiente = dfe::TAmbiente::taHomologacao;
        cfg.Certificados().ArquivoPFX = certificado->pfx;
        cfg.Certificados().Senha = certificado->senha;
        // No trailing separator on purpose: the getter adds it.
        cfg.Arquivos().SetPathSchemas(std::string(KAVRO_BINARY_DIR) + "/host/Lib/Schemas/Reinf");
        // Appears in the Ids as 20240305140709.
        componente->SetRelogio(std::make_unique<core::FixedClock>(core::EncodeDateTime(2024, 3, 5, 14, 7, 9)));
        // Supplies the sequence when an event has none, so such Ids end in 00042.
        componente->SetAleatorio(std::make_unique<dfe::FixedRandom>(42));
        evento = std::make_unique<TEventoTeste>(componente.get());
        evento->ideContri.TpInsc = reinf::TtpInsc::tiCNPJ;
        evento->ideContri.NrInsc = "12345678000190";
    }

    static testsupport::TestPki* pki;
    static testsupport::CertificadoEmitido* certificado;
    // Declared before evento: members are destroyed in reverse order, so the event goes before the
    // component it was given.
    std::unique_ptr<reinf::TComponenteReinf> componente;
    std::unique_ptr<TEventoTeste> evento;
};
testsupport::TestPki* EventoTest::pki = nullptr;
testsupport::CertificadoEmitido* EventoTest::certificado = nullptr;

// Needs neither certificate nor component, hence a plain TEST outside the fixture. The constructor
// itself must refuse the null pointer.
TEST(TReinfEventoCriacao, SemComponenteLevantaAMensagem)
{
    try {
        TEventoTeste evento(nullptr);
        FAIL();
    } catch (const core::Error& e) {
        EXPECT_STREQ(e.what(), "Parâmetro AComponenteReinf precisa ser do tipo TComponenteReinf.");
    }
}

// ---- identifier -------------------------------------------------------------------------------

TEST_F(EventoTest, IdentificadorComRelogioESorteioFixos)
{
    struct Caso {
        const char* nome;
        reinf::TContribuinte contribuinte;
        reinf::TtpInsc tpInsc;
        const char* inscricao;
        int sequencial;
        const char* esperado;
    };
    using reinf::TContribuinte;
    using reinf::TtpInsc;
    // A legal entity keeps only the first 8 digits, filled with zeros to 14, even for a CPF:
    // 12345678909 becomes 12345678000000. A natural person keeps all 11 digits plus three zeros,
    // and a public body the full CNPJ. Of the sequence 123456 the last five digits, 23456, remain,
    // and 0 asks for a drawn number.
    const Caso casos[] = {
        {"exemplo: empresa, sequência sorteada 42", TContribuinte::tcPessoaJuridica, TtpInsc::tiCNPJ, "12345678000190",
         0, "ID1123456780000002024030514070900042"},
        {"sequência longa guarda os cinco últimos", TContribuinte::tcPessoaJuridica, TtpInsc::tiCNPJ, "12345678000190",
         123456, "ID1123456780000002024030514070923456"},
        {"CPF de pessoa jurídica: raiz de 8 e seis zeros", TContribuinte::tcPessoaJuridica, TtpInsc::tiCPF,
         "12345678909", 7, "ID2123456780000002024030514070900007"},
        {"pessoa física: todos os dígitos", TContribuinte::tcPessoaFisica, TtpInsc::tiCPF, "123.456.789-09", 1,
         "ID2123456789090002024030514070900001"},
        {"órgão público: CNPJ inteiro", TContribuinte::tcOrgaoPublico, TtpInsc::tiCNPJ, "12.345.678/0001-90", 1,
         "ID1123456780001902024030514070900001"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The kind of contributor comes from the configuration, while the registration type is an
        // argument. That is how a CPF can be combined with a legal entity in the third case.
        componente->Configuracoes().Geral().TipoContribuinte = c.contribuinte;
        // An Id of 36 characters already on the event would be returned unchanged, so each case
        // starts without one.
        evento->Id.clear();
        const std::string id =
            evento->GerarChaveReinf(core::EncodeDateTime(2024, 3, 5, 14, 7, 9), c.inscricao, c.sequencial, c.tpInsc);
        EXPECT_EQ(id, c.esperado);
        EXPECT_EQ(id.size(), 36u);
    }
}

// Keeps the identity of an event stable when its document is built again: a 36-character Id wins
// over date, registration number and sequence.
TEST_F(EventoTest, IdentificadorDe36CaracteresSobreviveARegeracao)
{
    evento->Id = "ID1999999990000002020010100000012345";
    // The arguments would give a quite different Id, so getting the old one back proves that they
    // were ignored.
    EXPECT_EQ(evento->GerarChaveReinf(core::EncodeDateTime(2024, 3, 5, 14, 7, 9), "12345678000190", 1,
                                      reinf::TtpInsc::tiCNPJ),
              "ID1999999990000002020010100000012345");
    ASSERT_TRUE(evento->GerarXML());
    EXPECT_EQ(evento->Id, "ID1999999990000002020010100000012345");
    evento->Id = "ID123"; // any other length is replaced
    ASSERT_TRUE(evento->GerarXML());
    // The event has no sequence of its own here, so the new Id ends in the drawn 00042.
    EXPECT_EQ(evento->Id, "ID1123456780000002024030514070900042");
}

// ---- version, header, groups ------------------------------------------------------------------

TEST_F(EventoTest, VersaoDoSchemaPorAmbiente)
{
    struct Caso {
        dfe::TAmbiente ambiente;
        reinf::TVersaoReinf versao;
        const char* esperado;
    };
    // Only the old layout in the test environment is replaced, by 2_01_02. Every other pair keeps
    // the configured version, and 2_01_01 in the test environment shows that the replacement does
    // not touch newer layouts.
    const Caso casos[] = {
        {dfe::TAmbiente::taHomologacao, reinf::TVersaoReinf::v1_05_01, "2_01_02"},
        {dfe::TAmbiente::taProducao, reinf::TVersaoReinf::v1_05_01, "1_05_01"},
        {dfe::TAmbiente::taProducao, reinf::TVersaoReinf::v2_01_02, "2_01_02"},
        {dfe::TAmbiente::taHomologacao, reinf::TVersaoReinf::v2_01_01, "2_01_01"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        componente->Configuracoes().WebServices().Ambiente = c.ambiente;
        componente->Configuracoes().Geral().VersaoDF = c.versao;
        EXPECT_EQ(evento->VersaoDoSchema(), c.esperado);
        const std::string cabecalho = evento->escrever([&] { evento->GerarCabecalhoReinf("evtInfoContribuinte"); });
        const std::string ns =
            std::string("http://www.reinf.esocial.gov.br/schemas/evtInfoContribuinte/v") + c.esperado;
        EXPECT_EQ(cabecalho, R"(<?xml version="1.0" encoding="UTF-8"?><Reinf xmlns=")" + ns + "\">");
        // Writing the header has a side effect: it leaves the namespace on the component's SSL
        // object, which therefore has to follow each change of version.
        EXPECT_EQ(componente->SSL().NameSpaceURI, ns);
    }
}

TEST_F(EventoTest, GruposDeIdentificacao)
{
    reinf::TIdeEvento2 ide2;
    ide2.ProcEmi = reinf::TprocEmi::peAplicEmpregador;
    ide2.VerProc = "1.0";
    ide2.perApur = "2024-03";
    // Filled even for the original, so that the first case proves the number is left out unless
    // the event is a correction.
    ide2.NrRecibo = "1-00-1234-1234-1";
    reinf::TIdeEvento3 ide3;
    ide3.ProcEmi = reinf::TprocEmi::peAplicEmpregador;
    ide3.VerProc = "1.0";
    ide3.dtApuracao = core::EncodeDate(2024, 3, 5);
    reinf::TideContri cpf;
    cpf.TpInsc = reinf::TtpInsc::tiCPF;
    cpf.NrInsc = "12345678909";
    reinf::TideContri empresa;
    // TpInsc is not set: its default already stands for a CNPJ and is written as 1.
    empresa.NrInsc = "12345678000190";
    empresa.infoComplContri.natJur = "2062";

    struct Caso {
        const char* nome;
        std::function<void()> escrita;
        std::string esperado;
    };
    // tpAmb is not a field filled in above; the 2 comes from the test environment chosen in SetUp.
    const std::string amb = "<tpAmb>2</tpAmb><procEmi>1</procEmi><verProc>1.0</verProc>";
    // The first flag of GerarIdeEvento2 drops the group tags together with tpAmb, procEmi and
    // verProc; the second also drops indRetif. With both off only perApur remains.
    const Caso casos[] = {
        {"original sem nrRecibo", [&] { evento->GerarIdeEvento2(ide2); },
         "<ideEvento><indRetif>1</indRetif><perApur>2024-03</perApur>" + amb + "</ideEvento>"},
        {"retificação com nrRecibo",
         [&] {
             // Works on a copy, because the later cases share ide2 and expect it to be an original
             // still.
             auto r = ide2;
             r.indRetif = reinf::TIndRetificacao::trRetificacao;
             evento->GerarIdeEvento2(r);
         },
         "<ideEvento><indRetif>2</indRetif><nrRecibo>1-00-1234-1234-1</nrRecibo><perApur>2024-03</perApur>" + amb
             + "</ideEvento>"},
        {"sem grupo", [&] { evento->GerarIdeEvento2(ide2, false); },
         "<indRetif>1</indRetif><perApur>2024-03</perApur>"},
        {"sem grupo nem retif", [&] { evento->GerarIdeEvento2(ide2, false, false); }, "<perApur>2024-03</perApur>"},
        {"R-3010", [&] { evento->GerarIdeEvento3(ide3); },
         "<ideEvento><indRetif>1</indRetif><dtApuracao>2024-03-05</dtApuracao>" + amb + "</ideEvento>"},
        {"CPF inteiro", [&] { evento->GerarIdeContri(cpf); },
         "<ideContri><tpInsc>2</tpInsc><nrInsc>12345678909</nrInsc></ideContri>"},
        {"raiz do CNPJ e natureza jurídica", [&] { evento->GerarIdeContri(empresa); },
         "<ideContri><tpInsc>1</tpInsc><nrInsc>12345678</nrInsc><infoComplContri><natJur>2062</natJur>"
         "</infoComplContri></ideContri>"},
        {"alteração", [&] { evento->AbrirModoLancamento(reinf::TTipoOperacao::toAlteracao); }, "<alteracao>"},
        {"inclusão", [&] { evento->AbrirModoLancamento(reinf::TTipoOperacao::toInclusao); }, "<inclusao>"},
        {"fecha exclusão", [&] { evento->FecharModoLancamento(reinf::TTipoOperacao::toExclusao); }, "</exclusao>"},
        {"período sem fim",
         [&] {
             // The group name is an argument, so the same writer serves both idePeriodo and
             // novaValidade.
             evento->GerarIdePeriodo({"2024-01", ""}, "novaValidade");
         },
         "<novaValidade><iniValid>2024-01</iniValid></novaValidade>"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(evento->escrever(c.escrita), c.esperado);
    }
}

// ---- signing and validation -------------------------------------------------------------------

TEST_F(EventoTest, GeraAssinaEValidaNoSchemaDaReceita)
{
    ASSERT_TRUE(evento->GerarXML());
    // Generation copies the layout version from the configuration to the event.
    EXPECT_EQ(evento->VersaoDF, reinf::TVersaoReinf::v2_01_02);
    const std::string assinado = evento->Assinar(evento->XML(), "evtInfoContri");
    EXPECT_EQ(assinado, evento->XMLAssinado);
    // Despite its name the field holds the signed text after signing, not the one that went in.
    EXPECT_EQ(evento->XMLOriginal, evento->XMLAssinado);
    // The declaration must stay at the very front of the signed text.
    EXPECT_EQ(assinado.rfind(R"(<?xml version="1.0" encoding="UTF-8"?><Reinf xmlns=")", 0), 0u);
    EXPECT_NO_THROW(evento->Validar(reinf::TReinfSchema::schevtInfoContribuinte));
    EXPECT_TRUE(evento->ErroValidacao.empty());
}

// Validates the same bad document with the schema details switched off and on, then lets xmllint
// judge the bad and the corrected document against the same schema file.
TEST_F(EventoTest, FalhaDeValidacaoComAMensagemExataEOXmllintConcorda)
{
    evento->classTrib = "X9";
    ASSERT_TRUE(evento->GerarXML());
    evento->Assinar(evento->XML(), "evtInfoContri");
    const std::string curta = "Falha na validação dos dados do evento: evtInfoContribuinte-v2_01_02\r\n";

    componente->Configuracoes().Geral().ExibirErroSchema = false;
    try {
        evento->Validar(reinf::TReinfSchema::schevtInfoContribuinte);
        FAIL();
    } catch (const reinf::EReinfException& e) {
        // With the details off the exception carries the short message alone, so it can be
        // compared whole.
        EXPECT_EQ(std::string(e.what()), curta);
    }
    componente->Configuracoes().Geral().ExibirErroSchema = true;
    try {
        evento->Validar(reinf::TReinfSchema::schevtInfoContribuinte);
        FAIL();
    } catch (const reinf::EReinfException& e) {
        EXPECT_EQ(std::string(e.what()), evento->ErroValidacaoCompleto);
        // ErroValidacao stays short even with the details on; only the exception and
        // ErroValidacaoCompleto grow.
        EXPECT_EQ(evento->ErroValidacao, curta);
        // The short message already ends in a line break, so the second one leaves a blank line
        // before the details.
        EXPECT_EQ(evento->ErroValidacaoCompleto.rfind(curta + "\r\n", 0), 0u);
        EXPECT_NE(evento->ErroValidacaoCompleto.find("classTrib"), std::string::npos) << e.what();
    }

    // xmllint reads the same files and gives the same verdicts.
    const std::string pasta = componente->Configuracoes().Arquivos().PathSchemas();
    // The name can be appended directly because PathSchemas() returns the folder with its trailing
    // separator.
    const std::string xsd = pasta + "evtInfoContribuinte-v2_01_02.xsd";
    const auto arquivo = std::filesystem::path(pki->pasta()) / "invalido.xml";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // xmllint opens it.
    std::ofstream(arquivo, std::ios::binary) << evento->XMLAssinado;
    std::string saida;
    // With --nonet nothing is fetched from the network, so the schemas this one refers to must be
    // found locally. Any code but 0 counts as a refusal here.
    EXPECT_NE(executar("xmllint --noout --nonet --schema " + xsd + " " + arquivo.string(), saida), 0) << saida;

    evento->classTrib = "99";
    evento->Id.clear();
    ASSERT_TRUE(evento->GerarXML());
    // The earlier signature covers the text with "X9", so the corrected document needs a new one.
    evento->Assinar(evento->XML(), "evtInfoContri");
    EXPECT_NO_THROW(evento->Validar(reinf::TReinfSchema::schevtInfoContribuinte));
    std::ofstream(arquivo, std::ios::binary) << evento->XMLAssinado;
    EXPECT_EQ(executar("xmllint --noout --nonet --schema " + xsd + " " + arquivo.string(), saida), 0) << saida;
}

TEST_F(EventoTest, LayoutAntigoEmHomologacaoUsaOSchema2_01_02)
{
    componente->Configuracoes().Geral().VersaoDF = reinf::TVersaoReinf::v1_05_01;
    ASSERT_TRUE(evento->GerarXML());
    // The closing quote in the search makes sure that the namespace ends with this version.
    EXPECT_NE(evento->XML().find("evtInfoContribuinte/v2_01_02\""), std::string::npos);
    // Validar picks the schema file by the same rule that chose the namespace. If the two
    // disagreed, the document would be refused, as happens in production below.
    EXPECT_NO_THROW(evento->Validar(reinf::TReinfSchema::schevtInfoContribuinte));

    // In production the same layout names the 1_05_01 file (whose namespace this document lacks).
    componente->Configuracoes().WebServices().Ambiente = dfe::TAmbiente::taProducao;
    componente->Configuracoes().Geral().ExibirErroSchema = false;
    try {
        evento->Validar(reinf::TReinfSchema::schevtInfoContribuinte);
        FAIL();
    } catch (const reinf::EReinfException& e) {
        // The exact text names the file that was chosen, which is why the schema details were
        // switched off.
        EXPECT_STREQ(e.what(), "Falha na validação dos dados do evento: evtInfoContribuinte-v1_05_01\r\n");
    }
}

// A schema file that cannot be found counts as a failed validation, never as a pass, and the
// message names the file.
TEST_F(EventoTest, SchemaAusenteEFalhaDeValidacao)
{
    ASSERT_TRUE(evento->GerarXML());
    try {
        evento->Validar(reinf::TReinfSchema::schevtPgtosDivs); // no such file in the folder
        FAIL();
    } catch (const reinf::EReinfException& e) {
        EXPECT_NE(std::string(e.what()).find("evtPgtosDivs-v2_01_02.xsd"), std::string::npos) << e.what();
    }
}

// Validation works on the signed text, so Validar signs by itself when XMLAssinado is empty. The
// caller then finds the signed document in XML().
TEST_F(EventoTest, ValidarSemAssinaturaAssinaAntes)
{
    ASSERT_TRUE(evento->GerarXML());
    ASSERT_TRUE(evento->XMLAssinado.empty());
    EXPECT_NO_THROW(evento->Validar(reinf::TReinfSchema::schevtInfoContribuinte));
    EXPECT_NE(evento->XML().find("<Signature "), std::string::npos);
    EXPECT_EQ(evento->XML(), evento->XMLAssinado);
}

// The signature needs SHA-256, so Assinar checks both library settings before it starts. The first
// two cases fail on the cryptographic library, the last two pass that check and fail on the XML
// library.
TEST_F(EventoTest, BibliotecasDeAssinaturaExigidas)
{
    ASSERT_TRUE(evento->GerarXML());
    const std::string semAssinatura = evento->XML();
    struct Caso {
        dfe::TSSLCryptLib crypt;
        dfe::TSSLXmlSignLib xml;
        const char* mensagem;
    };
    const Caso casos[] = {
        {dfe::TSSLCryptLib::cryNone, dfe::TSSLXmlSignLib::xsLibXml2,
         "Necessário DigestMethod Algorithm SHA256. use cryOpenSSL ou cryWinCrypt na propriedade SSLCryptLib."},
        {dfe::TSSLCryptLib::cryCapicom, dfe::TSSLXmlSignLib::xsLibXml2,
         "Necessário DigestMethod Algorithm SHA256. use cryOpenSSL ou cryWinCrypt na propriedade SSLCryptLib."},
        {dfe::TSSLCryptLib::cryWinCrypt, dfe::TSSLXmlSignLib::xsNone,
         "Necessário DigestMethod Algorithm SHA256. use xsXmlSec ou xsLibXml2 na propriedade SSLXmlSignLib."},
        {dfe::TSSLCryptLib::cryWinCrypt, dfe::TSSLXmlSignLib::xsMsXml,
         "Necessário DigestMethod Algorithm SHA256. use xsXmlSec ou xsLibXml2 na propriedade SSLXmlSignLib."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        componente->Configuracoes().Geral().SSLCryptLib = c.crypt;
        componente->Configuracoes().Geral().SSLXmlSignLib = c.xml;
        try {
            evento->Assinar(evento->XML(), "evtInfoContri");
            FAIL();
        } catch (const reinf::EReinfException& e) {
            EXPECT_STREQ(e.what(), c.mensagem);
        }
        // A refused setting must leave the event as it was: the text unsigned and XMLAssinado
        // still empty, so signing can be tried again.
        EXPECT_EQ(evento->XML(), semAssinatura);
        EXPECT_TRUE(evento->XMLAssinado.empty());
    }
    // The transmitter's Windows settings run on the one implementation there is.
    componente->Configuracoes().Geral().SSLCryptLib = dfe::TSSLCryptLib::cryWinCrypt;
    componente->Configuracoes().Geral().SSLXmlSignLib = dfe::TSSLXmlSignLib::xsLibXml2;
    EXPECT_NO_THROW(evento->Assinar(evento->XML(), "evtInfoContri"));
}

// A wrong password shows only when the certificate is needed: GerarXML still succeeds, and Assinar
// lets the certificate error through with its own type and text.
TEST_F(EventoTest, ErroDoCertificadoPassaSemMudanca)
{
    componente->Configuracoes().Certificados().Senha = "errada";
    ASSERT_TRUE(evento->GerarXML());
    try {
        evento->Assinar(evento->XML(), "evtInfoContri");
        FAIL();
    } catch (const dfe::EDFeException& e) {
        EXPECT_EQ(std::string(e.what()), "Senha do certificado inválida ou arquivo danificado: " + certificado->pfx);
    }
}

// SetXML takes two paths. An unsigned document has its Id read, is signed and then validated; one
// that is already signed is stored without any of these steps.
TEST_F(EventoTest, PropriedadeXMLAssinaEValidaDocumentoDeFora)
{
    ASSERT_TRUE(evento->GerarXML());
    const std::string semAssinatura = evento->XML();

    auto outro = std::make_unique<TEventoTeste>(componente.get());
    outro->SetXML(semAssinatura);
    // Read from the text, as this event was given neither a contributor nor a sequence.
    EXPECT_EQ(outro->Id, "ID1123456780000002024030514070900042");
    EXPECT_NE(outro->XML().find("<Signature "), std::string::npos);
    EXPECT_EQ(outro->XML(), outro->XMLAssinado);

    // A signed document is only stored; Id keeps its value.
    auto terceiro = std::make_unique<TEventoTeste>(componente.get());
    terceiro->Id = "guardado";
    terceiro->SetXML(outro->XML());
    EXPECT_EQ(terceiro->XML(), outro->XML());
    EXPECT_EQ(terceiro->Id, "guardado");
    // Empty although XML() holds a signed text: the field is filled only when the event signs by
    // itself.
    EXPECT_TRUE(terceiro->XMLAssinado.empty());

    // An unsigned document that fails its schema raises the validation failure.
    std::string ruim = semAssinatura;
    // "<classTrib>99" is 13 characters long: 11 for the tag and 2 for the value. Only the value
    // changes.
    ruim.replace(ruim.find("<classTrib>99"), 13, "<classTrib>X9");
    auto quarto = std::make_unique<TEventoTeste>(componente.get());
    EXPECT_THROW(quarto->SetXML(ruim), reinf::EReinfException);
    // The signature comes before the validation, so the signed text remains after the failure.
    EXPECT_FALSE(quarto->XMLAssinado.empty());
}

TEST_F(EventoTest, SaveToFileTrocaAExtensaoEGravaUtf8)
{
    ASSERT_TRUE(evento->GerarXML());
    // The .txt ending is there to be replaced: the file is read back below as evento.xml.
    const std::string base = pki->pasta() + "/evento.txt";
    evento->SaveToFile(base);
    const std::string gravado = ler(pki->pasta() + "/evento.xml");
    EXPECT_EQ(gravado, evento->XML());
    EXPECT_NE(gravado.find("Jose da Conceicao"), std::string::npos); // the writer removed the accents
}

// A second run must start from a clean writer and keep the Id. If the writer were not cleared, the
// text would hold the document twice.
TEST_F(EventoTest, GerarDuasVezesDaUmDocumento)
{
    ASSERT_TRUE(evento->GerarXML());
    const std::string primeiro = evento->XML();
    ASSERT_TRUE(evento->GerarXML());
    EXPECT_EQ(evento->XML(), primeiro);
}

} // namespace

namespace {

// Every schema name the event base can build for a published layout is in the schema folder.
TEST(PastaDeSchemasReinf, TemOArquivoDeCadaEventoPorLayout)
{
    using reinf::TTipoEvento;
    const std::string pasta = std::string(KAVRO_BINARY_DIR) + "/host/Lib/Schemas/Reinf/";
    // R-2070 is not in this list: SchemaAusenteEFalhaDeValidacao relies on its schema,
    // evtPgtosDivs, being absent from the folder.
    const TTipoEvento todos[] = {TTipoEvento::teR1000, TTipoEvento::teR2099, TTipoEvento::teR1070, TTipoEvento::teR2010,
                                 TTipoEvento::teR2020, TTipoEvento::teR2030, TTipoEvento::teR2040, TTipoEvento::teR2050,
                                 TTipoEvento::teR2055, TTipoEvento::teR2060, TTipoEvento::teR2098, TTipoEvento::teR3010,
                                 TTipoEvento::teR9000, TTipoEvento::teR1050, TTipoEvento::teR4010, TTipoEvento::teR4020,
                                 TTipoEvento::teR4040, TTipoEvento::teR4080, TTipoEvento::teR4099, TTipoEvento::teR9001,
                                 TTipoEvento::teR9005, TTipoEvento::teR9011, TTipoEvento::teR9015};
    // These ten have no schema under 1_05_01 and are skipped for that version only. The loops thus
    // look for 23 + 23 + 13 = 59 files.
    const TTipoEvento semLayoutAntigo[] = {TTipoEvento::teR1050, TTipoEvento::teR4010, TTipoEvento::teR4020,
                                           TTipoEvento::teR4040, TTipoEvento::teR4080, TTipoEvento::teR4099,
                                           TTipoEvento::teR9001, TTipoEvento::teR9005, TTipoEvento::teR9011,
                                           TTipoEvento::teR9015};
    for (const char* versao : {"2_01_02", "2_01_01", "1_05_01"}) {
        for (TTipoEvento tipo : todos) {
            if (std::string(versao) == "1_05_01"
                && std::find(std::begin(semLayoutAntigo), std::end(semLayoutAntigo), tipo) != std::end(semLayoutAntigo))
                continue;
            // Builds the name as the validation messages show it, for example
            // evtInfoContribuinte-v2_01_02.xsd for R-1000.
            const std::string nome =
                reinf::SchemaReinfToStr(reinf::TipoEventoToSchemaReinf(tipo)) + "-v" + versao + ".xsd";
            SCOPED_TRACE(reinf::TipoEventoToStr(tipo) + " " + nome);
            // EXPECT instead of ASSERT lets the loops go on, so one run reports every missing
            // file.
            EXPECT_TRUE(std::filesystem::is_regular_file(pasta + nome));
        }
    }
    // The signature schema carries no layout version in its name, so it is checked once, outside
    // the loops.
    EXPECT_TRUE(std::filesystem::is_regular_file(pasta + "xmldsig-core-schema.xsd"));
}

} // namespace
