// R-2040 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR2040.h"

#include "platform/dfe/IniFile.h"

namespace ReinfR2040 {

using namespace reinf;
// One set of nested tables describes the event: the establishment holds resources passed on, and
// each of those holds two detail lists whose tables come from ReinfR2030. GerarXML walks the
// tables with Escrever and LerIni walks the same ones with Ler, so a changed row affects both
// directions. A change to the borrowed detail tables reaches R-2030 and R-2040 alike.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

const TGrupoCampos<TrecursosRepCollectionItem>& descRecursosRep()
{
    using I = TrecursosRepCollectionItem;
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference. In the lists, the last number is the digit count of the maximum: 3 for
    // 999, 2 for 50.
    static const TGrupoCampos<I> d{
        Texto("cnpjAssocDesp", &I::cnpjAssocDesp, 14, 14, Obr),
        Decimal("vlrTotalRep", &I::vlrTotalRep, 1, 14, Obr),
        Decimal("vlrTotalRet", &I::vlrTotalRet, 1, 14, Obr),
        Decimal("vlrTotalNRet", &I::vlrTotalNRet, 1, 14, Opc),
        Lista("infoRecurso", &I::infoRecurso, ReinfR2030::descInfoRecurso(), 999, "Lista de Detalhamento de Recursos",
              3),
        Lista("infoProc", &I::infoProc, ReinfR2030::descInfoProc(), 50, "Lista de Informações de Processos", 2),
    };
    return d;
}

const TGrupoCampos<TideEstab>& descIdeEstab()
{
    static const TGrupoCampos<TideEstab> d{
        Codigo("tpInscEstab", &TideEstab::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &TideEstab::nrInscEstab, 1, 14, Obr),
        Lista("recursosRep", &TideEstab::recursosRep, descRecursosRep(), 999, "Lista de Recursos Repassados", 3),
    };
    return d;
}

// The establishment stands inside ideContri.
const TGrupoCampos<TevtAssocDespRep>& descEstabelecimento()
{
    static const TGrupoCampos<TevtAssocDespRep> d{
        Grupo("ideEstab", &TevtAssocDespRep::ideEstab, descIdeEstab()),
    };
    return d;
}

} // namespace

TevtAssocDespRep::TevtAssocDespRep(dfe::TComponenteDFe* AComponenteReinf) : TReinfEvento(AComponenteReinf) {}

bool TevtAssocDespRep::GerarXML()
{
    return GerarDocumento("evtRecursoRepassadoAssociacao", "evtAssocDespRep", ideContri, [this] {
        GerarIdeEvento2(ideEvento);
        // The lambda runs while ideContri is being written, which is how the establishment ends up
        // nested in it.
        GerarIdeContriCom(ideContri, [this] {
            descEstabelecimento().Escrever(Gerador, *this, ContextoDoEvento(*this, ideContri.TpInsc));
        });
    });
}

void TevtAssocDespRep::LerIni(const dfe::IniFile& ini)
{
    // The header has to be read first: the context built next takes ideContri.TpInsc, which this
    // call fills.
    LerIniCabecalhoPeriodico(ini, "evtAssocDespRep", *this, ideEvento, ideContri,
                             Configuracoes().Geral().TipoContribuinte);
    TLeituraIni leitura{ini, ContextoDoEvento(*this, ideContri.TpInsc), ""};
    descEstabelecimento().Ler(*this, "", leitura);
}

bool TevtAssocDespRep::LerArqIni(const std::string& AIniString)
{
    return ImportarIni(*this, AIniString, [this](const dfe::IniFile& ini) { LerIni(ini); });
}

} // namespace ReinfR2040
