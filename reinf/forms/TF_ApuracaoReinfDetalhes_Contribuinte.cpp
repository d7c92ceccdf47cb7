// The detail form's smaller operations: the contributor data marked for a new transmission, the
// responsible person of the 4000 series, the competence and its layout version, the display
// copies and the report of the authorization protocols.
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace reinf {

void TF_ApuracaoReinfDetalhes::btnAlterarContribuinteClick() {}

void TF_ApuracaoReinfDetalhes::Edt_CodigoResponsavelExit() {}

bool TF_ApuracaoReinfDetalhes::validarResponsavelDirf() { return true; }

void TF_ApuracaoReinfDetalhes::edtCompentenciaPropertiesValidate(const QString&) {}

void TF_ApuracaoReinfDetalhes::qryVersaoAfterOpen(db::Dataset&) {}

void TF_ApuracaoReinfDetalhes::edtCompetenciaExit() {}

void TF_ApuracaoReinfDetalhes::cmbAmbientePropertiesCloseUp() {}

void TF_ApuracaoReinfDetalhes::btnProtocoloClick() {}

void TF_ApuracaoReinfDetalhes::rptProtocolosBeforePrint() {}

} // namespace reinf
