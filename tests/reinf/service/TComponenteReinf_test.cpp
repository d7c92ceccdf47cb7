// The Reinf transmission component: defaults, settings copy and INI round trip, service table,
// schema version texts, status, and the number texts under a comma-decimal locale.
#include "reinf/service/TComponenteReinf.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/EDFeException.h"
#include "platform/dfe/IniFile.h"
#include "platform/dfe/TDFeSSL.h"
#include "reinf/model/EReinfException.h"
#include "support/ScopedLocale.h"

using namespace reinf;

namespace {

// A text unlikely to occur by chance, so finding it anywhere in a written file means that the
// password was saved.
constexpr const char* kSenha = "Segr3do-Do-Certificado!";

// The process id keeps parallel runs apart, and the folder is emptied first in case an aborted run
// left files behind. Two tests in one process need different names, or the second would wipe the
// folder of the first.
std::string pastaTemporaria(const std::string& nome)
{
    auto p = std::filesystem::temp_directory_path() / ("kavro-dfe-" + nome + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

/// A configuration with every Reinf key and every platform key away from its default.
void configurarTudo(TConfiguracoesReinf& c)
{
    auto& g = c.Geral();
    // IniGuardaTodasAsChavesESemSenha expects this value and the contributor type below by their
    // ordinals, 6 and 1; changing either here means changing that test.
    g.VersaoDF = TVersaoReinf::v2_01_02;
    g.IdContribuinte = "12345678000190";
    g.TipoContribuinte = TContribuinte::tcOrgaoPublico;
    g.IdTransmissor = "98765432000110";
    g.NameSpaceServico = "http://exemplo.test/servico/";
    g.NameSpaceSchemas = "http://exemplo.test/schemas/";
    g.HostSoapProducao = "https://soap-p.test";
    g.HostSoapHomologacao = "https://soap-h.test";
    g.HostRestProducao = "https://rest-p.test";
    g.HostRestHomologacao = "https://rest-h.test";
    g.Salvar = true;
    g.ExibirErroSchema = false;
    g.FormatoAlerta = "%TAG% - %MSG%";
    g.FormaEmissao = dfe::TFormaEmissao::teContingencia;
    g.RetirarAcentos = false;
    g.RetirarEspacos = false;
    g.IdentarXML = true;
    g.SSLLib = dfe::TSSLLib::libWinCrypt;
    g.SSLCryptLib = dfe::TSSLCryptLib::cryWinCrypt;
    g.SSLHttpLib = dfe::TSSLHttpLib::httpWinHttp;
    g.SSLXmlSignLib = dfe::TSSLXmlSignLib::xsLibXml2;
    auto& a = c.Arquivos();
    a.PathReinf = "/srv/reinf/base";
    a.EmissaoPathReinf = true;
    a.SetPathSchemas("/opt/kavro/Lib/Schemas/Reinf");
    a.SetPathSalvar("/srv/reinf/docs");
    a.Salvar = true;
    a.IniServicos = "/etc/kavro/servicos.ini";
    a.SepararPorCNPJ = true;
    a.SepararPorMes = true;
    a.AdicionarLiteral = true;
    auto& w = c.WebServices();
    w.Ambiente = dfe::TAmbiente::taProducao;
    w.UF = "PR";
    w.Visualizar = true;
    w.Salvar = true;
    w.TimeOut = 5000;
    w.Tentativas = 2;
    w.IntervaloTentativas = 2000;
    w.AguardarConsultaRet = 2000;
    w.AjustaAguardaConsultaRet = true;
    w.ProxyHost = "proxy.test";
    w.ProxyPort = "3128";
    w.ProxyUser = "usuario";
    w.ProxyPass = "Senha-Do-Proxy-77";
    auto& cert = c.Certificados();
    cert.ArquivoPFX = "/srv/certs/empresa.pfx";
    cert.Senha = kSenha;
    cert.NumeroSerie = "0A1B2C";
    cert.VerificarValidade = false;
    cert.ArquivoCAs = "/srv/certs/icp-brasil.pem";
}

/// Every setting that the INI carries, as text, for comparing two configurations.
std::string retrato(const TConfiguracoesReinf& c)
{
    // The enumerations are cast because a scoped enumeration has no stream output of its own. A
    // setting added to the INI has to be added here too, otherwise the round-trip and Assign tests
    // cannot notice that it was lost.
    std::ostringstream s;
    const auto& g = c.Geral();
    s << static_cast<int>(g.VersaoDF) << '|' << g.IdContribuinte << '|' << static_cast<int>(g.TipoContribuinte) << '|'
      << g.IdTransmissor << '|' << g.NameSpaceServico << '|' << g.NameSpaceSchemas << '|' << g.HostSoapProducao << '|'
      << g.HostSoapHomologacao << '|' << g.HostRestProducao << '|' << g.HostRestHomologacao << '|' << g.Salvar << '|'
      << g.ExibirErroSchema << '|' << g.FormatoAlerta << '|' << static_cast<int>(g.FormaEmissao) << '|'
      << g.RetirarAcentos << g.RetirarEspacos << g.IdentarXML << '|' << static_cast<int>(g.SSLLib)
      << static_cast<int>(g.SSLCryptLib) << static_cast<int>(g.SSLHttpLib) << static_cast<int>(g.SSLXmlSignLib) << '|';
    const auto& a = c.Arquivos();
    s << a.PathReinf << '|' << a.EmissaoPathReinf << '|' << a.PathSchemas() << '|' << a.PathSalvarConfigurado() << '|'
      << a.Salvar << '|' << a.IniServicos << '|' << a.SepararPorCNPJ << a.SepararPorMes << a.AdicionarLiteral << '|';
    const auto& w = c.WebServices();
    s << static_cast<int>(w.Ambiente) << '|' << w.UF << '|' << w.Visualizar << w.Salvar << '|' << w.TimeOut << '|'
      << w.Tentativas << '|' << w.IntervaloTentativas << '|' << w.AguardarConsultaRet << '|'
      << w.AjustaAguardaConsultaRet << '|' << w.ProxyHost << '|' << w.ProxyPort << '|' << w.ProxyUser << '|';
    const auto& cert = c.Certificados();
    // The certificate password, like the proxy password above, is left out because the INI does
    // not carry it; tests that care about either compare it separately.
    s << cert.ArquivoPFX << '|' << cert.NumeroSerie << '|' << cert.VerificarValidade << '|' << cert.ArquivoCAs;
    return s.str();
}

} // namespace

TEST(TComponenteReinf, ComponenteNovoTemOsPadroes)
{
    TComponenteReinf comp;
    const auto& c = comp.Configuracoes();
    EXPECT_EQ(c.Geral().VersaoDF, TVersaoReinf::v1_03_00);
    EXPECT_EQ(c.Geral().TipoContribuinte, TContribuinte::tcPessoaJuridica);
    EXPECT_EQ(c.Geral().IdContribuinte, "");
    EXPECT_EQ(c.Geral().IdTransmissor, "");
    EXPECT_EQ(c.Arquivos().PathReinf, "");
    EXPECT_FALSE(c.Arquivos().EmissaoPathReinf);
    EXPECT_EQ(comp.Status(), TStatusReinf::stIdle);
    // This is the section in which the INI test looks for the Reinf keys, so another name here
    // would leave the settings of existing files unread.
    EXPECT_EQ(c.SessaoIni, "Reinf");
    EXPECT_EQ(c.ResourceName, "ReinfServicos");
    EXPECT_EQ(comp.SSL().SSLDgst, dfe::TSSLDgst::dgstSHA256);
    EXPECT_EQ(comp.GetNomeModeloDFe(), "Reinf");
    EXPECT_EQ(comp.GetNameSpaceURI(), "http://sped.fazenda.gov.br/RecepcaoLoteReinf");
    EXPECT_EQ(c.WebServices().TimeOut, 5000);
    EXPECT_TRUE(c.Certificados().VerificarValidade);
}

TEST(TComponenteReinf, IniGuardaTodasAsChavesESemSenha)
{
    const std::string pasta = pastaTemporaria("ini");
    const std::string arquivo = pasta + "/reinf.ini";

    TComponenteReinf origem;
    configurarTudo(origem.Configuracoes());
    origem.Configuracoes().GravarIniFile(arquivo);

    // The raw text is searched before any parsing, so a password is found under whatever key or
    // section it might have been written. The assertion on the result comes first because the
    // lines after it dereference the optional.
    const auto texto = dfe::readFile(arquivo);
    ASSERT_TRUE(texto);
    EXPECT_EQ(texto->find(kSenha), std::string::npos) << "the certificate password went into the file";
    EXPECT_EQ(texto->find("Senha-Do-Proxy-77"), std::string::npos) << "the proxy password went into the file";

    // The Reinf keys live in "Reinf", the ordinals as integers.
    const auto ini = dfe::IniFile::FromText(*texto);
    // Versions are stored by position: v2_01_02 is 6. Reordering the enumerators, or inserting one
    // before it, would make files already written name another version.
    EXPECT_EQ(ini.ReadString("Reinf", "VersaoDF", ""), "6");
    EXPECT_EQ(ini.ReadString("Reinf", "TipoContribuinte", ""), "1");
    for (const char* chave :
         {"VersaoDF", "IdContribuinte", "TipoContribuinte", "IdTransmissor", "PathReinf", "EmissaoPathReinf"})
        EXPECT_TRUE(ini.ValueExists("Reinf", chave)) << chave;

    // A new component starts from the defaults, so a key that was not written or not read back
    // shows up as a difference wherever the value set in origem is not the default.
    TComponenteReinf destino;
    destino.Configuracoes().LerIniFile(arquivo);
    EXPECT_EQ(retrato(destino.Configuracoes()), retrato(origem.Configuracoes()));
    EXPECT_EQ(destino.Configuracoes().Certificados().Senha, "") << "a password is never read from a file";

    // A file written by hand with a password: it is ignored and dropped at the next write.
    std::ofstream(arquivo, std::ios::app) << "\r\n[Certificados]\r\nSenha=" << kSenha << "\r\n";
    // The appending stream is a temporary that closes at the end of its statement, so the password
    // is already on disk when this component reads the file.
    TComponenteReinf terceiro;
    terceiro.Configuracoes().LerIniFile(arquivo);
    EXPECT_EQ(terceiro.Configuracoes().Certificados().Senha, "");
    // Written over the file that still contains the password: a writer that merged its keys into
    // the old content would leave it there.
    terceiro.Configuracoes().GravarIniFile(arquivo);
    EXPECT_EQ(dfe::readFile(arquivo)->find(kSenha), std::string::npos);
    std::filesystem::remove_all(pasta);
}

TEST(TComponenteReinf, LerIniMantemOQueFalta)
{
    TConfiguracoesReinf c;
    configurarTudo(c);
    const std::string antes = retrato(c);
    // One short text covers several rules: a comment line is skipped, blanks around key and value
    // are trimmed, 99 is not the ordinal of a version, and the keys not mentioned must keep their
    // current values and not fall back to the defaults.
    c.LerIni(dfe::IniFile::FromText("[Reinf]\r\n; nada mais\r\nIdTransmissor = 111 \r\nVersaoDF=99\r\n"));
    EXPECT_EQ(c.Geral().IdTransmissor, "111");
    EXPECT_EQ(c.Geral().VersaoDF, TVersaoReinf::v2_01_02) << "an ordinal out of range keeps the value";
    // Puts back the one setting that the text was allowed to change, so that comparing the whole
    // portrait shows that nothing else moved.
    c.Geral().IdTransmissor = "98765432000110";
    EXPECT_EQ(retrato(c), antes);
}

TEST(TComponenteReinf, AssignCopiaOsQuatroGrupos)
{
    TConfiguracoesReinf origem;
    configurarTudo(origem);
    TConfiguracoesReinf copia;
    copia.Assign(origem);
    EXPECT_EQ(retrato(copia), retrato(origem));
    // Unlike the INI, Assign does carry the passwords. They need their own checks because retrato
    // omits them.
    EXPECT_EQ(copia.Certificados().Senha, kSenha);
    EXPECT_EQ(copia.WebServices().ProxyPass, "Senha-Do-Proxy-77");
}

TEST(TComponenteReinf, AssignDeGruposDaPlataformaCopiaSoOQueEles)
{
    TConfiguracoesReinf reinf;
    configurarTudo(reinf);
    dfe::TConfiguracoes plataforma;
    plataforma.Geral().FormatoAlerta = "outro";
    plataforma.Arquivos().IniServicos = "/tabela.ini";
    // The source is a plain platform group, which has no Reinf fields. The copy must therefore
    // leave those of the target alone and not reset them to defaults.
    reinf.Geral().Assign(plataforma.Geral());
    reinf.Arquivos().Assign(plataforma.Arquivos());
    EXPECT_EQ(reinf.Geral().FormatoAlerta, "outro");
    EXPECT_EQ(reinf.Arquivos().IniServicos, "/tabela.ini");
    // The Reinf settings are not in a platform group: they stay.
    TConfiguracoesReinf referencia;
    // Filled the same way as reinf was, this gives the values from before the two Assign calls.
    configurarTudo(referencia);
    EXPECT_EQ(reinf.Geral().IdTransmissor, referencia.Geral().IdTransmissor);
    EXPECT_EQ(reinf.Geral().VersaoDF, referencia.Geral().VersaoDF);
    EXPECT_EQ(reinf.Arquivos().PathReinf, referencia.Arquivos().PathReinf);
}

TEST(TComponenteReinf, VersaoDoSchemaEmTexto)
{
    TComponenteReinf comp;
    struct Caso {
        double numero;
        const char* texto;
    };
    // The digits are the whole part, the tenths and the hundredths: 2.21 gives 2_2_1. Zero and
    // negative numbers give an empty text. The double nearest to 1.005 lies slightly below it, so
    // formatting with %.2f would give 1.00 and the text 1_0_0; the expected 1_0_1 calls for
    // rounding the decimal value.
    for (const Caso c : {Caso{0, ""}, Caso{-1, ""}, Caso{1.3, "1_3_0"}, Caso{2.21, "2_2_1"}, Caso{1.51, "1_5_1"},
                         Caso{1.005, "1_0_1"}}) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(comp.VersaoSchemaToStr(c.numero), c.texto);
    }
    struct Volta {
        const char* texto;
        double numero;
    };
    // The way back takes what follows the first underscore as decimals: 1_03_00 reads as 1.0300,
    // that is 1.03, and 2_2_1 as 2.21. Padded texts thus do not return to the same form. An empty
    // or non-numeric text gives 0 and no exception.
    for (const Volta v : {Volta{"", 0}, Volta{"1_03_00", 1.03}, Volta{"2_2_1", 2.21}, Volta{"1", 1.0}, Volta{"x", 0}}) {
        SCOPED_TRACE(v.texto);
        EXPECT_DOUBLE_EQ(comp.StrToVersaoSchema(v.texto), v.numero);
    }
    // The service name is matched without regard to case, and the schema name differs from it
    // (Enviar becomes Envio). An unknown service gives an empty text, not an error.
    EXPECT_EQ(comp.GetSchemaDoServico("EnviarLoteEventos"), "EnvioLoteEventos");
    EXPECT_EQ(comp.GetSchemaDoServico("consultarloteeventos"), "ConsultaLoteEventos");
    EXPECT_EQ(comp.GetSchemaDoServico("Outro"), "");
}

TEST(TComponenteReinf, ServicoPorVersaoEAmbiente)
{
    TComponenteReinf comp;
    auto& c = comp.Configuracoes();
    struct Caso {
        TVersaoReinf versao;
        dfe::TAmbiente ambiente;
        TLayOutReinf layout;
        const char* url;
        // The number cannot be derived from the digits of the enumerator: v1_05_01 is 1.51 but
        // v2_01_01 is 2.21.
        double numero;
    };
    const auto P = dfe::TAmbiente::taProducao;
    const auto H = dfe::TAmbiente::taHomologacao;
    const auto E = TLayOutReinf::LayEnvioLoteEventos;
    const auto C = TLayOutReinf::LayConsultaLoteEventos;
    const Caso casos[] = {
        {TVersaoReinf::v1_03_00, H, E, "https://preprodefdreinf.receita.fazenda.gov.br/RecepcaoLoteReinf.svc", 1.3},
        {TVersaoReinf::v1_03_02, H, C, "https://preprodefdreinf.receita.fazenda.gov.br/WsREINF/ConsultasReinf.svc",
         1.32},
        {TVersaoReinf::v1_04_00, P, C, "https://reinf.receita.fazenda.gov.br/WsREINFConsultas/ConsultasReinf.svc", 1.4},
        // No key for 1.50: the highest version not above it (1.40) gives the address.
        {TVersaoReinf::v1_05_00, P, E, "https://reinf.receita.fazenda.gov.br/WsREINF/RecepcaoLoteReinf.svc", 1.5},
        {TVersaoReinf::v1_05_01, H, E, "https://preprodefdreinf.receita.fazenda.gov.br/WsREINF/RecepcaoLoteReinf.svc",
         1.51},
        {TVersaoReinf::v2_01_01, P, E, "https://reinf.receita.economia.gov.br/recepcao/lotes", 2.21},
        {TVersaoReinf::v2_01_02, H, C, "https://pre-reinf.receita.economia.gov.br/consulta", 2.22},
    };
    // One component serves all the rows, so each lookup has to follow the version and environment
    // just set and not repeat the previous answer.
    for (const auto& k : casos) {
        SCOPED_TRACE(VersaoReinfToStr(k.versao));
        c.Geral().VersaoDF = k.versao;
        c.WebServices().Ambiente = k.ambiente;
        double versao = 0;
        std::string url;
        comp.LerServicoDeParams(k.layout, versao, url);
        EXPECT_EQ(url, k.url);
        // The version returned is the configured one, even where the address comes from a lower
        // key: for v1_05_00 it is 1.5, not 1.4.
        EXPECT_DOUBLE_EQ(versao, k.numero);
        EXPECT_EQ(comp.LerVersaoDeParams(k.layout), dfe::formatDecimal(k.numero, 2, '.'));
    }
    c.Geral().VersaoDF = TVersaoReinf::v1_05_01;
    // A literal on purpose: the loop builds its expected text with formatDecimal, so a change in
    // that helper could go unnoticed there.
    EXPECT_EQ(comp.LerVersaoDeParams(TLayOutReinf::LayEnvioLoteEventos), "1.51");
}

TEST(TComponenteReinf, TabelaDeServicosExternaSubstituiAEmbutida)
{
    const std::string pasta = pastaTemporaria("servicos");
    const std::string arquivo = pasta + "/servicos.ini";
    // The key is in lower case with blanks around the equals sign, after a comment line and with
    // bare line feeds, so this also checks how tolerant the reader is. The only version listed is
    // 1.32, and it must serve the configured 1.51 as the highest one not above it.
    std::ofstream(arquivo) << ";; teste\n[Reinf_H]\nenviarloteeventos_1.32 = https://fake.test/h132 \n";
    TComponenteReinf comp;
    auto& c = comp.Configuracoes();
    c.Arquivos().IniServicos = arquivo;
    c.WebServices().Ambiente = dfe::TAmbiente::taHomologacao;
    c.Geral().VersaoDF = TVersaoReinf::v1_05_01;
    double versao = 0;
    std::string url;
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://fake.test/h132");
    // The file lacks the production section: no address at all.
    c.WebServices().Ambiente = dfe::TAmbiente::taProducao;
    // url still holds the address of the previous lookup, so the empty text expected next shows
    // that the call overwrites it when nothing is found.
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "");
    // No file named: the built-in table.
    c.Arquivos().IniServicos = "";
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://reinf.receita.fazenda.gov.br/WsREINF/RecepcaoLoteReinf.svc");
    // Callers get the origin as text too; the messages about a missing address quote it.
    EXPECT_EQ(comp.OrigemServicos(), "tabela de serviços embutida");
    std::filesystem::remove_all(pasta);
}

