// Frame of the periodic events' writers and INI imports.
#include "reinf/model/TReinfEventoPeriodico.h"

#include "platform/dfe/IniFile.h"

namespace reinf {

// Reads the header groups shared by periodic events and packs their inscription type and period
// into a context; lerCabecalho has to fill ideContri and ideEvento before contexto() is taken,
// because body rows are read with it.
TContextoEvento TReinfEventoPeriodico::contexto() const
{
    return ContextoDoEvento(*this, ideContri.TpInsc, TTipoOperacao::toInclusao, ideEvento.perApur);
}

void TReinfEventoPeriodico::lerCabecalho(const dfe::IniFile& ini, const std::string& elemento)
{
    LerIniCabecalhoPeriodico(ini, elemento, *this, ideEvento, ideContri, Configuracoes().Geral().TipoContribuinte);
}

bool TReinfEventoPeriodico::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace reinf
