// HTTPS exchange of the web-service requests over libcurl.
#include "platform/dfe/HttpTransporte.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/dfe/DFeUtil.h"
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

/// Where one exchange's reply goes, up to its bound.
struct Coleta {
    std::string* corpo;
    std::size_t limite;
    bool excedida = false;
};

std::size_t coletar(char* dados, std::size_t tamanho, std::size_t n, void* destino)
{
    auto* coleta = static_cast<Coleta*>(destino);
    const std::size_t bytes = tamanho * n;
    // A reply past the bound is no answer any service gives: stop reading rather than hold it.
    if (coleta->corpo->size() + bytes > coleta->limite) {
        coleta->corpo->append(dados, coleta->limite - coleta->corpo->size());
        coleta->excedida = true;
        return CURL_WRITEFUNC_ERROR;
    }
    coleta->corpo->append(dados, bytes);
    return bytes;
}

/// What the hook before the request's first byte sees, and what it leaves.
struct Partida {
    const std::function<void()>* gancho = nullptr;
    bool enviada = false;
    int vezes = 0;
    std::exception_ptr falha{};
};

int antesDaRequisicao(void* dados, char*, char*, int, int)
{
    auto* partida = static_cast<Partida*>(dados);
    // libcurl posts again on a new connection when a reused one closed before any answer: the
    // server may hold the first copy. The hook ran for it; the caller learns it by the count.
    if (partida->enviada) {
        ++partida->vezes;
        return CURL_PREREQFUNC_OK;
    }
    if (partida->gancho && *partida->gancho) {
        try {
            (*partida->gancho)();
        } catch (...) {
            partida->falha = std::current_exception();
            return CURL_PREREQFUNC_ABORT;
        }
    }
    partida->enviada = true;
    partida->vezes = 1;
    return CURL_PREREQFUNC_OK;
}