// A table named that cannot be read is an error naming it, never the built-in table in its place:
// that one reaches the published hosts, not the ones the file names. Named again once readable, the
// file serves.
TEST(TComponenteReinf, TabelaDeServicosNomeadaQueNaoSePodeLerEErro)
{
    const std::string pasta = pastaTemporaria("servicos-ausente");
    const std::string arquivo = pasta + "/servicos.ini";
    struct Caso {
        const char* nome;
        std::string arquivo;
        std::string mensagem;
    };
    // A folder gets the same message as a missing file. A file that exists but denies reading gets
    // a different one, added below.
    std::vector<Caso> casos = {
        {"arquivo inexistente", pasta + "/nao-existe.ini",
         "Tabela de serviços não encontrada: " + pasta + "/nao-existe.ini"},
        {"uma pasta", pasta, "Tabela de serviços não encontrada: " + pasta},
    };
    // The readable table that each round starts from. Version 1.40 answers for the configured
    // 1.51, and the host differs from the built-in ones, so the address tells which table replied.
    std::ofstream(arquivo) << "[Reinf_P]\nEnviarLoteEventos_1.40=https://fake.test/p140\n";
    if (::geteuid() != 0) { // root reads any file
        const std::string trancado = pasta + "/trancado.ini";
        std::ofstream(trancado) << "[Reinf_P]\n";
        std::filesystem::permissions(trancado, std::filesystem::perms::none);
        // Added only when not running as root, where removing the permissions would not prevent
        // the read and no error would come.
        casos.push_back({"sem permissão de leitura", trancado, "Tabela de serviços não pôde ser lida: " + trancado});
    }
    TComponenteReinf comp;
    auto& c = comp.Configuracoes();
    c.WebServices().Ambiente = dfe::TAmbiente::taProducao;
    c.Geral().VersaoDF = TVersaoReinf::v1_05_01;
    double versao = 0;
    std::string url;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Read once, so that the table kept from the good file is not what answers.
        c.Arquivos().IniServicos = arquivo;
        comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
        EXPECT_EQ(url, "https://fake.test/p140");
        c.Arquivos().IniServicos = caso.arquivo;
        // Used only by the failure text: it shows whether a lookup that should have thrown had
        // delivered an address.
        url = "antes";
        try {
            comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
            ADD_FAILURE() << "read " << caso.arquivo << ": " << url;
        } catch (const dfe::EDFeException& e) {
            EXPECT_EQ(e.what(), caso.mensagem);
        }
        // The origin names the file even though reading it has just failed, so a message can point
        // to the table that was asked for.
        EXPECT_EQ(comp.OrigemServicos(), "tabela de serviços " + caso.arquivo);
    }
    // A failed read must not stick: once the readable file is named again, its address is back on
    // the next call.
    c.Arquivos().IniServicos = arquivo;
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://fake.test/p140");
    // Works for the file without permissions as well, since deleting an entry depends on the
    // rights of the folder and not on those of the file.
    std::filesystem::remove_all(pasta);
}

