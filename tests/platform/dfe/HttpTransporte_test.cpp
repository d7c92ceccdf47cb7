// The HTTPS exchange under a libcurl that refuses one of its options: the exchange fails before
// it connects, rather than going on without the guarantee the option gives. What runs before the
// exchange starts counts against no time-out of it.
#include <cstdarg>
#include <exception>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/dfe/HttpTransporte.h"

namespace {

// The option the stand-in libcurl below refuses, as one built without it would.
CURLoption opcaoRecusada = static_cast<CURLoption>(0);

} // namespace

// Stands in for libcurl's curl_easy_setopt in this test program and forwards to the real one.
extern "C" CURLcode curl_easy_setopt(CURL* curl, CURLoption opcao, ...)
{
    using Real = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
    if (opcao == opcaoRecusada)
        return CURLE_UNKNOWN_OPTION;
    va_list args;
    va_start(args, opcao);
    CURLcode rc;
    if (opcao < CURLOPTTYPE_OBJECTPOINT)
        rc = real(curl, opcao, va_arg(args, long));
    else if (opcao >= CURLOPTTYPE_OFF_T && opcao < CURLOPTTYPE_BLOB)
        rc = real(curl, opcao, va_arg(args, curl_off_t));
    else
        rc = real(curl, opcao, va_arg(args, void*));
    va_end(args);
    return rc;
}

namespace {

// A listening socket on 127.0.0.1 that tells whether anyone connected to it.
class Ouvinte {
public:
    Ouvinte()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(m_fd, 4) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            ADD_FAILURE() << "no listening socket";
        m_porta = ntohs(a.sin_port);
    }
    ~Ouvinte()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Ouvinte(const Ouvinte&) = delete;
    Ouvinte& operator=(const Ouvinte&) = delete;

    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_porta) + "/recepcao/lotes"; }
    /// A batch posted to it, bound to 300 ms.
    dfe::HttpRequisicao requisicao() const
    {
        dfe::HttpRequisicao req;
        req.url = url();
        req.corpo = "<Reinf/>";
        req.mimeType = "application/xml";
        req.timeoutMs = 300;
        return req;
    }
    bool recebeuConexao() const
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 200) == 1;
    }

private:
    int m_fd = -1;
    int m_porta = 0;
};

} // namespace

TEST(HttpTransporte, OpcaoRecusadaPelaLibcurlFalhaAntesDeConectar)
{
    const struct {
        const char* nome;
        CURLoption recusada;
        const char* mensagem; // empty: the exchange goes ahead and connects
    } casos[] = {
        {"libcurl sem a restrição de protocolos", CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR"},
        {"verificação do servidor recusada", CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER"},
        {"tempo limite recusado", CURLOPT_TIMEOUT_MS, "CURLOPT_TIMEOUT_MS"},
        {"nenhuma opção recusada", static_cast<CURLoption>(0), ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        opcaoRecusada = c.recusada;
        Ouvinte ouvinte;
        const dfe::HttpResposta r = dfe::ExecutarHttp(ouvinte.requisicao());
        opcaoRecusada = static_cast<CURLoption>(0);
        EXPECT_NE(r.codigoInterno, 0); // the listener never answers
        EXPECT_EQ(r.status, 0);
        const bool recusada = *c.mensagem != '\0';
        EXPECT_EQ(ouvinte.recebeuConexao(), !recusada);
        if (recusada) {
            EXPECT_EQ(r.codigoInterno, CURLE_UNKNOWN_OPTION);
            EXPECT_EQ(r.erro.rfind(std::string("O transporte HTTP recusou a opção ") + c.mensagem + ": ", 0), 0u)
                << r.erro;
        }
    }
}

TEST(HttpTransporte, AntesDeConectarCorreForaDoTempoLimite)
{
    const struct {
        const char* nome;
        bool falha; // the hook throws
    } casos[] = {
        {"gancho mais longo que o tempo limite", false},
        {"gancho que falha", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Ouvinte ouvinte;
        dfe::HttpRequisicao req = ouvinte.requisicao();
        bool conectadoAntes = false;
        bool enviou = false;
        req.antesDeConectar = [&] {
            // Before any connection, and for longer than the exchange may last (recebeuConexao waits).
            conectadoAntes = ouvinte.recebeuConexao();
            conectadoAntes = ouvinte.recebeuConexao() || conectadoAntes;
            if (c.falha)
                throw std::runtime_error("fila da gravação");
        };
        req.antesDeEnviar = [&] { enviou = true; };
        const dfe::HttpResposta r = dfe::ExecutarHttp(req);
        EXPECT_FALSE(conectadoAntes);
        EXPECT_FALSE(enviou); // the listener never completes a TLS hand-shake
        EXPECT_FALSE(r.enviada);
        EXPECT_EQ(static_cast<bool>(r.falhaAntesDeEnviar), c.falha);
        // The time-out counts from the end of the hook: the connection is made all the same.
        EXPECT_EQ(ouvinte.recebeuConexao(), !c.falha);
        if (c.falha) {
            EXPECT_EQ(r.codigoInterno, 0);
            try {
                std::rethrow_exception(r.falhaAntesDeEnviar);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "fila da gravação");
            }
        } else {
            EXPECT_EQ(r.codigoInterno, CURLE_OPERATION_TIMEDOUT);
        }
    }
}
