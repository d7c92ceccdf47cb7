// The tests' fake authority as a server of its own, for the tests against another server: it
// makes (or reuses) the CA of the tests' folder, trusts it for client certificates, serves on
// 127.0.0.1 until stopped, and writes what the tests need to find it.
//
//   kavro_fake_authority --pasta DIR [--so-ca] [--fundo] [--segundos N] [--schemas DIR]
//                        [--manter-conexoes]
//
// --so-ca only makes the folder's CA ("ca.pem", "ca-chave.pem") and ends: for a server of one's
// own, which must trust that CA before the tests run. Otherwise the fake's certificate comes from
// a CA of its own, and "DIR/servidor/" receives its service table "servicos-fake.ini", that CA
// "ca.pem", "ambiente.sh" with the three variables of the tests (also printed on stdout once it
// listens) and "pid". --fundo leaves the server in the background and ends once it listens, so
// `eval "$(kavro_fake_authority --pasta DIR --fundo)"` sets the variables. SIGINT or SIGTERM (or
// the end of N seconds, 3600 by default) stops it; it then writes what it received, and which
// checks failed, to "DIR/servidor/resumo.txt" and stderr.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "support/FakeAuthority.h"
#include "support/TestPki.h"

namespace {

namespace fs = std::filesystem;

struct Opcoes {
    std::string pasta;
    std::string schemas = (fs::path(KAVRO_BINARY_DIR) / "host" / "Lib" / "Schemas" / "Reinf").string();
    bool soCa = false;
    bool fundo = false;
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
        else if (a == "--fundo")
            o.fundo = true;
        else if (a == "--manter-conexoes")
            o.manterConexoes = true;
        else
            throw std::runtime_error("opção desconhecida: " + a);
    }
    if (o.pasta.empty())
        throw std::runtime_error("uso: kavro_fake_authority --pasta DIR [--so-ca] [--fundo] [--segundos N]"
                                 " [--schemas DIR] [--manter-conexoes]");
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

std::string resumo(const testsupport::FakeAuthority& fake)
{
    std::ostringstream out;
    int eventos = 0;
    int falhas = 0;
    const auto pedidos = fake.requisicoes();
    for (const auto& q : pedidos)
        for (const auto& e : q.eventos) {
            ++eventos;
            if (!e.assinaturaValida || !e.formaAssinatura || !e.schemaValido) {
                ++falhas;
                out << "falha " << e.tipoEvento << " " << e.id << ": " << e.falhas << "\n";
            }
        }
    out << pedidos.size() << " pedidos, " << eventos << " eventos, " << falhas << " com falha, " << fake.falhasTls()
        << " falhas de TLS\n";
    return out.str();
}

// In the background: the parent ends with what the child writes to the pipe once it listens
// (nothing: the child failed and said why on stderr). Forked before the server's thread exists.
int separar()
{
    int canal[2];
    if (pipe(canal) != 0)
        throw std::runtime_error("pipe");
    const pid_t filho = fork();
    if (filho < 0)
        throw std::runtime_error("fork");
    if (filho == 0) {
        close(canal[0]);
        setsid();
        // The caller's stdout (often a "$(...)" that waits for every writer) is let go.
        const int nada = open("/dev/null", O_RDWR);
        dup2(nada, STDIN_FILENO);
        dup2(nada, STDOUT_FILENO);
        close(nada);
        return canal[1];
    }
    close(canal[1]);
    std::string texto;
    char buf[512];
    for (ssize_t n; (n = read(canal[0], buf, sizeof buf)) > 0;)
        texto.append(buf, static_cast<std::size_t>(n));
    close(canal[0]);
    std::cout << texto << std::flush;
    std::_Exit(texto.empty() ? 1 : 0);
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
        const int canal = o.fundo ? separar() : -1;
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
        std::ofstream(saida / "pid") << getpid() << "\n";
        if (canal >= 0) {
            if (write(canal, ambiente.data(), ambiente.size()) != static_cast<ssize_t>(ambiente.size()))
                throw std::runtime_error("pipe");
            close(canal);
        } else {
            std::cout << ambiente << std::flush;
            std::cerr << "ouvindo em " << fake.base() << "\n";
        }

        esperarSinal(o.segundos);
        const std::string texto = resumo(fake);
        std::ofstream(saida / "resumo.txt") << texto;
        std::cerr << texto;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kavro_fake_authority: " << e.what() << "\n";
        return 1;
    }
}