struct StoreDeleter {
    void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreDeleter>;

/// The trust of the server: the bundle and folder libcurl reads by default (the system's) and
/// the extra bundle, with the flags libcurl puts on the store it fills itself.
struct Confianca {
    StorePtr loja;
    std::string falha;
    std::array<FileStamp, 3> arquivos; ///< the files it was read from (arquivosDaConfianca)
};

/// The trust's files (system bundle, system folder, extra bundle) as they are now.
std::array<FileStamp, 3> arquivosDaConfianca(const std::string& arquivoSistema, const std::string& pastaSistema,
                                             const std::string& arquivoCAs)
{
    return {fileStamp(arquivoSistema), fileStamp(pastaSistema), fileStamp(arquivoCAs)};
}

Confianca lerConfianca(const std::string& arquivoSistema, const std::string& pastaSistema,
                       const std::string& arquivoCAs)
{
    Confianca c;
    c.arquivos = arquivosDaConfianca(arquivoSistema, pastaSistema, arquivoCAs);
    c.loja.reset(X509_STORE_new());
    X509_STORE* loja = c.loja.get();
    bool ok = loja != nullptr;
    if (ok && !arquivoSistema.empty())
        ok = X509_STORE_load_file(loja, arquivoSistema.c_str()) == 1;
    if (ok && !pastaSistema.empty())
        ok = X509_STORE_load_path(loja, pastaSistema.c_str()) == 1;
    if (!ok) {
        ERR_clear_error();
        c.loja.reset();
        c.falha = "Falha ao ler as autoridades certificadoras do sistema: " + arquivoSistema;
        return c;
    }
    if (!arquivoCAs.empty() && X509_STORE_load_file(loja, arquivoCAs.c_str()) != 1) {
        ERR_clear_error();
        c.loja.reset();
        c.falha = "Arquivo de autoridades certificadoras inválido: " + arquivoCAs;
        return c;
    }
    X509_STORE_set_flags(loja, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    return c;
}

struct ContextoTls {
    const HttpRequisicao* requisicao;
    /// The handle's trust, read on its first connection.
    Confianca* confianca;
    std::string arquivoSistema;
    std::string pastaSistema;
    std::string falha;
};

// Runs inside libcurl's TLS set-up of each new connection (libcurl itself loads no trust store):
// gives the connection the handle's trust store, read the first time, and the client
// certificate with its key, taken from memory. Only the request's own data is touched here.
CURLcode configurarTls(CURL*, void* sslCtx, void* dados)
{
    auto* contexto = static_cast<ContextoTls*>(dados);
    auto* ctx = static_cast<SSL_CTX*>(sslCtx);
    const HttpRequisicao& req = *contexto->requisicao;
    Confianca& confianca = *contexto->confianca;
    if (!confianca.loja)
        confianca = lerConfianca(contexto->arquivoSistema, contexto->pastaSistema, req.arquivoCAs);
    if (!confianca.loja) {
        contexto->falha = confianca.falha;
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set1_cert_store(ctx, confianca.loja.get());
    if (req.certificado && !req.certificado->applyToTlsContext(ctx)) {
        contexto->falha = "Falha ao usar o certificado digital na conexão.";
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

/// True where OpenSSL's text tells of an alert the server sent about our certificate.
bool certificadoRecusadoPeloServidor(const std::string& erro)
{
    std::string t = erro;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (t.find("alert") == std::string::npos)
        return false;
    for (const char* motivo : {"certificate", "unknown ca", "access denied"})
        if (t.find(motivo) != std::string::npos)
            return true;
    return false;
}

/// The cause on this side of a failed exchange, or empty when the service is what failed: the
/// user can put these right here, so "try again later" would send them the wrong way.
std::string causaLocal(CURLcode rc, const std::string& url, const std::string& erro)
{
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL: return "O endereço do serviço não usa https e não é chamado: " + url;
    case CURLE_URL_MALFORMAT: return "Endereço do serviço inválido: " + url;
    case CURLE_SSL_CACERT_BADFILE: return "As autoridades certificadoras configuradas não puderam ser lidas: " + erro;
    case CURLE_SSL_CERTPROBLEM: return "O certificado digital da empresa não pôde ser usado na conexão: " + erro;
    case CURLE_PEER_FAILED_VERIFICATION:
        return "O certificado do servidor não é de uma autoridade certificadora confiável (veja as autoridades "
               "certificadoras configuradas): "
            + url;
    default: break;
    }
    if (certificadoRecusadoPeloServidor(erro))
        return "O servidor recusou o certificado digital da empresa: " + erro;
    return {};
}

/// A text libcurl reports about its own defaults (empty when it has none).
std::string informacao(CURL* h, CURLINFO info)
{
    char* texto = nullptr;
    if (curl_easy_getinfo(h, info, &texto) != CURLE_OK || !texto)
        return {};
    return texto;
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

/// libcurl's version range for the setting (HttpRequisicao::versaoTls).
long versaoCurl(TSSLType tipo)
{
    switch (tipo) {
    case TSSLType::LT_TLSv1_2: return long{CURL_SSLVERSION_TLSv1_2} | long{CURL_SSLVERSION_MAX_TLSv1_2};
    case TSSLType::LT_TLSv1_3: return long{CURL_SSLVERSION_TLSv1_3} | long{CURL_SSLVERSION_MAX_TLSv1_3};
    default: return long{CURL_SSLVERSION_TLSv1_2};
    }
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

struct TransporteHttp::Impl {
    std::unique_ptr<CURL, CurlDeleter> curl;
    // What the handle's connections and sessions were made with.
    const PfxCertificate* certificado = nullptr;
    std::string arquivoCAs;
    TSSLType versaoTls = TSSLType::LT_all;
    Confianca confianca;
    // libcurl's own defaults, read from a fresh handle.
    std::string arquivoSistema;
    std::string pastaSistema;
    // What the handle's options point at: they stay set from one exchange to the next.
    char erro[CURL_ERROR_SIZE] = {};
    ContextoTls contexto{nullptr, &confianca, {}, {}, {}};
    std::vector<std::string> linhasCabecalho; ///< the lines `cabecalhos` was made of
    std::unique_ptr<curl_slist, SListDeleter> cabecalhos;

    // The handle goes before what its options point at.
    ~Impl() { curl.reset(); }

    /// The options every exchange of the handle shares, set once on a new handle.
    Opcoes opcoesFixas();
    /// The header list for these lines, made again only when they changed; false when out of memory.
    bool usarCabecalhos(std::vector<std::string> linhas);
};

Opcoes TransporteHttp::Impl::opcoesFixas()
{
    Opcoes opcao(curl.get());
    opcao(CURLOPT_ERRORBUFFER, erro, "CURLOPT_ERRORBUFFER");
    opcao(CURLOPT_PROTOCOLS_STR, "https", "CURLOPT_PROTOCOLS_STR");
    opcao(CURLOPT_FOLLOWLOCATION, 0L, "CURLOPT_FOLLOWLOCATION");
    opcao(CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
    opcao(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1), "CURLOPT_HTTP_VERSION");
    opcao(CURLOPT_SSLVERSION, versaoCurl(versaoTls), "CURLOPT_SSLVERSION");
    opcao(CURLOPT_SSL_VERIFYPEER, 1L, "CURLOPT_SSL_VERIFYPEER");
    opcao(CURLOPT_SSL_VERIFYHOST, 2L, "CURLOPT_SSL_VERIFYHOST");
    // The trust store is the handle's own (configurarTls): libcurl reads no file of its own.
    opcao(CURLOPT_CAINFO, static_cast<const char*>(nullptr), "CURLOPT_CAINFO");
    opcao(CURLOPT_CAPATH, static_cast<const char*>(nullptr), "CURLOPT_CAPATH");
    opcao(CURLOPT_SSL_CTX_FUNCTION, configurarTls, "CURLOPT_SSL_CTX_FUNCTION");
    opcao(CURLOPT_SSL_CTX_DATA, static_cast<void*>(&contexto), "CURLOPT_SSL_CTX_DATA");
    opcao(CURLOPT_WRITEFUNCTION, coletar, "CURLOPT_WRITEFUNCTION");
    opcao(CURLOPT_PREREQFUNCTION, antesDaRequisicao, "CURLOPT_PREREQFUNCTION");
    return opcao;
}

bool TransporteHttp::Impl::usarCabecalhos(std::vector<std::string> linhas)
{
    if (cabecalhos && linhas == linhasCabecalho)
        return true;
    cabecalhos.reset();
    linhasCabecalho.clear();
    for (const std::string& linha : linhas) {
        // On failure the list is left as it was: it stays owned and is freed.
        curl_slist* lista = curl_slist_append(cabecalhos.get(), linha.c_str());
        if (!lista) {
            cabecalhos.reset();
            return false;
        }
        (void)cabecalhos.release();
        cabecalhos.reset(lista);
    }
    linhasCabecalho = std::move(linhas);
    return true;
}

TransporteHttp::TransporteHttp() : d(std::make_unique<Impl>()) {}
TransporteHttp::~TransporteHttp() = default;

void TransporteHttp::Reiniciar()
{
    d->curl.reset();
    d->certificado = nullptr;
    d->arquivoCAs.clear();
    // The trust store holds no identity: it stays for the next handle while its files are
    // unchanged, since reading the system's bundle costs more than a whole exchange.
}

HttpResposta TransporteHttp::Executar(const HttpRequisicao& requisicao)
{
    iniciarCurl();
    HttpResposta resposta;
    if (d->curl
        && (requisicao.certificado != d->certificado || requisicao.arquivoCAs != d->arquivoCAs
            || requisicao.versaoTls != d->versaoTls))
        Reiniciar();
    if (!d->curl) {
        d->curl.reset(curl_easy_init());
        if (!d->curl) {
            resposta.codigoInterno = CURLE_FAILED_INIT;
            resposta.erro = "Falha ao iniciar o transporte HTTP.";
            return resposta;
        }
        d->certificado = requisicao.certificado;
        d->arquivoCAs = requisicao.arquivoCAs;
        d->versaoTls = requisicao.versaoTls;
        d->arquivoSistema = informacao(d->curl.get(), CURLINFO_CAINFO);
        d->pastaSistema = informacao(d->curl.get(), CURLINFO_CAPATH);
        d->contexto.arquivoSistema = d->arquivoSistema;
        d->contexto.pastaSistema = d->pastaSistema;
        // Another bundle, or a file of the trust changed since it was read: read afresh.
        if (d->confianca.loja
            && d->confianca.arquivos != arquivosDaConfianca(d->arquivoSistema, d->pastaSistema, d->arquivoCAs))
            d->confianca = {};
        const Opcoes fixas = d->opcoesFixas();
        if (fixas.rc() != CURLE_OK) {
            // Nothing was sent: a handle without one of its guarantees serves no exchange.
            Reiniciar();
            resposta.codigoInterno = static_cast<int>(fixas.rc());
            resposta.erro = fixas.falha();
            return resposta;
        }
    }
    CURL* h = d->curl.get();
    // The options that point at this call's data are dropped again when it ends; connections,
    // sessions and the shared options stay.
    struct Esvaziar {
        Impl& d;
        bool comProxyUser = false;
        ~Esvaziar()
        {
            CURL* h = d.curl.get();
            if (!h)
                return;
            curl_easy_setopt(h, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
            curl_easy_setopt(h, CURLOPT_PREREQDATA, static_cast<void*>(nullptr));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, static_cast<const char*>(nullptr));
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
            if (comProxyUser) {
                curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, static_cast<const char*>(nullptr));
                curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, static_cast<const char*>(nullptr));
            }
            d.contexto.requisicao = nullptr;
            d.contexto.falha.clear();
        }
    } esvaziar{*d};
    d->erro[0] = '\0';
    d->contexto.requisicao = &requisicao;
    d->contexto.falha.clear();

    std::vector<std::string> linhas;
    if (!requisicao.mimeType.empty())
        linhas.push_back("Content-Type: " + requisicao.mimeType + "; charset=" + requisicao.charset);
    if (!requisicao.soapAction.empty() || requisicao.soapActionVazio)
        linhas.push_back("SOAPAction: \"" + requisicao.soapAction + "\"");
    linhas.emplace_back("Expect:"); // no "100-continue" round trip
    if (!d->usarCabecalhos(std::move(linhas))) {
        resposta.codigoInterno = CURLE_OUT_OF_MEMORY;
        resposta.erro = curl_easy_strerror(CURLE_OUT_OF_MEMORY);
        return resposta;
    }

    Opcoes opcao(h);
    opcao(CURLOPT_URL, requisicao.url.c_str(), "CURLOPT_URL");
    opcao(CURLOPT_TIMEOUT_MS, static_cast<long>(requisicao.timeoutMs), "CURLOPT_TIMEOUT_MS");
    opcao(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(requisicao.timeoutMs), "CURLOPT_CONNECTTIMEOUT_MS");
    // An empty proxy switches off the environment's proxy variables as well.
    const std::string proxy = requisicao.proxyHost.empty()
        ? std::string()
        : requisicao.proxyHost + (requisicao.proxyPort.empty() ? "" : ":" + requisicao.proxyPort);
    opcao(CURLOPT_PROXY, proxy.c_str(), "CURLOPT_PROXY");
    if (!proxy.empty() && !requisicao.proxyUser.empty()) {
        esvaziar.comProxyUser = true;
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
    opcao(CURLOPT_HTTPHEADER, d->cabecalhos.get(), "CURLOPT_HTTPHEADER");
    Coleta coleta{&resposta.corpo, requisicao.limiteResposta};
    opcao(CURLOPT_WRITEDATA, static_cast<void*>(&coleta), "CURLOPT_WRITEDATA");
    Partida partida{&requisicao.antesDeEnviar};
    opcao(CURLOPT_PREREQDATA, static_cast<void*>(&partida), "CURLOPT_PREREQDATA");
    if (opcao.rc() != CURLE_OK) {
        // Nothing was sent: an exchange without one of its guarantees does not start.
        resposta.codigoInterno = static_cast<int>(opcao.rc());
        resposta.erro = opcao.falha();
        return resposta;
    }

    if (requisicao.antesDeConectar) {
        try {
            requisicao.antesDeConectar();
        } catch (...) {
            resposta.falhaAntesDeEnviar = std::current_exception();
            return resposta;
        }
    }
    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;
    resposta.codigoInterno = static_cast<int>(rc);
    resposta.status = static_cast<int>(status);
    resposta.enviada = partida.enviada;
    resposta.vezesEnviada = partida.vezes;
    resposta.falhaAntesDeEnviar = partida.falha;
    resposta.respostaExcedida = coleta.excedida;
    if (coleta.excedida) {
        resposta.erro =
            "Resposta além do limite de " + std::to_string(requisicao.limiteResposta) + " bytes; a leitura parou ali.";
    } else if (rc != CURLE_OK) {
        resposta.erro = !d->contexto.falha.empty() ? d->contexto.falha
            : d->erro[0]                           ? std::string(d->erro)
                                                   : std::string(curl_easy_strerror(rc));
        resposta.causaLocal = causaLocal(rc, requisicao.url, resposta.erro);
    }
    return resposta;
}

HttpResposta ExecutarHttp(const HttpRequisicao& requisicao)
{
    TransporteHttp transporte;
    return transporte.Executar(requisicao);
}

} // namespace dfe
