// HTTPS exchange of the web-service requests (libcurl): client certificate from the PFX, the
// server always verified, TLS 1.2 or newer, no proxy unless configured, one time-out per exchange.
#pragma once
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dfe/TConfiguracoes.h"

namespace dfe {

class PfxCertificate;

/// One exchange. An empty body makes it a GET, anything else a POST of the body.
struct HttpRequisicao {
    std::string url;
    std::string corpo;
    std::string mimeType; ///< Content-Type of the body (also sent on a GET)
    std::string soapAction; ///< sent quoted in "SOAPAction" when not empty
    bool soapActionVazio = false; ///< sends "SOAPAction: \"\"" when soapAction is empty
    std::string charset = "utf-8"; ///< charset parameter of the Content-Type
    int timeoutMs = 5000; ///< bound of the whole exchange, connection included
    /// Client certificate with its key, already loaded (borrowed; null: none).
    const PfxCertificate* certificado = nullptr;
    /// Extra PEM bundle trusted for the server beside the system store (empty: system alone).
    std::string arquivoCAs;
    /// The TLS version spoken: TLS 1.2 or 1.3 alone when named, else TLS 1.2 or newer (the
    /// protocols before TLS 1.2 are not spoken, whatever is named).
    TSSLType versaoTls = TSSLType::LT_all;
    std::string proxyHost; ///< empty: no proxy, whatever the environment says
    std::string proxyPort;
    std::string proxyUser;
    std::string proxyPass;
    /// Runs right before the exchange starts, before `timeoutMs` counts: what may wait its turn
    /// (a write lock) waits here and not against the exchange's time-out. An exception it throws
    /// ends the exchange before any connection and comes back in `falhaAntesDeEnviar`.
    std::function<void()> antesDeConectar;
    /// Runs once the connection (and its TLS) stands, right before the request's first byte goes:
    /// what it records happened only if the request may have reached the server. An exception
    /// it throws ends the exchange with nothing sent and comes back in `falhaAntesDeEnviar`. It
    /// runs once per exchange: a request the transport sends again by itself (a reused connection
    /// that closed before any answer) goes without it and is counted in `vezesEnviada`.
    std::function<void()> antesDeEnviar;
    /// Bytes of the reply body kept at most; a longer reply ends the exchange with an error.
    std::size_t limiteResposta = kLimiteRespostaPadrao;

    static constexpr std::size_t kLimiteRespostaPadrao = 16u * 1024u * 1024u;
};

struct HttpResposta {
    int codigoInterno = 0; ///< libcurl's result code (0: the exchange completed)
    int status = 0; ///< HTTP status, 0 when no answer came
    std::string corpo; ///< the reply body as received
    std::string erro; ///< transport's error text (empty when none)
    /// What on this side stopped the exchange (the address, the trust store, the client
    /// certificate the server refused), in words for the user; empty when the service itself
    /// failed or was not reached.
    std::string causaLocal;
    /// The request went out, whole or in part: the server may have taken it. False when the
    /// exchange ended before (no connection, TLS refused, a bad address, the hook's failure).
    bool enviada = false;
    /// How many times the request went out (libcurl repeats it on a new connection when a reused
    /// one closed before any answer): above 1, the server may hold an earlier copy.
    int vezesEnviada = 0;
    /// The reply passed `limiteResposta`; the body holds only its first bytes.
    bool respostaExcedida = false;
    /// What `antesDeConectar` or `antesDeEnviar` threw (nothing was sent then).
    std::exception_ptr falhaAntesDeEnviar;
};

/// Exchanges one after another over one libcurl handle. The trust store (the system's and the
/// extra bundle) is read once and kept while its files are unchanged, and connections and TLS
/// sessions are kept for the next exchange with the same server. A handle serves one client
/// certificate, one extra bundle and one TLS version: when the request names another, or after
/// Reiniciar, it starts afresh, so no session made under one identity, trust or protocol carries
/// another's exchange.
class TransporteHttp {
public:
    TransporteHttp();
    ~TransporteHttp();
    TransporteHttp(const TransporteHttp&) = delete;
    TransporteHttp& operator=(const TransporteHttp&) = delete;

    /// Runs one exchange; never throws for transport failures (they come back in the answer).
    /// Only "https" addresses are followed; redirects are not followed. A libcurl that refuses
    /// any option of the exchange (one too old to restrict the protocols, say) fails it before
    /// connecting.
    HttpResposta Executar(const HttpRequisicao& requisicao);
    /// Closes the kept connections and forgets the TLS sessions; the trust store is read again
    /// only when the bundle named or a file of it changed.
    void Reiniciar();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

/// One exchange on a transport of its own (TransporteHttp::Executar).
HttpResposta ExecutarHttp(const HttpRequisicao& requisicao);

/// One path segment of an address built from data: every byte outside RFC 3986's unreserved
/// set (letters, digits, "-", ".", "_", "~") becomes "%HH", so a value cannot change the
/// resource addressed; valid inputs pass unchanged.
std::string percentEncodeSegment(std::string_view segmento);

} // namespace dfe
