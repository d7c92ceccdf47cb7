// HTTPS exchange of the web-service requests over libcurl.
#include "platform/dfe/HttpTransporte.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/dfe/PfxCertificate.h"

namespace dfe {

namespace {

struct CurlDeleter {
    void operator()(CURL* p) const { curl_easy_cleanup(p); }
};
struct SListDeleter {
    void operator()(curl_slist* p) const { curl_slist_free_all(p); }
};

void iniciarCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t coletar(char* dados, std::size_t tamanho, std::size_t n, void* destino)
{
    static_cast<std::string*>(destino)->append(dados, tamanho * n);
    return tamanho * n;
}

struct ContextoTls {
    const HttpRequisicao* requisicao;
    std::string falha;
};

// Runs inside libcurl's TLS set-up, after its own trust store was loaded: adds the extra CA
// bundle to that store (the authority's chain is not in the system's) and the client
// certificate with its key, taken from memory. Only the request's own data is touched here.
CURLcode configurarTls(CURL*, void* sslCtx, void* dados)
{
    auto* contexto = static_cast<ContextoTls*>(dados);
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    const HttpRequisicao& req = *contexto->requisicao;
    if (!req.arquivoCAs.empty()) {
        X509_STORE* loja = SSL_CTX_get_cert_store(ctx);
        if (!loja || X509_STORE_load_file(loja, req.arquivoCAs.c_str()) != 1) {
            ERR_clear_error();
            contexto->falha = "Arquivo de autoridades certificadoras inválido: " + req.arquivoCAs;
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    if (req.certificado && !req.certificado->applyToTlsContext(ctx)) {
        contexto->falha = "Falha ao usar o certificado digital na conexão.";
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

// Sets the options of one exchange; the first one libcurl refuses is kept and the rest skipped.
class Opcoes {
public:
    explicit Opcoes(CURL* h) : m_h(h) {}
    template <class V> void operator()(CURLoption opcao, V valor, const char* nome)
    {
        if (m_rc != CURLE_OK)
            return;
        m_rc = curl_easy_setopt(m_h, opcao, valor);
        if (m_rc != CURLE_OK)
            m_nome = nome;
    }
    CURLcode rc() const { return m_rc; }
    std::string falha() const
    {
        return std::string("O transporte HTTP recusou a opção ") + m_nome + ": " + curl_easy_strerror(m_rc);
    }

private:
    CURL* m_h;
    CURLcode m_rc = CURLE_OK;
    const char* m_nome = "";
};

bool naoReservado(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

} // namespace

std::string percentEncodeSegment(std::string_view segmento)
{
    static const char hex[] = "0123456789ABCDEF";
    // "." and ".." would be removed by the address normalisation and climb the path.
    const bool soPontos = !segmento.empty() && segmento.find_first_not_of('.') == std::string_view::npos;
    std::string out;
    out.reserve(segmento.size());
    for (const unsigned char c : segmento) {
        if (naoReservado(c) && !(soPontos && c == '.')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

HttpResposta ExecutarHttp(const HttpRequisicao& requisicao)
{
    iniciarCurl();
    HttpResposta resposta;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        resposta.codigoInterno = CURLE_FAILED_INIT;
        resposta.erro = "Falha ao iniciar o transporte HTTP.";
        return resposta;
    }
    CURL* h = curl.get();
    char erro[CURL_ERROR_SIZE] = {};
    ContextoTls contexto{&requisicao, {}};

    std::unique_ptr<curl_slist, SListDeleter> cabecalhos;
    bool cabecalhosOk = true;
    const auto cabecalho = [&](const std::string& linha) {
        // On failure the list is left as it was: it stays owned and is freed.
        if (curl_slist* lista = curl_slist_append(cabecalhos.get(), linha.c_str())) {
            (void)cabecalhos.release();
            cabecalhos.reset(lista);
        } else {
            cabecalhosOk = false;
        }
    };
    if (!requisicao.mimeType.empty())
        cabecalho("Content-Type: " + requisicao.mimeType + "; charset=" + requisicao.charset);
    if (!requisicao.soapAction.empty() || requisicao.soapActionVazio)
        cabecalho("SOAPAction: \"" + requisicao.soapAction + "\"");
    cabecalho("Expect:"); // no "100-continue" round trip
    if (!cabecalhosOk) {
        resposta.codigoInterno = CURLE_OUT_OF_MEMORY;
        resposta.erro = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return resposta;
    }

    Opcoes opcao(h);
    opcao(CURLOPT_ERRORBUFFER, erro, "CURLOPT_ERRORBUFFER");
    opcao(CURLOPT_URL, requisicao.url.c_str(), "CURLOPT_URL");
    opcao(CURLOPT_PROTOCOLS_STR, "https", "CURLOPT_PROTOCOLS_STR");
    opcao(CURLOPT_FOLLOWLOCATION, 0L, "CURLOPT_FOLLOWLOCATION");
    opcao(CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
    opcao(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1), "CURLOPT_HTTP_VERSION");
    opcao(CURLOPT_TIMEOUT_MS, static_cast<long>(requisicao.timeoutMs), "CURLOPT_TIMEOUT_MS");
    opcao(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(requisicao.timeoutMs), "CURLOPT_CONNECTTIMEOUT_MS");
    opcao(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2), "CURLOPT_SSLVERSION");
    opcao(CURLOPT_SSL_VERIFYPEER, 1L, "CURLOPT_SSL_VERIFYPEER");
    opcao(CURLOPT_SSL_VERIFYHOST, 2L, "CURLOPT_SSL_VERIFYHOST");
    opcao(CURLOPT_CA_CACHE_TIMEOUT, 0L, "CURLOPT_CA_CACHE_TIMEOUT"); // the extra bundle is added per exchange
    opcao(CURLOPT_SSL_CTX_FUNCTION, configurarTls, "CURLOPT_SSL_CTX_FUNCTION");
    opcao(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&contexto), "CURLOPT_SSL_CTX_DATA");
    // An empty proxy switches off the environment's proxy variables as well.
    const std::string proxy = requisicao.proxyHost.empty()
        ? std::string()
        : requisicao.proxyHost + (requisicao.proxyPort.empty() ? "" : ":" + requisicao.proxyPort);
    opcao(CURLOPT_PROXY, proxy.c_str(), "CURLOPT_PROXY");
    if (!proxy.empty() && !requisicao.proxyUser.empty()) {
        opcao(CURLOPT_PROXYUSERNAME, requisicao.proxyUser.c_str(), "CURLOPT_PROXYUSERNAME");
        opcao(CURLOPT_PROXYPASSWORD, requisicao.proxyPass.c_str(), "CURLOPT_PROXYPASSWORD");
    }
    if (requisicao.corpo.empty()) {
        opcao(CURLOPT_HTTPGET, 1L, "CURLOPT_HTTPGET");
    } else {
        opcao(CURLOPT_POST, 1L, "CURLOPT_POST");
        opcao(CURLOPT_POSTFIELDS, requisicao.corpo.data(), "CURLOPT_POSTFIELDS");
        opcao(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requisicao.corpo.size()),
              "CURLOPT_POSTFIELDSIZE_LARGE");
    }
    opcao(CURLOPT_HTTPHEADER, cabecalhos.get(), "CURLOPT_HTTPHEADER");
    opcao(CURLOPT_WRITEFUNCTION, coletar, "CURLOPT_WRITEFUNCTION");
    opcao(CURLOPT_WRITEDATA, static_cast<void*>(&resposta.corpo), "CURLOPT_WRITEDATA");
    if (opcao.rc() != CURLE_OK) {
        // Nothing was sent: an exchange without one of its guarantees does not start.
        resposta.codigoInterno = static_cast<int>(opcao.rc());
        resposta.erro = opcao.falha();
        return resposta;
    }

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;
    resposta.codigoInterno = static_cast<int>(rc);
    resposta.status = static_cast<int>(status);
    if (rc != CURLE_OK) {
        resposta.erro = !contexto.falha.empty() ? contexto.falha
            : erro[0]                           ? std::string(erro)
                                                : std::string(curl_easy_strerror(rc));
    }
    return resposta;
}

} // namespace dfe
