// Frame of the periodic events' writers and INI imports.
#include "reinf/model/TReinfEventoPeriodico.h"

#include "platform/dfe/IniFile.h"

namespace reinf {

TContextoEvento TReinfEventoPeriodico::contexto() const
{
    TContextoEvento c;
    c.VersaoDF = Configuracoes().Geral().VersaoDF;
    c.TipoContribuinte = Configuracoes().Geral().TipoContribuinte;
    c.TpInsc = ideContri.TpInsc;
    c.perApur = ideEvento.perApur;
    return c;
}

void TReinfEventoPeriodico::lerCabecalho(const dfe::IniFile& ini, const std::string& elemento)
{
    LerIniCabecalho(ini, elemento, *this, ideEvento, ideContri, nullptr, Configuracoes().Geral().TipoContribuinte);
    LerIniIdeEventoPeriodico(ini, ideEvento);
}

bool TReinfEventoPeriodico::LerArqIni(const std::string& AIniString)
{
    LerIni(dfe::IniFile::FromText(AIniString));
    GerarXML();
    SetXML(XML());
    return true;
}

} // namespace reinf
