#pragma once
// R-9000 of an apportionment: sends the pending exclusions and, once the authority accepted one,
// has the database release what it excluded.
#include <cstdint>
#include <vector>

#include <QString>

#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

/// The apportionment's exclusions (R-9000).
class TEvento9000 : public TEventoApuracao {
public:
    /// Keeps the apportionment.
    explicit TEvento9000(std::int64_t pIdApuracaoReinf);

    /// Runs KAVRO_FIS.PKG_REINF_APURACAO.GERAREVENTOEXCLUSAO for the object's apportionment (the
    /// first argument is not used) and every authorized row of the kind `pTipoEvento`.
    void apurarEvento(std::int64_t pIdReinfApuracao, const QString& pTipoEvento);
    /// Sends every pending R-9000 row in identifier order, each on its own: an error of a row is
    /// dropped and the next one goes. An accepted exclusion releases the excluded data; a release
    /// that fails leaves its error in the R-9000 row's `mensagem`. Never raises.
    void enviar();
    /// Clears the component's R-9000 collection and adds the event of row `pIdEvento`.
    void carregarDados(std::int64_t pIdEvento);
    /// The exclusions the last enviar saw refused or failing, one line each ("R-9000 (registro N,
    /// exclusão do R-4020): " and the authority's message or the error): the caller says them.
    const std::vector<QString>& Recusas() const { return m_recusas; }
    void esquecerRecusas() { m_recusas.clear(); }

private:
    QString mensagemGravada(std::int64_t pIdEvento) const;

    std::vector<QString> m_recusas;

    void liberar(std::int64_t pIdEvento, const QString& pTipoExcluido);
};

} // namespace reinf
