// The DFe component base: log hook, "ERRO: " logging with raising, secret masking, service
// table lookup, clock and random source.
#include "platform/dfe/TComponenteDFe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dfe/EDFeException.h"
#include "platform/dfe/TDFeSSL.h"

using namespace dfe;

namespace {

// The smallest concrete component: it supplies the names and the service table that the base asks
// for through virtual methods. The table is a plain member, which the address search reads through
// ServicosEmbutidos.
class ComponenteDeTeste : public TComponenteDFe {
public:
    ComponenteDeTeste() : TComponenteDFe(std::make_unique<TConfiguracoes>()) {}
    std::string GetNomeModeloDFe() const override { return "Teste"; }
    std::string GetNameSpaceURI() const override { return "urn:teste"; }
    std::string ServicosEmbutidos() const override { return tabela; }
    // Several entries are irregular on purpose: a trailing blank after u140, a key in lower case,
    // a version that is no number, an empty address, and a section whose key has no version.
    std::string tabela = "; tabela\r\n[P]\r\nServ_1.30=u130\r\nServ_1.40=u140 \r\nserv_2.10=u210\r\nServ_abc=lixo\r\n"
                         "Outro=o\r\nServ_9.99=\r\n[Q]\r\nServ=sem-versao\r\n";
};

} // namespace

TEST(TComponenteDFe, GerarExceptionRegistraERROELevanta)
{
    ComponenteDeTeste comp;
    std::vector<std::string> linhas;
    // The hook leaves its second argument untouched, which means not handled, so the exception
    // follows the log line.
    comp.OnGerarLog = [&](const std::string& m, bool&) { linhas.push_back(m); };
    try {
        comp.GerarException("Falha no envio");
        FAIL() << "no exception";
    } catch (const EDFeException& e) {
        // The prefix belongs to the log line only; the exception carries the bare message.
        EXPECT_STREQ(e.what(), "Falha no envio");
    }
    EXPECT_EQ(linhas, (std::vector<std::string>{"ERRO: Falha no envio"}));

    // A hook that marks the line handled stops the raise.
    comp.OnGerarLog = [&](const std::string&, bool& tratado) { tratado = true; };
    EXPECT_NO_THROW(comp.GerarException("tratado"));
}

TEST(TComponenteDFe, SegredosNuncaSaemEmClaro)
{
    ComponenteDeTeste comp;
    comp.Configuracoes().Certificados().Senha = "s3nh@PFX";
    comp.Configuracoes().WebServices().ProxyPass = "pr0xy";
    comp.Configuracoes().WebServices().Visualizar = true;
    std::vector<std::string> linhas, exibidas;
    comp.OnGerarLog = [&](const std::string& m, bool&) { linhas.push_back(m); };
    comp.OnExibirMensagem = [&](const std::string& m) { exibidas.push_back(m); };
    // The second argument asks for the message to be shown as well as logged.
    comp.FazerLog("abrindo com s3nh@PFX via pr0xy", true);
    EXPECT_THROW(comp.GerarException("senha s3nh@PFX recusada"), EDFeException);
    try {
        comp.GerarException("senha s3nh@PFX recusada");
    } catch (const EDFeException& e) {
        // The mask has four asterisks whatever the length of the secret, so it does not reveal
        // that length. The text of the exception is masked just like the log line.
        EXPECT_STREQ(e.what(), "senha **** recusada");
    }
    for (const auto& l : linhas) {
        EXPECT_EQ(l.find("s3nh@PFX"), std::string::npos) << l;
        EXPECT_EQ(l.find("pr0xy"), std::string::npos) << l;
    }
    // Only the FazerLog message was shown. The two raised errors reached the log but not this
    // hook, even with Visualizar on.
    EXPECT_EQ(exibidas, (std::vector<std::string>{"abrindo com **** via ****"}));

    // Without Visualizar nothing is shown, but it is still logged.
    comp.Configuracoes().WebServices().Visualizar = false;
    comp.FazerLog("aviso", true);
    EXPECT_EQ(exibidas.size(), 1u);
    EXPECT_EQ(linhas.back(), "aviso");
}

