/*
 * Turns the outcome of an exchange into the row's next state, that state into its stored code, and
 * a returned text into something fit for a message. The functions are pure and share no state.
 * destinoDaLinha may have to run twice: after PerguntarAcervo the caller fills `acervo` and calls
 * it again.
 */
#include "reinf/apportionment/DestinoEnvio.h"

namespace reinf {

DestinoLinha destinoDaLinha(const DesfechoEnvio& d)
{
    using R = DesfechoEnvio::Resposta;
    using A = DesfechoEnvio::Acervo;
    // Tested first, because the other fields mean nothing when no request left.
    if (!d.saiu)
        return DestinoLinha::ComoEstava;
    switch (d.resposta) {
    case R::Nenhuma:
    case R::Ilegivel: return DestinoLinha::SemResposta;
    case R::Recebido:
    case R::Processando: return DestinoLinha::Processando;
    case R::Autorizado: return DestinoLinha::Autorizado;
    case R::Recusado: break;
    }
    // A refusal of an event the authority may hold is decided by what it holds, never by the
    // refusal's code or wording.
    if (!d.talvezRecebido)
        return DestinoLinha::Rejeitado;
    switch (d.acervo) {
    case A::NaoPerguntado: return DestinoLinha::PerguntarAcervo;
    case A::MesmoId: return DestinoLinha::Autorizado;
    case A::Nada: return DestinoLinha::Rejeitado;
    case A::OutroEvento:
    case A::Indisponivel: break;
    }
    return DestinoLinha::AguardandoReceita;
}

QString situacaoDoDestino(DestinoLinha destino)
{
    switch (destino) {
    case DestinoLinha::Autorizado: return QStringLiteral("A");
    case DestinoLinha::Processando:
    case DestinoLinha::AguardandoReceita: return QStringLiteral("P");
    case DestinoLinha::Rejeitado: return QStringLiteral("NE");
    case DestinoLinha::ComoEstava:
    case DestinoLinha::SemResposta:
    case DestinoLinha::PerguntarAcervo: break;
    }
    return {};
}

// With `limite` 5, "ab  cdef" gives "ab cd…": the second blank is dropped, and at "e" five
// characters are already kept. The mark comes on top of the limit, hence the extra place reserved.
QString trechoLegivel(const QString& texto, int limite)
{
    QString out;
    out.reserve(std::min<qsizetype>(texto.size(), limite + 1));
    bool branco = false;
    for (const QChar c : texto) {
        if (out.size() >= limite) {
            while (out.endsWith(QLatin1Char(' ')))
                out.chop(1);
            return out + QChar(0x2026);
        }
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            if (!branco && !out.isEmpty())
                out += QLatin1Char(' ');
            branco = true;
            continue;
        }
        out += c;
        branco = false;
    }
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

} // namespace reinf
