// Shared set-up of the event tests: a component with a fixed clock and sequence, the schema
// folder built from the schema map, the test certificate, a full R-1000, and the command-line
// checks (xmllint, xmlsec1).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/core/TDateTime.h"
#include "platform/dfe/RandomSource.h"
#include "reinf/model/ReinfR1000.h"
#include "reinf/service/TComponenteReinf.h"
#include "support/TestPki.h"

namespace reinfteste {

namespace fs = std::filesystem;

inline std::string lerArquivo(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void gravarArquivo(const fs::path& p, const std::string& texto)
{
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << texto;
}

/// Exit status of a shell command, its output (stdout and stderr) in `saida`.
inline int executar(const std::string& comando, std::string& saida)
{
    saida.clear();
    FILE* p = popen((comando + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        saida.append(buf, n);
    const int rc = pclose(p);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

/// A fresh folder under the temporary folder; every one made by the program is removed at its end.
inline fs::path pastaTemporaria(const std::string& nome)
{
    static const struct Raiz {
        fs::path p = fs::temp_directory_path() / ("kavro-reinf-testes-" + std::to_string(::getpid()));
        ~Raiz()
        {
            std::error_code ec;
            fs::remove_all(p, ec);
        }
    } raiz;
    fs::path p = raiz.p / nome;
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

/// The product's schema folder of the build (the authority's files under the names the code
/// builds, copied by the build).
inline fs::path pastaSchemas() { return fs::path(KAVRO_BINARY_DIR) / "host" / "Lib" / "Schemas" / "Reinf"; }

/// The authority's schema of R-1000 for a layout (the file the code validates against).
inline std::string xsdR1000(const std::string& versao)
{
    return (pastaSchemas() / ("evtInfoContribuinte-v" + versao + ".xsd")).string();
}

/// 2024-03-05 14:07:09, the moment of the identifier example.
inline core::TDateTime momentoFixo() { return core::EncodeDateTime(2024, 3, 5, 14, 7, 9); }

/// An environment variable, empty when unset.
inline std::string ambiente(const char* nome)
{
    const char* v = std::getenv(nome);
    return v ? v : "";
}

/// The folder of the tests against another server (KAVRO_REINF_TESTE_PASTA), empty when unset.
inline std::string pastaOutroServidor() { return ambiente("KAVRO_REINF_TESTE_PASTA"); }

/// One test PKI and company certificate for the whole program. With a folder for another server,
/// its CA ("ca.pem") and the client certificate ("cliente.pfx") are the ones kept there, made by
/// the first program that needs them, so a server started on that CA accepts every program.
struct Pki {
    testsupport::TestPki pki{pastaOutroServidor()};
    testsupport::CertificadoEmitido certificado = pki.emitirNaPasta(opcoesCliente());
    static Pki& instancia()
    {
        static Pki p;
        return p;
    }

private:
    static testsupport::OpcoesCertificado opcoesCliente()
    {
        testsupport::OpcoesCertificado o;
        if (!pastaOutroServidor().empty())
            o.nome = "cliente";
        return o;
    }
};

/// The database folder of the running test against another server: "<folder>/erp/<suite>.<test>"
/// (a "/" of a parameterised name as "-"), made afresh for the test and left after it, so tests
/// run side by side never touch each other's months.
inline fs::path bancoDoTeste()
{
    const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
    std::string nome = std::string(t->test_suite_name()) + "." + t->name();
    for (char& c : nome)
        if (c == '/')
            c = '-';
    const fs::path p = fs::path(pastaOutroServidor()) / "erp" / nome;
    fs::remove_all(p);
    fs::create_directories(p.parent_path());
    return p;
}

/// The fake authority's server certificate, from the same test PKI.
inline const testsupport::CertificadoServidor& servidor()
{
    static const testsupport::CertificadoServidor s = Pki::instancia().pki.emitirServidor(false, "servidor");
    return s;
}

/// A Reinf component as the transmitter configures it, with a fixed clock and sequence draw 42.
inline std::unique_ptr<reinf::TComponenteReinf> novoComponente(reinf::TVersaoReinf versao)
{
    auto c = std::make_unique<reinf::TComponenteReinf>();
    auto& cfg = c->Configuracoes();
    cfg.Geral().VersaoDF = versao;
    cfg.Geral().IdContribuinte = "12345678000190";
    cfg.Geral().TipoContribuinte = reinf::TContribuinte::tcPessoaJuridica;
    cfg.Geral().SSLCryptLib = dfe::TSSLCryptLib::cryWinCrypt;
    cfg.Geral().SSLXmlSignLib = dfe::TSSLXmlSignLib::xsLibXml2;
    cfg.WebServices().Ambiente = dfe::TAmbiente::taProducao;
    cfg.Arquivos().SetPathSchemas(pastaSchemas().string());
    cfg.Certificados().ArquivoPFX = Pki::instancia().certificado.pfx;
    cfg.Certificados().Senha = Pki::instancia().certificado.senha;
    c->SetRelogio(std::make_unique<core::FixedClock>(momentoFixo()));
    c->SetAleatorio(std::make_unique<dfe::FixedRandom>(42));
    return c;
}

/// A complete R-1000 in the given mode, with every field set.
inline void preencherR1000(ReinfR1000::TevtInfoContri& e, reinf::TTipoOperacao modo)
{
    using namespace reinf;
    e.ModoLancamento = modo;
    e.ideEvento.ProcEmi = TprocEmi::peAplicEmpregador;
    e.ideEvento.VerProc = "KAVRO 1.0";
    e.ideContri.TpInsc = TtpInsc::tiCNPJ;
    e.ideContri.NrInsc = "12345678000190";
    e.infoContribuinte.idePeriodo.IniValid = "2024-01";
    e.infoContribuinte.idePeriodo.FimValid = "2024-12";
    if (modo == TTipoOperacao::toExclusao)
        return;
    auto& c = e.infoContribuinte.infoCadastro();
    c.ClassTrib = TpClassTrib::ct99;
    c.indEscrituracao = TindEscrituracao::ieObrig;
    c.indDesoneracao = TindDesoneracao::idNaoAplic;
    c.indAcordoIsenMulta = TindAcordoIsenMulta::aiSemAcordo;
    c.indSitPJ = TindSitPJ::spNormal;
    c.indUniao = "0";
    c.dtTransfFinsLucr = core::EncodeDate(2023, 6, 30);
    c.Contato.NmCtt = "João da Silva & Filhos";
    c.Contato.CpfCtt = "12345678909";
    c.Contato.FoneFixo = "1133334444";
    c.Contato.FoneCel = "11999998888";
    c.Contato.Email = "joao@exemplo.com.br";
    auto& sh = c.SoftwareHouse.New();
    sh.CnpjSoftHouse = "98765432000198";
    sh.NmRazao = "Kavro Sistemas Ltda";
    sh.NmCont = "Maria Souza";
    sh.Telefone = "1140041234";
    sh.email = "suporte@kavro.com.br";
    if (modo == TTipoOperacao::toAlteracao) {
        e.infoContribuinte.novaValidade().IniValid = "2025-01";
    }
}

/// The message of what the action raised, "sem erro" when it raised nothing.
inline std::string erroDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "sem erro";
}

/// The element content of the first `<nome>` in the text ("" when absent), for short checks.
inline bool contem(const std::string& xml, const std::string& trecho) { return xml.find(trecho) != std::string::npos; }

/// xmllint's verdict on a document and a schema file; the messages in `saida`.
inline bool xmllintValida(const std::string& xml, const std::string& xsd, std::string& saida)
{
    const fs::path doc = pastaTemporaria("xmllint") / "doc.xml";
    gravarArquivo(doc, xml);
    return executar("xmllint --noout --nonet --schema '" + xsd + "' '" + doc.string() + "'", saida) == 0;
}

/// xmlsec1's verdict on a signed document, trusting the test CA; `elemento` carries the "id".
inline bool xmlsecVerifica(const std::string& xml, const std::string& elemento, std::string& saida)
{
    const fs::path doc = pastaTemporaria("xmlsec") / "doc.xml";
    gravarArquivo(doc, xml);
    return executar("xmlsec1 --verify --trusted-pem '" + Pki::instancia().pki.caPem() + "' --id-attr:id " + elemento
                        + " '" + doc.string() + "'",
                    saida)
        == 0;
}

} // namespace reinfteste
