#pragma once
// R-2099 of an apportionment: the closing of the 2000 series, sent once everything earlier that it
// covers is authorized.
#include <cstdint>

#include "reinf/apportionment/TEventoFechamento.h"

namespace reinf {

/// The apportionment's closing of the periodic events (R-2099).
class TEvento2099 : public TEventoFechamento {
public:
    /// Keeps the apportionment; `Status` -1.
    explicit TEvento2099(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR2099 for the apportionment.
    void apurarEvento();
    /// Sends the first pending R-2099 row that no earlier unauthorized row of R-1000 ... R-4080 or
    /// R-9000 holds back. False (`Status` -1) when there is none. Errors reach the caller.
    bool enviar();
    /// Clears the component's R-2099 collection and adds the event of row `pIdEvento`: the
    /// responsible person and which periodic events the period has authorized.
    void carregarDados(std::int64_t pIdEvento);
};

} // namespace reinf