TEST(TComponenteDFe, BuscaDoEnderecoPorVersao)
{
    ComponenteDeTeste comp;
    struct Caso {
        const char* secao;
        const char* servico;
        double versao;
        const char* url;
    };
    // The search takes the exact version first, then the highest one not above it, then the plain
    // service name. For 1.32 the candidates 1.40 and 2.10 are too high, so 1.30 wins. For 1.2
    // every version is too high and P has no plain key, so the result is an empty string and not
    // an exception.
    const Caso casos[] = {
        {"P", "Serv", 1.3, "u130"}, // exact key
        {"p", "serv", 1.4, "u140"}, // names without case, value trimmed
        {"P", "Serv", 1.5, "u140"}, // highest version not above
        {"P", "Serv", 1.32, "u130"},      {"P", "Serv", 2.22, "u210"},
        {"P", "Serv", 9.99, "u210"}, // the exact key is empty: the search goes on
        {"P", "Serv", 1.2, ""}, // nothing at or below, no plain key
        {"Q", "Serv", 1.3, "sem-versao"}, // the key equal to the service name
        {"X", "Serv", 1.3, ""}, // section missing
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.secao) + " " + std::to_string(c.versao));
        EXPECT_EQ(comp.LerURLDeParams(c.secao, c.servico, c.versao), c.url);
    }
    // The table has nothing for this model and state, and the requested version comes back
    // unchanged.
    EXPECT_DOUBLE_EQ(comp.LerVersaoDeParams("Teste", "SP", TAmbiente::taProducao, "Serv", 1.51), 1.51);
}

TEST(TComponenteDFe, RelogioEAleatorioInjetaveis)
{
    ComponenteDeTeste comp;
    const auto momento = core::EncodeDateTime(2024, 3, 5, 14, 7, 9);
    auto relogio = std::make_unique<core::FixedClock>(momento);
    // The component takes ownership of the clock, so the local pointer is empty from here on.
    comp.SetRelogio(std::move(relogio));
    EXPECT_EQ(comp.Relogio().now(), momento);

    comp.SetAleatorio(std::make_unique<FixedRandom>(42));
    EXPECT_EQ(comp.Aleatorio().next(99999), 42);

    // The same seed gives the same series; no global generator is involved.
    SeededRandom a(7), b(7);
    // The calls alternate between the two generators, so any state shared by them would make the
    // series drift apart.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a.next(99999), b.next(99999));
    SeededRandom c(7);
    // The upper bound is exclusive: next(99999) gives 0 to 99998.
    for (int i = 0; i < 100; ++i) {
        const int n = c.next(99999);
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 99999);
    }
}

TEST(TComponenteDFe, PadroesDaConfiguracao)
{
    TConfiguracoes c;
    EXPECT_FALSE(c.Geral().Salvar);
    EXPECT_TRUE(c.Geral().ExibirErroSchema);
    EXPECT_EQ(c.Geral().FormatoAlerta, "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    EXPECT_EQ(c.WebServices().TimeOut, 5000);
    // An untouched configuration points at the test environment; production has to be chosen
    // explicitly.
    EXPECT_EQ(c.WebServices().Ambiente, TAmbiente::taHomologacao);
    EXPECT_TRUE(c.Certificados().VerificarValidade);
    EXPECT_EQ(c.Arquivos().PathSchemas(), "");
    c.Arquivos().SetPathSchemas("/opt/app\\Lib\\Schemas\\Reinf");
    EXPECT_EQ(c.Arquivos().PathSchemas(), "/opt/app/Lib/Schemas/Reinf/");
    const std::string docs = c.Arquivos().PathSalvar();
    // The start of the path depends on the machine, so only its last five characters are compared.
    EXPECT_EQ(docs.substr(docs.size() - 5), "Docs/");
    EXPECT_EQ(TpAmbToStr(TAmbiente::taProducao), "1");
    EXPECT_EQ(TpAmbToStr(TAmbiente::taHomologacao), "2");
    bool ok = false;
    EXPECT_EQ(StrToTpAmb(ok, "2"), TAmbiente::taHomologacao);
    EXPECT_TRUE(ok);
    // An unknown code still returns a value, and that value is production. Callers must look at ok
    // before using the result.
    EXPECT_EQ(StrToTpAmb(ok, "3"), TAmbiente::taProducao);
    EXPECT_FALSE(ok);
}
