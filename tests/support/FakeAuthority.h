// A fake of the EFD-Reinf web service for the tests: an HTTPS server on 127.0.0.1, in a thread of
// the test process, that requires the client certificate, speaks the SOAP and the REST families,
// verifies every event's signature and validates it against the authority's schemas, logs every
// request and answers from a script.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// What one scripted answer does.
enum class TipoResposta {
    Aceitar, ///< batch received / processed, events accepted with receipts
    Rejeitar, ///< events (or the batch) rejected with the step's occurrences
    Processando, ///< batch still processing
    ErroHttp, ///< the step's HTTP status and body as they stand
    Lixo, ///< HTTP 200 with a body that is not XML
    Fechar, ///< the connection closed without any answer
    /// The batch (or the receipt list) answered with the step's code and text, no event listed;
    /// the old family's batch is taken and its events accepted all the same.
    StatusLote,
};

struct Ocorrencia {
    std::string codigo; ///< "MS0030"
    std::string descricao;
    std::string localizacao = "/Reinf"; ///< localErroAviso / localizacao
};

/// One step of the script, used by one request (the last step repeats when the script ends).
/// Each processed event is answered with the totalizer of its kind: R-9001 (evtTotal), R-9005
/// (evtRet) for R-40xx and R-9000, R-9011 (evtTotalContrib) for R-2099, R-9015 (evtRetCons) for
/// R-4099, carrying the event's kind ("R-2099") and the contributor of the batch.
struct PassoRoteiro {
    TipoResposta tipo = TipoResposta::Aceitar;
    int atrasoMs = 0; ///< wait before answering (a time-out test)
    int status = 0; ///< ErroHttp: the HTTP status; StatusLote: the cdResposta
    std::string corpo; ///< ErroHttp: the body; StatusLote: the descResposta
    std::vector<Ocorrencia> ocorrencias;
    /// Kind the step is aimed at ("R-2099"): a request carrying no event of that kind is accepted
    /// and leaves the step for a later one. Empty: any request.
    std::string tipoEvento;
    /// SOAP batch: the answer to each event of the batch in order, Aceitar or Rejeitar (a rejected
    /// one carries the step's occurrences); events beyond the list, or an empty list, are answered
    /// as the step.
    std::vector<TipoResposta> porEvento;
    /// The request is taken as the step says (a batch is received), then the connection is
    /// dropped before the answer: what a client sees when the process or the line dies there.
    bool perderResposta = false;
    /// ErroHttp and Lixo: the request is first taken as an accepted one would be (the batch is
    /// received and processed), and only then answered with the error: what a client sees when
    /// a gateway in front of the authority fails after the authority did its work.
    bool tomarAntes = false;
    /// Run by the server once it took the request and before it answers (another session acts
    /// at that moment); empty: nothing.
    std::function<void()> antesDeResponder;

    /// The same step answering the batch's events one by one.
    PassoRoteiro eventos(std::vector<TipoResposta> respostas) const
    {
        PassoRoteiro p = *this;
        p.porEvento = std::move(respostas);
        return p;
    }

    /// The same step aimed at one kind.
    PassoRoteiro para(std::string tipo) const
    {
        PassoRoteiro p = *this;
        p.tipoEvento = std::move(tipo);
        return p;
    }

    /// The request taken as accepted, then answered with this step's error.
    PassoRoteiro depoisDeTomar() const
    {
        PassoRoteiro p = *this;
        p.tomarAntes = true;
        return p;
    }

    /// The same step, `acao` run before its answer goes.
    PassoRoteiro antes(std::function<void()> acao) const
    {
        PassoRoteiro p = *this;
        p.antesDeResponder = std::move(acao);
        return p;
    }

    /// The same step taken in full, its answer lost on the way.
    PassoRoteiro semResposta() const
    {
        PassoRoteiro p = *this;
        p.perderResposta = true;
        return p;
    }

    static PassoRoteiro aceitar(int atrasoMs = 0) { return com(TipoResposta::Aceitar, atrasoMs); }
    static PassoRoteiro processando() { return com(TipoResposta::Processando); }
    static PassoRoteiro rejeitar(std::vector<Ocorrencia> ocorrencias)
    {
        PassoRoteiro p = com(TipoResposta::Rejeitar);
        p.ocorrencias = std::move(ocorrencias);
        return p;
    }
    static PassoRoteiro erroHttp(int status, std::string corpo)
    {
        PassoRoteiro p = com(TipoResposta::ErroHttp);
        p.status = status;
        p.corpo = std::move(corpo);
        return p;
    }
    static PassoRoteiro statusLote(int cdResposta, std::string descResposta)
    {
        PassoRoteiro p = com(TipoResposta::StatusLote);
        p.status = cdResposta;
        p.corpo = std::move(descResposta);
        return p;
    }
    static PassoRoteiro lixo() { return com(TipoResposta::Lixo); }
    static PassoRoteiro fechar() { return com(TipoResposta::Fechar); }

private:
    static PassoRoteiro com(TipoResposta tipo, int atrasoMs = 0)
    {
        PassoRoteiro p;
        p.tipo = tipo;
        p.atrasoMs = atrasoMs;
        return p;
    }
};