// The table file is looked at on every exchange: a rewrite is seen at once, one of the same size
// in the same tick of the file system's clock too, and so is a change made long after the last read.
TEST(TComponenteReinf, TabelaDeServicosReescritaEVistaNaHora)
{
    namespace fs = std::filesystem;
    const std::string pasta = pastaTemporaria("servicos-reescrita");
    const std::string arquivo = pasta + "/servicos.ini";
    // All the suffixes have two characters, so every rewrite leaves the file at the same size and
    // size alone can never reveal the change. The stream is a temporary, closed before the lookup
    // that follows.
    const auto gravar = [&](const char* sufixo) {
        std::ofstream(arquivo, std::ios::trunc)
            << "[Reinf_H]\nenviarloteeventos_1.32 = https://fake.test/" << sufixo << "\n";
    };
    TComponenteReinf comp;
    auto& c = comp.Configuracoes();
    c.Arquivos().IniServicos = arquivo;
    c.WebServices().Ambiente = dfe::TAmbiente::taHomologacao;
    c.Geral().VersaoDF = TVersaoReinf::v1_05_01;
    double versao = 0;
    std::string url;
    gravar("a1");
    // Noted before the first read so that the second version of the file can be given exactly the
    // same time of change.
    const auto quando = fs::last_write_time(arquivo);
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://fake.test/a1");
    gravar("b2");
    // The file now has the size and time it had when a1 was read, with other content. A kept table
    // checked against those two values alone would still answer a1.
    fs::last_write_time(arquivo, quando);
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://fake.test/b2");
    // An old file, read once and then rewritten with another time of change.
    const auto antigo = quando - std::chrono::hours(1);
    // Only the time changes here, not the content, so b2 remains the right answer.
    fs::last_write_time(arquivo, antigo);
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://fake.test/b2");
    gravar("c3");
    // One second later than the time last read, yet still almost an hour in the past: the new time
    // must count even though the file does not look recently changed.
    fs::last_write_time(arquivo, antigo + std::chrono::seconds(1));
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://fake.test/c3");
    // Removed: an error, not the table read before nor the built-in one; written again, read again.
    fs::remove(arquivo);
    EXPECT_THROW(comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url), dfe::EDFeException);
    // Written again right after the failed lookup, to show that the error is not remembered.
    gravar("d4");
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://fake.test/d4");
    // No file named any more: the built-in table.
    c.Arquivos().IniServicos.clear();
    comp.LerServicoDeParams(TLayOutReinf::LayEnvioLoteEventos, versao, url);
    EXPECT_EQ(url, "https://preprodefdreinf.receita.fazenda.gov.br/WsREINF/RecepcaoLoteReinf.svc");
    fs::remove_all(pasta);
}

