// R-1050 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR1050.h"

#include "platform/dfe/IniFile.h"

namespace ReinfR1050 {

using namespace reinf;
// Describes the linked entity once, as nested tables of fields, and drives both directions from
// them: GerarXML calls Escrever on the outermost table and LerIni calls Ler on the same one, so a
// field added to a table takes part in writing and in import. The tables nest from ideEntLig
// through the operation group to infoLig. Both paths pass contexto(), which carries
// ModoLancamento, so the operation has to be set before the groups are handled.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

// An exclusion names the entity by its tax number and validity alone.
const TGrupoCampos<TideEntLig>& descIdeEntLig()
{
    using I = TideEntLig;
    // Built on the first call and shared afterwards, so a table that nests this one finds it
    // ready.
    static const TGrupoCampos<I> d{
        Codigo("tpEntLig", &I::tpEntLig, tpEntLigToStr, StrTotpEntLig, 1, 1, Obr,
               {.se = ForaDeExclusao<I>(), .seIni = IniForaDeExclusao(), .padraoIni = "1"}),
        Texto("cnpjLig", &I::cnpjLig, 1, 14, Obr),
        Texto("iniValid", &I::IniValid, 7, 7, Obr),
        Texto("fimValid", &I::FimValid, 7, 7, Opc),
    };
    return d;
}

const TGrupoCampos<TinfoLig>& descModo()
{
    static const TGrupoCampos<TinfoLig> d{
        Grupo("ideEntLig", &TinfoLig::ideEntLig, descIdeEntLig()),
        NovaValidade<TinfoLig>(),
    };
    return d;
}

const TGrupoCampos<TinfoLig>& descInfoLig()
{
    // Initialised before d, which is built from it; keep the two in this order.
    static const TGrupoCampos<TinfoLig> modo{GrupoModo(descModo())};
    static const TGrupoCampos<TinfoLig> d{
        Envolver<TinfoLig>([](const TContextoEvento&) { return std::string("infoLig"); }, modo),
    };
    return d;
}

} // namespace

TevtTabLig::TevtTabLig(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

TContextoEvento TevtTabLig::contexto() const { return ContextoDoEvento(*this, ideContri.TpInsc, ModoLancamento); }

bool TevtTabLig::GerarXML()
{
    return GerarDocumento("evt1050TabLig", "evtTabLig", ideContri, [this] {
        GerarIdeEvento(ideEvento);
        GerarIdeContri(ideContri);
        descInfoLig().Escrever(Gerador, infoLig, contexto());
    });
}

void TevtTabLig::LerIni(const dfe::IniFile& ini)
{
    // The header goes first: it is handed ideContri and ModoLancamento, and contexto() then takes
    // both into the context the groups are read with.
    LerIniCabecalho(ini, "evtTabLig", *this, ideEvento, ideContri, &ModoLancamento,
                    Configuracoes().Geral().TipoContribuinte);
    TLeituraIni leitura{ini, contexto(), ""};
    descInfoLig().Ler(infoLig, "", leitura);
}

bool TevtTabLig::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR1050
