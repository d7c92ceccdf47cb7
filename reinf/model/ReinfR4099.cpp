// R-4099 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR4099.h"

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfFechamento_p.h"

namespace ReinfR4099 {

using namespace reinf;

namespace {

// Writes and imports the closing event from a single description of its fields, so a field added
// there reaches the XML and the INI import alike. descCorpo() joins the responsible person's group
// with infoFech; GerarXML walks it with Escrever and LerIni walks it with Ler. LerArqIni only
// wraps LerIni for callers that hold the INI as text.
const TGrupoCampos<TinfoFech>& descInfoFech()
{
    static const TGrupoCampos<TinfoFech> d{
        Codigo("fechRet", &TinfoFech::fechRet, tpFechRetToStr, StrTotpFechRet, 1, 1, TOcorrencia::Obrigatoria,
               {.padraoIni = "0"}),
    };
    return d;
}

const TGrupoCampos<TevtFech>& descCorpo()
{
    static const TGrupoCampos<TevtFech> d{
        ReinfFechamento_p::IdeRespInf(&TevtFech::ideRespInf),
        Grupo("infoFech", &TevtFech::infoFech, descInfoFech()),
    };
    return d;
}

} // namespace

TevtFech::TevtFech(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

TContextoEvento TevtFech::contexto() const
{
    // The operation is fixed to toInclusao because this event has no operation field of its own to
    // take it from.
    return ContextoDoEvento(*this, ideContri.TpInsc, TTipoOperacao::toInclusao, ideEvento.perApur);
}

bool TevtFech::GerarXML()
{
    return GerarDocumento("evt4099FechamentoDirf", "evtFech", ideContri, [this] {
        GerarIdeEvento2(ideEvento, true, false);
        GerarIdeContri(ideContri);
        descCorpo().Escrever(Gerador, *this, contexto());
    });
}

void TevtFech::LerIni(const dfe::IniFile& ini)
{
    VersaoDF = Configuracoes().Geral().VersaoDF;
    // This import leaves the contributor's public-body flag alone; no writer reads it.
    const bool orgaoPublico = ideContri.OrgaoPublico;
    LerIniCabecalhoPeriodico(ini, "evtFech", *this, ideEvento, ideContri, Configuracoes().Geral().TipoContribuinte,
                             false);
    ideContri.OrgaoPublico = orgaoPublico;
    // The context must be built after the header read: contexto() takes TpInsc and perApur from
    // ideContri and ideEvento, which that read is given to fill.
    TLeituraIni leitura{ini, contexto(), ""};
    descCorpo().Ler(*this, "", leitura);
}

bool TevtFech::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR4099
