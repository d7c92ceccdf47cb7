// The detail form's period actions: closing, transmission, reopening and the consultations.
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace reinf {

void TF_ApuracaoReinfDetalhes::btnConsultarClick() {}

void TF_ApuracaoReinfDetalhes::consultarRegistros(EnumTipoEvento) {}

} // namespace reinf
