#pragma once
// The authority's messages of a stored R-2010 return, tied to the invoices they concern: the
// messages of one invoice position (AgrupadorMensagensR2010 groups them), and the invoice number
// of a position as the event's loader numbers the invoices.
#include <cstdint>

#include <QString>

namespace reinf {

/// The messages of one invoice position (0: the occurrences without an invoice location).
struct MensagensNotaR2010 {
    int posicao = 0;
    /// One line per occurrence, "k - description" with k from 1, joined by a carriage return.
    QString mensagem;
};

/// The supplier's invoices of one establishment among the apportionment's services taken, in the
/// order the R-2010 event writes them as `nfs` (by invoice number, then by entry); parameters
/// `id_reinf_apuracao`, `codigo_fornecedor`, `codigo_empresa`.
extern const char* const sqlNotasR2010;

/// The number of the invoice at `pPosicao` (from 1) among the supplier's invoices of establishment
/// `pCodigoEmpresa`: with a single invoice its number whatever the position, else the one at the
/// position; empty when there is none. Runs on "data_base" of the current library context.
QString buscarNotaR2010(int pPosicao, double pIdApuracao, std::int64_t pCodigoFornecedor, std::int64_t pCodigoEmpresa);

} // namespace reinf
