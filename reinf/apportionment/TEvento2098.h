#pragma once
// R-2098 of an apportionment: the reopening of the 2000 series at the authority.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's reopening of the periodic events (R-2098).
class TEvento2098 : public TEventoApuracao {
public:
    /// Keeps the apportionment; `Status` -1.
    explicit TEvento2098(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR2098 for the apportionment.
    void apurarEvento();
    /// Sends every pending R-2098 row, in identifier order; `Status` takes each send's result.
    /// Errors reach the caller.
    void enviar();
    /// Clears the component's R-2098 collection and adds the event of row `pIdEvento`.
    void carregarDados(std::int64_t pIdEvento);

    /// The last send's result; -1 when nothing was sent.
    int Status() const { return FStatus; }
    /// Back to "nothing sent" (the engine, before an action).
    void reiniciarStatus() { FStatus = -1; }

private:
    int FStatus = -1;
};

} // namespace reinf
