// R-2099 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR2099.h"

#include "platform/dfe/IniFile.h"
#include "reinf/model/ReinfFechamento_p.h"

namespace ReinfR2099 {

using namespace reinf;
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

// Miscellaneous payments were closed here only in the old layouts and periods; the text
// comparison of "yyyy-mm" periods is their order.
bool comPagamentosDiversos(const TinfoFech&, const TContextoEvento& c)
{
    return c.perApur <= "2018-10" && c.VersaoDF <= TVersaoReinf::v1_05_00;
}

// Each flag is "N" when the INI text leaves it out.
TLinha<TinfoFech> flag(const char* nome, TtpSimNao TinfoFech::*membro, TCondicao<TinfoFech> se = {},
                       TCondicaoIni seIni = {})
{
    return Codigo(nome, membro, SimNaoToStr, StrToSimNao, 1, 1, Obr,
                  {.se = std::move(se), .seIni = std::move(seIni), .padraoIni = std::string(1, 'N')});
}

const TGrupoCampos<TinfoFech>& descInfoFech()
{
    using F = TinfoFech;
    static const TGrupoCampos<F> d{
        flag("evtServTm", &F::evtServTm),
        flag("evtServPr", &F::evtServPr),
        flag("evtAssDespRec", &F::evtAssDespRec),
        flag("evtAssDespRep", &F::evtAssDespRep),
        flag("evtComProd", &F::evtComProd),
        flag("evtCPRB", &F::evtCPRB),
        flag("evtAquis", &F::evtAquis, APartirDe<F>(TVersaoReinf::v1_05_00),
             [](const TLeituraIni& l, const std::string&) { return l.Contexto.VersaoDF >= TVersaoReinf::v1_05_00; }),
        flag("evtPgtos", &F::evtPgtos, comPagamentosDiversos),
        Texto("compSemMovto", &F::compSemMovto, 1, 7, Opc, {.se = comPagamentosDiversos}),
    };
    return d;
}

const TGrupoCampos<TevtFechaEvPer>& descCorpo()
{
    using E = TevtFechaEvPer;
    static const TGrupoCampos<E> d{
        ReinfFechamento_p::IdeRespInf(&E::ideRespInf),
        Grupo("infoFech", &E::infoFech, descInfoFech()),
    };
    return d;
}

} // namespace

TevtFechaEvPer::TevtFechaEvPer(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

TContextoEvento TevtFechaEvPer::contexto() const
{
    return ContextoDoEvento(*this, ideContri.TpInsc, TTipoOperacao::toInclusao, ideEvento.perApur);
}

bool TevtFechaEvPer::GerarXML()
{
    return GerarDocumento("evtFechamento", "evtFechaEvPer", ideContri, [this] {
        GerarIdeEvento2(ideEvento, true, false);
        GerarIdeContri(ideContri);
        descCorpo().Escrever(Gerador, *this, contexto());
    });
}

void TevtFechaEvPer::LerIni(const dfe::IniFile& ini)
{
    // Which flags the text may give depends on the layout.
    VersaoDF = Configuracoes().Geral().VersaoDF;
    LerIniCabecalhoPeriodico(ini, "evtFechaEvPer", *this, ideEvento, ideContri,
                             Configuracoes().Geral().TipoContribuinte, false);
    TLeituraIni leitura{ini, contexto(), ""};
    descCorpo().Ler(*this, "", leitura);
}

bool TevtFechaEvPer::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR2099
