// R-4080 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR4080.h"

namespace ReinfR4080 {

using namespace reinf;
using namespace reinf::pagamentos;
// Occurrence shorthands for the table rows.
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

// Describes one receipt. Gross amount, base and IR are all obligatory, and observ depends on the
// layout. The processes reuse the shared IR table, as in R-4040.
const TGrupoCampos<TinfoRecCollectionItem>& descInfoRec()
{
    using R = TinfoRecCollectionItem;
    static const TGrupoCampos<R> d{
        Data("dtFG", &R::dtFG, Obr),
        Decimal("vlrBruto", &R::vlrBruto, 1, 14, Obr),
        Decimal("vlrBaseIR", &R::vlrBaseIR, 1, 14, Obr),
        Decimal("vlrIR", &R::vlrIR, 1, 14, Obr),
        Texto("observ", &R::observ, 1, 200, Opc, SoEmV2_01_02<R>()),
        Lista("infoProcRet", &R::infoProcRet, descInfoProcRetIR(), 50,
              "Informações de processos relacionados a não retenção de tributos ou a depósitos judiciais", 3),
    };
    return d;
}

// Four tables, each used by the next: income, paying source, establishment, event. Their order
// cannot be changed. The observ of the income has no layout condition, unlike the one in
// descInfoRec.
const TGrupoCampos<TevtRetRec>& descEvento()
{
    using R = TideRendCollectionItem;
    static const TGrupoCampos<R> rendimento{
        Texto("natRend", &R::natRend, 5, 5, Obr),
        Texto("observ", &R::observ, 1, 200, Opc),
        Lista("infoRec", &R::infoRec, descInfoRec(), 999, "Informações relativas ao recebimento do rendimento", 3),
    };
    static const TGrupoCampos<TideFont> fonte{
        Texto("cnpjFont", &TideFont::cnpjFont, 14, 14, Obr),
        Lista("ideRend", &TideFont::ideRend, rendimento, 100, "Identificação do rendimento", 3),
    };
    // One ideFont for each event, as a group and not a list, so a second paying source needs
    // another event. The import has "1" as the default for tpInscEstab.
    static const TGrupoCampos<TideEstab> estab{
        Codigo("tpInscEstab", &TideEstab::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &TideEstab::nrInscEstab, 1, 14, Obr),
        Grupo("ideFont", &TideEstab::ideFont, fonte),
    };
    // Typed on the event, so *this can be passed directly.
    static const TGrupoCampos<TevtRetRec> d{Grupo("ideEstab", &TevtRetRec::ideEstab, estab)};
    return d;
}

} // namespace

// Gives the base this event's names; the final flag is false, as in R-4040.
TevtRetRec::TevtRetRec(dfe::TComponenteDFe* AComponenteReinf)
    : TEventoPagamento(AComponenteReinf, {"evt4080RetencaoRecebimento", "evtRetRec", false})
{
}

// Output goes to the base's Gerador, guided by the table and the context.
void TevtRetRec::EscreverCorpo(const TContextoEvento& contexto) { descEvento().Escrever(Gerador, *this, contexto); }

// Import counterpart of EscreverCorpo; it fills ideEstab in place from the same rows.
void TevtRetRec::LerCorpo(const TLeituraIni& leitura) { descEvento().Ler(*this, "", leitura); }

} // namespace ReinfR4080
