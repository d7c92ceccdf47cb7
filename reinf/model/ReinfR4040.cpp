// R-4040 writer and INI import, both from one description of the event's groups.
#include "reinf/model/ReinfR4040.h"

namespace ReinfR4040 {

using namespace reinf;
using namespace reinf::pagamentos;
constexpr auto Obr = TOcorrencia::Obrigatoria;
constexpr auto Opc = TOcorrencia::Opcional;

namespace {

// Shared by the ideNat and infoPgto lists, so an edit changes the text of both.
constexpr const char* kPagamentosNaoIdentificados = "Informações de pagamentos a beneficiários não indentificados";

// The process rows come from the shared descInfoProcRetIR, which fits because this event's
// infoProcRet is an alias of the shared IR list type. Here vlrBaseIR is obligatory and vlrIR
// optional, while R-4080 requires both.
const TGrupoCampos<TinfoPgtoCollectionItem>& descInfoPgto()
{
    using P = TinfoPgtoCollectionItem;
    static const TGrupoCampos<P> d{
        Data("dtFG", &P::dtFG, Obr),
        Decimal("vlrLiq", &P::vlrLiq, 1, 14, Opc),
        Decimal("vlrBaseIR", &P::vlrBaseIR, 1, 14, Obr),
        Decimal("vlrIR", &P::vlrIR, 1, 14, Opc),
        Data("dtEscrCont", &P::dtEscrCont, Opc, SoEmV2_01_02<P>()),
        Texto("descr", &P::descr, 1, 200, Obr),
        Lista("infoProcRet", &P::infoProcRet, descInfoProcRetIR(), 50,
              "Informações de processos relacionados a não retenção de tributos ou a depósitos judiciais", 3),
    };
    return d;
}

// Built inside out: nature, establishment, event. With no beneficiary level in this event,
// ideEvtAdic and the natures sit directly in the establishment.
const TGrupoCampos<TevtBenefNId>& descEvento()
{
    using N = TideNatCollectionItem;
    static const TGrupoCampos<N> natureza{
        Texto("natRend", &N::natRend, 5, 5, Obr),
        Lista("infoPgto", &N::infoPgto, descInfoPgto(), 31, kPagamentosNaoIdentificados, 3),
    };
    static const TGrupoCampos<TideEstab> estab{
        Codigo("tpInscEstab", &TideEstab::tpInscEstab, tpInscToStr, StrTotpInsc, 1, 1, Obr, {.padraoIni = "1"}),
        Texto("nrInscEstab", &TideEstab::nrInscEstab, 1, 14, Obr),
        Texto("ideEvtAdic", &TideEstab::ideEvtAdic, 1, 8, Opc, SoEmV2_01_02<TideEstab>()),
        Lista("ideNat", &TideEstab::ideNat, natureza, 31, kPagamentosNaoIdentificados, 3),
    };
    static const TGrupoCampos<TevtBenefNId> d{Grupo("ideEstab", &TevtBenefNId::ideEstab, estab)};
    return d;
}

} // namespace

// Passes false as the last value, where R-4020 passes true.
TevtBenefNId::TevtBenefNId(dfe::TComponenteDFe* AComponenteReinf)
    : TEventoPagamento(AComponenteReinf, {"evt4040PagtoBenefNaoIdentificado", "evtBenefNId", false})
{
}

// Writes the body through the inherited Gerador, with contexto settling the rows bound to a
// layout.
void TevtBenefNId::EscreverCorpo(const TContextoEvento& contexto) { descEvento().Escrever(Gerador, *this, contexto); }

// Reads by the same table, so a row added there is imported too.
void TevtBenefNId::LerCorpo(const TLeituraIni& leitura) { descEvento().Ler(*this, "", leitura); }

} // namespace ReinfR4040
