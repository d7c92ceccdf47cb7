// R-2098 writer and INI import.
#include "reinf/model/ReinfR2098.h"

#include "platform/dfe/IniFile.h"

namespace ReinfR2098 {

using namespace reinf;

// Handles an event that consists of its header alone: GerarXML writes the event identification and
// then the contributor, and LerIni fills those same two groups. LerArqIni hands LerIni to
// ImportarIni as the filling step.
TevtReabreEvPer::TevtReabreEvPer(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

bool TevtReabreEvPer::GerarXML()
{
    return GerarDocumento("evtReabreEvPer", "evtReabreEvPer", ideContri, [this] {
        GerarIdeEvento2(ideEvento, true, false);
        GerarIdeContri(ideContri);
    });
}

void TevtReabreEvPer::LerIni(const dfe::IniFile& ini)
{
    LerIniCabecalhoPeriodico(ini, "evtReabreEvPer", *this, ideEvento, ideContri,
                             Configuracoes().Geral().TipoContribuinte, false);
}

bool TevtReabreEvPer::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR2098
