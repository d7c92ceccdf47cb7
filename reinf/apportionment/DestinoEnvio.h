#pragma once
// Where a row goes after an exchange with the authority: what was posted, what came back (or did
// not) and what the authority holds decide it, the same for every kind and every action (send,
// reopening, exclusion, query). Widget-free and database-free: the transmitter records the
// result, the forms and the engine read rows by the same states.
#include <QString>

namespace reinf {

/// What one exchange of a row came to.
struct DesfechoEnvio {
    /// Whether the request may have reached the authority: false only when the exchange failed
    /// before its first byte left (no connection, TLS refused, certificate checks, no address).
    bool saiu = false;

    enum class Resposta {
        Nenhuma, ///< nothing came back (time-out, connection dropped, the process died)
        Ilegivel, ///< something came back that is no batch answer (error page, garbage, other XML)
        Recebido, ///< a batch answer with its protocol: the result comes by the protocol's query
        Autorizado, ///< the event was authorized
        Processando, ///< the authority still processes it
        Recusado, ///< a readable refusal of the batch or of the event
    };
    Resposta resposta = Resposta::Nenhuma;

    /// The authority may already hold the event under its Id: the batch was posted before (a
    /// stored batch posted again, or a row whose result is read after the send that posted it).
    bool talvezRecebido = false;

    /// What the receipt query said the authority holds for the event's keys.
    enum class Acervo {
        NaoPerguntado,
        Indisponivel, ///< the kind has no receipt query, or the query gave no readable answer
        MesmoId, ///< an event with this Id: its receipt is the row's
        OutroEvento, ///< other events for the same keys, not this Id
        Nada, ///< nothing for these keys
    };
    Acervo acervo = Acervo::NaoPerguntado;
};

/// The row's next state.
enum class DestinoLinha {
    ComoEstava, ///< nothing left: the row stays as it was before the send, the error is shown
    SemResposta, ///< posted, answer unknown: the stored batch goes again, byte for byte
    Processando, ///< "P" with a protocol: its query brings the result
    PerguntarAcervo, ///< ask the receipt query by the stored event's keys, then decide again
    Autorizado, ///< "A" with the authority's receipt
    AguardandoReceita, ///< "P" without protocol: asked again by the receipt query, never posted anew by itself
    Rejeitado, ///< "NE" with the answer recorded: the next send makes the event anew
};

DestinoLinha destinoDaLinha(const DesfechoEnvio& desfecho);

/// The stored state ("A", "P", "NE") a destination records; empty for the destinations that keep
/// the stored one (ComoEstava, SemResposta) or record nothing yet (PerguntarAcervo).
QString situacaoDoDestino(DestinoLinha destino);

/// A text that came back, made readable for a message: control characters as blanks, runs of
/// blanks as one, cut to `limite` characters with "…" where it was cut.
QString trechoLegivel(const QString& texto, int limite = 300);

} // namespace reinf