// The addresses of the built-in table are kept between exchanges, and a host changed in the
// settings is followed by the next lookup.
TEST(TComponenteReinf, TabelaEmbutidaSegueOHostMudado)
{
    TComponenteReinf comp;
    auto& c = comp.Configuracoes();
    c.WebServices().Ambiente = dfe::TAmbiente::taHomologacao;
    c.Geral().VersaoDF = TVersaoReinf::v2_01_02;
    const std::string original = c.Geral().HostRestHomologacao;
    // Each call starts with its own empty url, so an address left over from an earlier lookup
    // cannot pass for a new answer.
    const auto endereco = [&comp](TLayOutReinf layout) {
        double versao = 0;
        std::string url;
        comp.LerServicoDeParams(layout, versao, url);
        return url;
    };
    EXPECT_EQ(endereco(TLayOutReinf::LayEnvioLoteEventos), "https://pre-reinf.receita.economia.gov.br/recepcao/lotes");
    // The repeat lets an address that was kept answer before the host changes; the next steps then
    // show that it does not outlive the setting.
    EXPECT_EQ(endereco(TLayOutReinf::LayEnvioLoteEventos), "https://pre-reinf.receita.economia.gov.br/recepcao/lotes");
    c.Geral().HostRestHomologacao = "https://outro-host.test/";
    EXPECT_EQ(endereco(TLayOutReinf::LayEnvioLoteEventos), "https://outro-host.test/recepcao/lotes");
    // The other service must follow too, so the host change has to reach every address kept and
    // not just the one looked up last.
    EXPECT_EQ(endereco(TLayOutReinf::LayConsultaLoteEventos), "https://outro-host.test/consulta");
    // Going back to the first host must bring its addresses back, with nothing left from the one
    // in between.
    c.Geral().HostRestHomologacao = original;
    EXPECT_EQ(endereco(TLayOutReinf::LayConsultaLoteEventos), "https://pre-reinf.receita.economia.gov.br/consulta");
}

