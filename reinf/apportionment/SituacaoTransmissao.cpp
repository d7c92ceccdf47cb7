#include "reinf/apportionment/SituacaoTransmissao.h"

namespace reinf {

namespace {

/// Both closings known: both authorized 0; else a rejected one 1; else a processing one 2; else
/// `outroCaso`.
int combina(int a, int b, int outroCaso)
{
    if (a == 0 && b == 0)
        return 0;
    if (a == 1 || b == 1)
        return 1;
    if (a == 2 || b == 2)
        return 2;
    return outroCaso;
}

} // namespace

SituacaoTransmissao situacaoAposEnvio(int s2099, core::TDateTime data2099, int s4099, core::TDateTime data4099)
{
    if (s2099 < 0 || s4099 < 0)
        return {};
    return {combina(s2099, s4099, -1), data4099 > data2099 ? data4099 : data2099};
}

SituacaoTransmissao situacaoAposConsulta(int propria, int outra, core::TDateTime dataConsultada)
{
    if (propria < 0 || outra < 0)
        return {1, {}};
    return {combina(propria, outra, 1), dataConsultada};
}

} // namespace reinf
