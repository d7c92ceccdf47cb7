#pragma once
// What every event class of the apportionment keeps: the apportionment it was created for and the
// event row it is sending.
#include <cstdint>
#include <optional>

namespace reinf {

class TEventoApuracao {
public:
    /// The event row being sent (set before each load by the classes that send row by row).
    const std::optional<std::int64_t>& IdEvento() const { return FIdEvento; }

protected:
    explicit TEventoApuracao(std::int64_t pIdApuracaoReinf) : FIdReinfApuracao(pIdApuracaoReinf) {}
    ~TEventoApuracao() = default;

    /// Given at creation, never changed.
    const std::int64_t FIdReinfApuracao;
    std::optional<std::int64_t> FIdEvento;
};

} // namespace reinf