TEST(TComponenteReinf, TextosNumericosSobLocalComVirgula)
{
    auto local = testsupport::brazilianLocale();
    if (!local.ok())
        GTEST_SKIP() << "pt_BR locale not installed (Debian package locales-all)";
    char teste[16];
    std::snprintf(teste, sizeof teste, "%.2f", 1.5);
    // Checks the premise of the test: with a point still in force, the expectations below would
    // hold even for code that depends on the locale.
    ASSERT_STREQ(teste, "1,50") << "the locale in force does not use the comma";

    TComponenteReinf comp;
    auto& c = comp.Configuracoes();
    c.Geral().VersaoDF = TVersaoReinf::v1_05_01;
    c.WebServices().Ambiente = dfe::TAmbiente::taProducao;
    EXPECT_EQ(comp.LerVersaoDeParams(TLayOutReinf::LayEnvioLoteEventos), "1.51");
    EXPECT_EQ(comp.VersaoSchemaToStr(2.21), "2_2_1");
    EXPECT_DOUBLE_EQ(comp.StrToVersaoSchema("1_03_00"), 1.03);
    EXPECT_DOUBLE_EQ(VersaoReinfToDbl(TVersaoReinf::v2_01_01), 2.21);
    double versao = 0;
    std::string url;
    // Finding the address means reading versions such as 1.40 out of the table's keys. Under this
    // locale strtod stops at the point and would read 1, so the parsing must not go through the
    // locale.
    comp.LerServicoDeParams(TLayOutReinf::LayConsultaLoteEventos, versao, url);
    EXPECT_EQ(url, "https://reinf.receita.fazenda.gov.br/WsREINFConsultas/ConsultasReinf.svc");
    EXPECT_EQ(comp.LerURLDeParams("Reinf_P", "EnviarLoteEventos", 1.3),
              "https://reinf.receita.fazenda.gov.br/RecepcaoLoteReinf.svc");

    // The INI round trip of numbers does not depend on the locale either.
    dfe::IniFile ini;
    // Written through the locale this would be 2,21, and a file saved on one machine could not be
    // read on another with different settings.
    ini.WriteFloat("X", "v", 2.21);
    EXPECT_EQ(ini.ReadString("X", "v", ""), "2.21");
    EXPECT_DOUBLE_EQ(ini.ReadFloat("X", "v", 0), 2.21);
}

