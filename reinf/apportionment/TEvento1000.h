#pragma once
// R-1000 of an apportionment: the contributor's data, an inclusion or an alteration by the
// company's tax-number root, and the validity the authority accepted.
#include <cstdint>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's contributor event (R-1000).
class TEvento1000 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento1000(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOR1000 for the apportionment.
    void apurarEvento();
    /// Sends every pending R-1000 row in identifier order; a send that answers 0 makes the
    /// contributor validity the apportionment's authorized validity. Errors reach the caller.
    void enviar();
    /// Clears the component's R-1000 collection and adds the event of row `pIdEvento`.
    void carregarDados(std::int64_t pIdEvento);
    /// The apportionment's authorized validity takes its contributor validity (after a send or a
    /// query that found the event authorized).
    void gravarValidadeAutorizada();
};

} // namespace reinf
