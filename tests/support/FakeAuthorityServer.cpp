// The tests' fake authority as a server of its own, for the tests against another server: it
// makes (or reuses) the CA of the tests' folder, trusts it for client certificates, serves on
// 127.0.0.1 until stopped, and writes what the tests need to find it.
//
//   kavro_fake_authority --pasta DIR [--so-ca] [--segundos N] [--schemas DIR] [--manter-conexoes]
//
// --so-ca only makes the folder's CA ("ca.pem", "ca-chave.pem") and ends: for a server of one's
// own, which must trust that CA before the tests run. Otherwise the fake's certificate comes from
// a CA of its own, and "DIR/servidor/" receives its service table "servicos-fake.ini", that CA
// "ca.pem" and "ambiente.sh" with the three variables of the tests, also printed on stdout.
// SIGINT or SIGTERM (or the end of N seconds, 3600 by default) stops it, with a summary of what
// it received on stderr.
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "support/FakeAuthority.h"
#include "support/TestPki.h"

namespace {

namespace fs = std::filesystem;

struct Opcoes {
    std::string pasta;
    std::string schemas = (fs::path(KAVRO_BINARY_DIR) / "host" / "Lib" / "Schemas" / "Reinf").string();
    bool soCa = false;
    bool manterConexoes = false;
    int segundos = 3600;
};

Opcoes lerOpcoes(int argc, char** argv)
{
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto valor = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(a + " sem valor");
            return argv[++i];
        };
        if (a == "--pasta")
            o.pasta = valor();
        else if (a == "--schemas")
            o.schemas = valor();
        else if (a == "--segundos")
            o.segundos = std::stoi(valor());
        else if (a == "--so-ca")
            o.soCa = true;
        else if (a == "--manter-conexoes")
            o.manterConexoes = true;
        else
            throw std::runtime_error("opção desconhecida: " + a);
    }
    if (o.pasta.empty())
        throw std::runtime_error("uso: kavro_fake_authority --pasta DIR [--so-ca] [--segundos N] [--schemas DIR]"
                                 " [--manter-conexoes]");
    o.pasta = fs::absolute(o.pasta).string();
    return o;
}

// Waits for SIGINT or SIGTERM, at most `segundos`.
void esperarSinal(int segundos)
{
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    timespec limite{segundos, 0};
    sigtimedwait(&sinais, nullptr, &limite);
}

void resumir(const testsupport::FakeAuthority& fake)
{
    int eventos = 0;
    int falhas = 0;
    const auto pedidos = fake.requisicoes();
    for (const auto& q : pedidos)
        for (const auto& e : q.eventos) {
            ++eventos;
            if (!e.assinaturaValida || !e.formaAssinatura || !e.schemaValido) {
                ++falhas;
                std::cerr << "falha " << e.tipoEvento << " " << e.id << ": " << e.falhas << "\n";
            }
        }
    std::cerr << pedidos.size() << " pedidos, " << eventos << " eventos, " << falhas << " com falha, "
              << fake.falhasTls() << " falhas de TLS\n";
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Opcoes o = lerOpcoes(argc, argv);
        // The same CA the tests make or reuse in the folder.
        const testsupport::TestPki caDaPasta(o.pasta);
        if (o.soCa) {
            std::cout << caDaPasta.caPem() << "\n";
            return 0;
        }
        // Blocked before the server's thread starts, so only sigtimedwait takes them.
        sigset_t sinais;
        sigemptyset(&sinais);
        sigaddset(&sinais, SIGINT);
        sigaddset(&sinais, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

        testsupport::TestPki propria;
        const testsupport::CertificadoServidor servidor = propria.emitirServidor();
        testsupport::OpcoesFake opcoes;
        opcoes.caClientes = caDaPasta.caPem();
        opcoes.certServidor = servidor.certPem;
        opcoes.chaveServidor = servidor.chavePem;
        opcoes.pastaSchemas = o.schemas;
        opcoes.manterConexoes = o.manterConexoes;
        opcoes.vidaMaximaSegundos = o.segundos;
        testsupport::FakeAuthority fake(opcoes);

        const fs::path saida = fs::path(o.pasta) / "servidor";
        fs::create_directories(saida);
        const std::string tabela = fake.gravarTabelaServicos(saida.string());
        fs::copy_file(propria.caPem(), saida / "ca.pem", fs::copy_options::overwrite_existing);
        const std::string ambiente = "export KAVRO_REINF_TESTE_SERVICOS='" + tabela + "'\n"
            + "export KAVRO_REINF_TESTE_CAS='" + (saida / "ca.pem").string() + "'\n"
            + "export KAVRO_REINF_TESTE_PASTA='" + o.pasta + "'\n";
        std::ofstream(saida / "ambiente.sh") << ambiente;
        std::cout << ambiente << std::flush;
        std::cerr << "ouvindo em " << fake.base() << "\n";

        esperarSinal(o.segundos);
        resumir(fake);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kavro_fake_authority: " << e.what() << "\n";
        return 1;
    }
}
