#pragma once
// The apportionment's new state from its two closings, after a send of the whole period and after
// the consultation of a closing still processing. Widget-free: the detail form applies the result.
#include "platform/core/TDateTime.h"

namespace reinf {

/// A code for `atualizarSituacaoTransmissao`: 0 sent (EV), 2 processing (PR), anything else
/// (1 or -1) no change; and the transmission date (0 when none is known).
struct SituacaoTransmissao {
    int codigo = -1;
    core::TDateTime data;
    bool operator==(const SituacaoTransmissao&) const = default;
};

/// After "Enviar Eventos": `s2099` and `s4099` are the closings' `Status`, -1 when a closing was
/// not sent in the action (then nothing changes). The date is the later closing's.
SituacaoTransmissao situacaoAposEnvio(int s2099, core::TDateTime data2099, int s4099, core::TDateTime data4099);

/// After consulting one closing: `propria` is the consulted closing's `Status`, `outra` the other
/// closing's stored state (0 authorized, 1 rejected, 2 anything else). A negative one gives 1 (no
/// change); the date is the consulted closing's.
SituacaoTransmissao situacaoAposConsulta(int propria, int outra, core::TDateTime dataConsultada);

} // namespace reinf