/// Verdict of the fake on one event of a batch.
struct EventoRecebido {
    std::string id; ///< the evento element's identifier
    std::string idInterno; ///< the event element's "id"
    std::string nameSpace; ///< of the event's Reinf element
    std::string tipoEvento; ///< the kind its namespace names ("R-1000"); empty when unknown
    std::string perApur; ///< the event's period (empty when it has none)
    /// What makes a periodic declaration one ("R-2010|2024-03|12345678|<estab>|<provider>"): the
    /// kind, period, contributor and the kind's own keys; empty for the other kinds.
    std::string declaracao;
    bool retificacao = false; ///< indRetif 2
    std::string reciboExcluido; ///< R-9000: the receipt of the event it excludes
    bool assinaturaValida = false;
    bool formaAssinatura = false; ///< algorithms, reference and placement as the authority asks
    bool schemaValido = false;
    std::string falhas; ///< why a check failed
};

/// One request as the fake saw it.
struct RequisicaoRecebida {
    std::string metodo;
    std::string caminho;
    std::string contentType; ///< media type before ";" in lower case
    std::string soapAction; ///< without the quotes
    bool soapActionComAspas = false;
    bool expect = false; ///< an "Expect" header came
    std::string corpo;
    std::string certificadoCliente; ///< subject of the TLS client certificate
    std::string versaoTls;
    bool sessaoRetomada = false; ///< the TLS session of an earlier connection was resumed
    int conexao = 0; ///< the TLS connection that carried it, counted from 1 in order of arrival
    std::vector<EventoRecebido> eventos;
    int statusRespondido = 0;
};

/// An event the fake accepted and still holds (not excluded).
struct EventoAceito {
    std::string id;
    std::string tipoEvento; ///< "R-2010"
    std::string perApur;
    std::string declaracao; ///< as EventoRecebido::declaracao
    std::string recibo;
};

/// The occurrence with which the fake by default refuses an event whose Id it already received
/// (recusaDeIdRecebido chooses others); its text names the earlier receipt when the options say so.
inline constexpr const char* kOcorrenciaIdRecebido = "MS0017";
/// The occurrence refusing a second original of a periodic declaration the fake already accepted.
inline constexpr const char* kOcorrenciaSegundaOriginal = "MS1030";

struct OpcoesFake {
    std::string caClientes; ///< PEM of the CA whose client certificates are accepted
    std::string certServidor; ///< PEM files of the server
    std::string chaveServidor;
    bool exigirCertificadoCliente = true;
    /// Speaks TLS 1.2 at most: the client's certificate is then judged inside the handshake.
    bool somenteTls12 = false;
    /// Folder of the schema files named stem + "-v" + version + ".xsd" as an installation names
    /// them (reinf/model/schemas.map; empty: no validation).
    std::string pastaSchemas;
    /// Verifies each event's signature and form; off, the fake only reads what it answers with
    /// (a benchmark of the client leaves the fake's own checks out of its figure).
    bool verificarAssinaturas = true;
    std::string nameSpaceServico = "http://sped.fazenda.gov.br/";
    std::string nameSpaceSchemas = "http://www.reinf.esocial.gov.br/schemas/";
    /// Keeps each connection open for the client's next request, as the authority's servers do
    /// (unless the client asks "Connection: close"); off, every answer closes its connection.
    bool manterConexoes = false;
    /// An answer that its published schema refuses (each is validated as the fake gives it) fails
    /// the running test; off, it is only recorded (respostasForaDoSchema).
    bool falharForaDoSchema = true;
    /// The server stops by itself after this many seconds.
    int vidaMaximaSegundos = 120;
};

class FakeAuthority {
public:
    explicit FakeAuthority(OpcoesFake opcoes);
    /// Stops the server and waits for its thread.
    ~FakeAuthority();
    FakeAuthority(const FakeAuthority&) = delete;
    FakeAuthority& operator=(const FakeAuthority&) = delete;

    int porta() const;
    /// "https://127.0.0.1:<port>".
    std::string base() const;
    /// Replaces the script; an empty script accepts everything.
    void roteiro(std::vector<PassoRoteiro> passos);
    /// Every request that reached HTTP, in order.
    std::vector<RequisicaoRecebida> requisicoes() const;
    /// TLS hand-shakes that failed (no client certificate, untrusted peer ...).
    int falhasTls() const;
    /// The answers given that their published schema refused: the request and why.
    std::vector<std::string> respostasForaDoSchema() const;
    /// Why a text in the authority's forms does not validate against their published schemas
    /// (the answer and each totalizer inside it); empty when it does. Not while the fake serves.
    std::string errosDeSchema(const std::string& resposta) const;
    /// The protocol the fake gave the last REST batch.
    std::string ultimoProtocolo() const;
    /// The events the fake accepted and holds, in order of acceptance (excluded ones leave).
    std::vector<EventoAceito> aceitos() const;
    /// Holds an event as if it came from elsewhere (another system, the authority's portal).
    void guardarAceito(EventoAceito evento);
    /// Forgets every event it received and holds, as a new authority would: a benchmark sends the
    /// same month again and again.
    void esquecerRecebidos();
    /// Whether the refusal of an Id received before names the earlier receipt (the default) or
    /// leaves it to the receipt query.
    void reciboNaRecusaDeId(bool nomear);
    /// The code and text with which an Id received before is refused (an authority speaks its
    /// own words; default kOcorrenciaIdRecebido), and whether the refusal comes at the batch's
    /// reception (a 422 batch answer without protocol) instead of in the batch's result; `emTexto`:
    /// at reception as an HTTP 422 whose body is the text alone (text/plain).
    void recusaDeIdRecebido(std::string codigo, std::string texto, bool naRecepcao = false, bool emTexto = false);

    /// Writes a service table with both environments' eight addresses on this fake, leaving
    /// out the section named in `semSecao` (e.g. "Reinf_P"); returns the file's path.
    std::string gravarTabelaServicos(const std::string& pasta, const std::string& semSecao = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace testsupport
