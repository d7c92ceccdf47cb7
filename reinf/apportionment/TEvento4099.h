#pragma once
// R-4099 of an apportionment: the closing, or the reopening, of the 4000 series, sent once the
// period's payments are authorized.
#include <cstdint>

#include "reinf/apportionment/TEventoFechamento.h"

namespace reinf {

/// The apportionment's closing of the 4000 series (R-4099).
class TEvento4099 : public TEventoFechamento {
public:
    /// Keeps the apportionment; `Status` -1.
    explicit TEvento4099(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR4099 for the apportionment.
    void apurarEvento();
    /// Sends the first pending R-4099 row that no earlier unauthorized R-4010 ... R-4080 row holds
    /// back, as a closing (`pFechamento` 0) or a reopening (1). False (`Status` -1) when there is
    /// none. Errors reach the caller.
    bool enviar(int pFechamento);
    /// Clears the component's R-4099 collection and adds the event of row `pIdEvento`.
    void carregarDados(std::int64_t pIdEvento, int pFechamento);
    /// SQL condition on the REINF_EVENTO row of alias `a`: its stored document was sent as a
    /// closing (`pFechamento` 0) or a reopening (1); false for a row without a document. The two
    /// share the kind, so the document is what tells them apart.
    static QString condicaoDocumento(const QString& a, int pFechamento);
};

} // namespace reinf
