// The test PKI's CA kept in a folder: the one CA every test program against another server uses,
// made once, reused while its files are there, and its client certificate issued from it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "support/TestPki.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CertificadoEmitido;
using testsupport::OpcoesCertificado;
using testsupport::TestPki;

std::string conteudo(const std::string& caminho)
{
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

/// openssl's verdict on a certificate and a CA file; its output in `saida`.
bool verifica(const std::string& ca, const std::string& cert, std::string& saida)
{
    saida.clear();
    FILE* p = popen(("openssl verify -CAfile '" + ca + "' '" + cert + "' 2>&1").c_str(), "r");
    if (!p)
        return false;
    char buf[1024];
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        saida.append(buf, n);
    const int rc = pclose(p);
    return WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

OpcoesCertificado cliente(const std::string& senha = "senha-de-teste")
{
    OpcoesCertificado o;
    o.nome = "cliente";
    o.senha = senha;
    return o;
}

class TestPkiPasta : public testing::Test {
protected:
    TestPkiPasta()
    {
        std::string modelo = (fs::temp_directory_path() / "kavro-pki-pasta-XXXXXX").string();
        if (mkdtemp(modelo.data()))
            temporaria = modelo;
        pasta = temporaria + "/outro";
    }
    ~TestPkiPasta() override
    {
        std::error_code ec;
        fs::remove_all(temporaria, ec);
    }
    std::string temporaria;
    std::string pasta;
};

TEST_F(TestPkiPasta, CaFeitaUmaVezEReusadaEnquantoOsArquivosExistem)
{
    std::string ca;
    {
        TestPki primeira(pasta);
        EXPECT_EQ(primeira.caPem(), pasta + "/ca.pem");
        ca = conteudo(primeira.caPem());
        ASSERT_FALSE(ca.empty());
        struct stat chave {};
        ASSERT_EQ(stat((pasta + "/ca-chave.pem").c_str(), &chave), 0);
        EXPECT_EQ(chave.st_mode & 0777, 0600u);
    }
    // Kept after the object: the next program reads the same CA and issues from it.
    TestPki segunda(pasta);
    EXPECT_EQ(conteudo(segunda.caPem()), ca);
    const auto emitido = segunda.emitir();
    EXPECT_EQ(fs::path(emitido.pfx).parent_path(), fs::path(segunda.pasta()));
    std::string saida;
    EXPECT_TRUE(verifica(pasta + "/ca.pem", emitido.certPem, saida)) << saida;
    EXPECT_TRUE(verifica(pasta + "/ca.pem", segunda.emitirServidor().certPem, saida)) << saida;

    // Without its files, a new CA is made.
    fs::remove(pasta + "/ca.pem");
    TestPki terceira(pasta);
    EXPECT_NE(conteudo(terceira.caPem()), ca);
    EXPECT_FALSE(verifica(pasta + "/ca.pem", emitido.certPem, saida));
}

TEST_F(TestPkiPasta, ClienteEmitidoNaPastaEReusadoSoSeAindaServe)
{
    std::string pfx;
    {
        TestPki pki(pasta);
        const CertificadoEmitido c = pki.emitirNaPasta(cliente());
        EXPECT_EQ(c.pfx, pasta + "/cliente.pfx");
        EXPECT_EQ(c.certPem, pasta + "/cliente.pem");
        EXPECT_EQ(c.commonName, "EMPRESA DE TESTE LTDA:12345678000190");
        pfx = conteudo(c.pfx);
        std::string saida;
        EXPECT_TRUE(verifica(pki.caPem(), c.certPem, saida)) << saida;
    }
    TestPki pki(pasta);
    const CertificadoEmitido mesmo = pki.emitirNaPasta(cliente());
    EXPECT_EQ(conteudo(mesmo.pfx), pfx);
    EXPECT_EQ(mesmo.senha, "senha-de-teste");

    // Another password: the kept file does not open with it, so a new one is issued.
    const CertificadoEmitido outraSenha = pki.emitirNaPasta(cliente("outra-senha"));
    EXPECT_NE(conteudo(outraSenha.pfx), pfx);
    EXPECT_EQ(conteudo(pki.emitirNaPasta(cliente("outra-senha")).pfx), conteudo(outraSenha.pfx));

    // A new CA: the client of the old one is issued again from it.
    fs::remove(pasta + "/ca-chave.pem");
    TestPki nova(pasta);
    const CertificadoEmitido reemitido = nova.emitirNaPasta(cliente("outra-senha"));
    std::string saida;
    EXPECT_TRUE(verifica(nova.caPem(), reemitido.certPem, saida)) << saida;
}

TEST_F(TestPkiPasta, ProgramasAoMesmoTempoFicamComAMesmaCa)
{
    // Each one issues a certificate: all of them verify against the CA left in the folder.
    constexpr int quantos = 4;
    std::vector<std::string> certificados(quantos);
    std::vector<std::unique_ptr<TestPki>> pkis(quantos);
    std::vector<std::thread> fios;
    for (int i = 0; i < quantos; ++i)
        fios.emplace_back([&, i] {
            pkis[i] = std::make_unique<TestPki>(pasta);
            certificados[i] = pkis[i]->emitirNaPasta(cliente()).certPem;
        });
    for (auto& f : fios)
        f.join();
    for (int i = 0; i < quantos; ++i) {
        SCOPED_TRACE(i);
        std::string saida;
        EXPECT_TRUE(verifica(pasta + "/ca.pem", pkis[i]->emitir().certPem, saida)) << saida;
        EXPECT_EQ(certificados[i], pasta + "/cliente.pem");
    }
}

TEST(TestPkiTemporaria, SemPastaTudoNaTemporaria)
{
    std::string pasta;
    {
        TestPki pki;
        pasta = pki.pasta();
        EXPECT_EQ(pki.caPem(), pasta + "/ca.pem");
        const CertificadoEmitido c = pki.emitirNaPasta(cliente());
        EXPECT_EQ(c.pfx, pasta + "/cliente.pfx");
        std::string saida;
        EXPECT_TRUE(verifica(pki.caPem(), c.certPem, saida)) << saida;
    }
    EXPECT_FALSE(fs::exists(pasta));
}

} // namespace
