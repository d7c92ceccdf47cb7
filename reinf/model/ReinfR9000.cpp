// R-9000 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR9000.h"

#include "platform/dfe/IniFile.h"
#include "reinf/model/EReinfException.h"

namespace ReinfR9000 {

using namespace reinf;
constexpr auto Obr = TOcorrencia::Obrigatoria;

namespace {

const TGrupoCampos<TinfoExclusao>& descInfoExclusao()
{
    using I = TinfoExclusao;
    static const TGrupoCampos<I> d{
        Texto("tpEvento", &I::tpEvento, 6, 6, Obr),
        Texto("nrRecEvt", &I::nrRecEvt, 1, 52, Obr),
        Texto("perApur", &I::perApur, 7, 10, Obr),
    };
    return d;
}

const TGrupoCampos<TevtExclusao>& descCorpo()
{
    static const TGrupoCampos<TevtExclusao> d{
        Grupo("infoExclusao", &TevtExclusao::infoExclusao, descInfoExclusao()),
    };
    return d;
}

} // namespace

TevtExclusao::TevtExclusao(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

TContextoEvento TevtExclusao::contexto() const { return ContextoDoEvento(*this, ideContri.TpInsc); }

bool TevtExclusao::GerarXML()
{
    // The engine catches exclusion errors row by row and shows them as they are.
    try {
        MontarDocumento("evtExclusao", "evtExclusao", ideContri, [this] {
            GerarIdeEvento(ideEvento);
            GerarIdeContri(ideContri);
            descCorpo().Escrever(Gerador, *this, contexto());
        });
        const std::string gerado = XML();
        SetXML(gerado);
        return !gerado.empty();
    } catch (const std::exception& e) {
        throw EReinfException(e.what());
    }
}

void TevtExclusao::LerIni(const dfe::IniFile& ini)
{
    LerIniCabecalho(ini, "evtExclusao", *this, ideEvento, ideContri, nullptr, Configuracoes().Geral().TipoContribuinte);
    TLeituraIni leitura{ini, contexto(), ""};
    descCorpo().Ler(*this, "", leitura);
}

bool TevtExclusao::LerArqIni(const std::string& AIniString)
{
    // GerarXML already signs and validates; the document is not stored a second time.
    LerIni(dfe::IniFile::FromText(AIniString));
    GerarXML();
    return true;
}

} // namespace ReinfR9000