TEST(TComponenteReinf, StatusAvisaSoNaMudanca)
{
    TComponenteReinf comp;
    int avisos = 0;
    // The handler receives no argument, so one that needs the new status has to ask the component
    // for it.
    comp.OnStatusChange = [&] { ++avisos; };
    // A new component is already idle, so this call changes nothing and must not notify. The
    // repeated stEnvLoteEventos below counts once for the same reason.
    comp.SetStatus(TStatusReinf::stIdle);
    EXPECT_EQ(avisos, 0);
    comp.SetStatus(TStatusReinf::stEnvLoteEventos);
    comp.SetStatus(TStatusReinf::stEnvLoteEventos);
    EXPECT_EQ(avisos, 1);
    comp.SetStatus(TStatusReinf::stIdle);
    EXPECT_EQ(avisos, 2);
    EXPECT_EQ(comp.Status(), TStatusReinf::stIdle);
}

TEST(TComponenteReinf, AcoesSemEnderecoLevantamErroAntesDeEnviar)
{
    // A service table without the environment's section: every action stops before any exchange.
    const auto pasta = std::filesystem::temp_directory_path() / ("kavro-comp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const auto tabela = (pasta / "servicos.ini").string();
    {
        // The table is readable and holds a service key, but under another section. The failure is
        // therefore a missing address and not an unreadable table, which has a message of its own.
        std::ofstream(tabela) << "[Outra]\r\nEnviarLoteEventos_2.10=https://127.0.0.1:9/x\r\n";
    }
    TComponenteReinf comp;
    comp.Configuracoes().Arquivos().IniServicos = tabela;
    // Catches std::exception, whatever the concrete type, and returns "sem erro" when the action
    // ends normally, so an action that failed to stop shows up in the comparison.
    const auto mensagem = [](auto&& acao) {
        try {
            acao();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("sem erro");
    };
    // The message says where the address was looked for.
    const std::string onde = " (tabela de serviços " + tabela + ", seção Reinf_H)";
    // The environment was not set, so the default one decides the section: Reinf_H, homologation.
    EXPECT_EQ(mensagem([&] { comp.Enviar(); }), "URL não definida para: TEnvioLote" + onde);
    EXPECT_EQ(mensagem([&] { comp.Consultar("1.2.3"); }), "URL não definida para: TConsultar" + onde);
    // Nearly all the arguments are empty, yet the error is about the address: that check comes
    // before any complaint about them.
    EXPECT_EQ(mensagem([&] {
                  comp.ConsultaReciboEvento("2024-03", TTipoEvento::teR2010, "", "", "", core::TDateTime(), "", "");
              }),
              "URL não definida para: TConsultarReciboEvento" + onde);
    // The three actions ended in exceptions, and none may leave the component showing an operation
    // in progress.
    EXPECT_EQ(comp.Status(), TStatusReinf::stIdle);
    comp.Configuracoes().WebServices().Ambiente = dfe::TAmbiente::taProducao;
    EXPECT_EQ(mensagem([&] { comp.Enviar(); }),
              "URL não definida para: TEnvioLote (tabela de serviços " + tabela + ", seção Reinf_P)");
    std::filesystem::remove_all(pasta);
}

TEST(TComponenteReinf, PastaDoContribuinte)
{
    TArquivosConfReinf a;
    a.PathReinf = "/srv//reinf";
    const auto data = core::EncodeDate(2024, 3, 5);
    // With both separations off, the date and the number have no effect. The doubled slash is
    // reduced to one and a final slash is added.
    EXPECT_EQ(a.GetPathReinf(data, "12.345.678/0001-90"), "/srv/reinf/");
    a.SepararPorCNPJ = true;
    a.SepararPorMes = true;
    // The number goes in as bare digits, since its own slash would otherwise create another folder
    // level; the month folder is year and month together, 202403 for 5 March 2024.
    EXPECT_EQ(a.GetPathReinf(data, "12.345.678/0001-90"), "/srv/reinf/12345678000190/202403/");
    // With PathReinf empty the general save folder takes over. Its backslashes become forward
    // slashes, and an empty number is accepted while separation by CNPJ is off.
    a.PathReinf.clear();
    a.SetPathSalvar("C:\\dados\\docs");
    a.SepararPorCNPJ = a.SepararPorMes = false;
    EXPECT_EQ(a.GetPathReinf(data, ""), "C:/dados/docs/");
}
