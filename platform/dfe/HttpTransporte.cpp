// HTTPS exchange of the web-service requests over libcurl.
#include "platform/dfe/HttpTransporte.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/dfe/TDFeSSL.h"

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
// certificate with its key, taken from memory.
CURLcode configurarTls(CURL*, void* sslCtx, void* dados)
{
    auto* contexto = static_cast<ContextoTls*>(dados);
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    try {
        if (!contexto->requisicao->arquivoCAs.empty()) {
            X509_STORE* loja = SSL_CTX_get_cert_store(ctx);
            if (!loja || X509_STORE_load_file(loja, contexto->requisicao->arquivoCAs.c_str()) != 1) {
                ERR_clear_error();
                contexto->falha = "Arquivo de autoridades certificadoras inválido: " + contexto->requisicao->arquivoCAs;
                return CURLE_SSL_CACERT_BADFILE;
            }
        }
        if (contexto->requisicao->certificado)
            contexto->requisicao->certificado->ConfigurarContextoTLS(ctx);
    } catch (const std::exception& e) {
        contexto->falha = e.what();
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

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
    if (requisicao.certificado) {
        // Load before connecting, so a wrong file or password is reported as such.
        try {
            requisicao.certificado->CarregarCertificado();
        } catch (const std::exception& e) {
            resposta.codigoInterno = CURLE_SSL_CERTPROBLEM;
            resposta.erro = e.what();
            return resposta;
        }
    }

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
    const auto cabecalho = [&](const std::string& linha) {
        cabecalhos.reset(curl_slist_append(cabecalhos.release(), linha.c_str()));
    };
    if (!requisicao.mimeType.empty())
        cabecalho("Content-Type: " + requisicao.mimeType + "; charset=utf-8");
    if (!requisicao.soapAction.empty())
        cabecalho("SOAPAction: \"" + requisicao.soapAction + "\"");
    cabecalho("Expect:"); // no "100-continue" round trip

    curl_easy_setopt(h, CURLOPT_URL, requisicao.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(requisicao.timeoutMs));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(requisicao.timeoutMs));
    curl_easy_setopt(h, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L); // the extra bundle is added per exchange
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, configurarTls);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &contexto);
    // An empty proxy switches off the environment's proxy variables as well.
    const std::string proxy = requisicao.proxyHost.empty()
        ? std::string()
        : requisicao.proxyHost + (requisicao.proxyPort.empty() ? "" : ":" + requisicao.proxyPort);
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());
    if (!proxy.empty() && !requisicao.proxyUser.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, requisicao.proxyUser.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, requisicao.proxyPass.c_str());
    }
    if (requisicao.corpo.empty()) {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, requisicao.corpo.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requisicao.corpo.size()));
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, coletar);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &resposta.corpo);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro);

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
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
