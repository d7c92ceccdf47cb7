#pragma once
// The authority's messages of a stored R-2010 return, tied to the invoices they concern: the
// occurrences grouped by the invoice position their location names (".../nfs[2]/..."), and the
// invoice number of a position as the event's loader numbers the invoices.
#include <cstdint>
#include <vector>

#include <QString>

namespace reinf {

/// The messages of one invoice position (0: the occurrences without an invoice location).
struct MensagensNotaR2010 {
    int posicao = 0;
    /// One line per occurrence, "k - description" with k from 1, joined by a carriage return.
    QString mensagem;
};

/// Walks the return once: each `dscResp` is paired with the `localErroAviso` that precedes it in
/// its occurrence. Consecutive occurrences located at the same "nfs[n]" make one group, in the
/// order met; the occurrences without such a location make one last group of position 0. Entity
/// and character references of the descriptions are decoded. An unclosed element ends the walk;
/// a return without descriptions gives no group.
std::vector<MensagensNotaR2010> agruparMensagensR2010(const QString& pXmlRetorno);

/// The supplier's invoices of one establishment among the apportionment's services taken, in the
/// order the R-2010 event writes them as `nfs` (by invoice number, then by entry); parameters
/// `id_reinf_apuracao`, `codigo_fornecedor`, `codigo_empresa`.
extern const char* const sqlNotasR2010;

/// The number of the invoice at `pPosicao` (from 1) among the supplier's invoices of establishment
/// `pCodigoEmpresa`: with a single invoice its number whatever the position, else the one at the
/// position; empty when there is none. Runs on "data_base" of the current library context.
QString buscarNotaR2010(int pPosicao, double pIdApuracao, std::int64_t pCodigoFornecedor, std::int64_t pCodigoEmpresa);

} // namespace reinf
