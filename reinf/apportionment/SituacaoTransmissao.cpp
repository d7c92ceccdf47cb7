#include "reinf/apportionment/SituacaoTransmissao.h"

namespace reinf {

SituacaoTransmissao situacaoAposEnvio(int s2099, core::TDateTime data2099, int s4099, core::TDateTime data4099)
{
    if (s2099 < 0 || s4099 < 0)
        return {};
    int codigo = -1;
    if (s2099 == 0 && s4099 == 0)
        codigo = 0;
    else if (s2099 == 1 || s4099 == 1)
        codigo = 1;
    else if (s2099 == 2 || s4099 == 2)
        codigo = 2;
    return {codigo, data4099 > data2099 ? data4099 : data2099};
}

SituacaoTransmissao situacaoAposConsulta(int propria, int outra, core::TDateTime dataConsultada)
{
    if (propria < 0 || outra < 0)
        return {1, {}};
    int codigo = 1;
    if (propria == 0 && outra == 0)
        codigo = 0;
    else if (propria == 1 || outra == 1)
        codigo = 1;
    else if (propria == 2 || outra == 2)
        codigo = 2;
    return {codigo, dataConsultada};
}

} // namespace reinf
