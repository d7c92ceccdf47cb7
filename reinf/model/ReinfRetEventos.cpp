// Batch return reader and the evtTotal (R-5001/R-9001) totalizer inside it.
#include "reinf/model/ReinfRetEventos.h"

#include <cstdint>

namespace ReinfRetEventos {

using namespace CommonReinf;
using dfe::TLeitor;

// Reads a batch return into TRetEnvioLote, together with the totalizer held in each returned
// event. LerXml chooses the web service or the REST table by searching the text; the two tables
// differ in their outer elements but fill the same status and share retornoEventos() for the event
// list. Each event then goes to the R-9005 reader or to the evtTotal tables. Those are put
// together from the small tables at the top, which hold no event data and are built once, on first
// use.
const TGrupoRetorno<TTotaisServico>& DescTotaisServico()
{
    using T = TTotaisServico;
    static const TGrupoRetorno<T> d{
        Decimal("vlrTotalBaseRet", &T::vlrTotalBaseRet),   Decimal("vlrTotalRetPrinc", &T::vlrTotalRetPrinc),
        Decimal("vlrTotalRetAdic", &T::vlrTotalRetAdic),   Decimal("vlrTotalNRetPrinc", &T::vlrTotalNRetPrinc),
        Decimal("vlrTotalNRetAdic", &T::vlrTotalNRetAdic),
    };
    return d;
}

const TGrupoRetorno<TinfoCRTomCollectionItem>& DescInfoCRTom()
{
    using I = TinfoCRTomCollectionItem;
    static const TGrupoRetorno<I> d{
        Texto("CRTom", &I::CRTom),
        Decimal("VlrCRTom", &I::VlrCRTom),
        Decimal("VlrCRTomSusp", &I::VlrCRTomSusp),
    };
    return d;
}

const TGrupoRetorno<TRTom>& DescRTom()
{
    // Embutido gets no member pointer, so the service totals land in the TRTom object itself and
    // their elements are looked up beside cnpjPrestador, not in a nested group. A value added to
    // DescTotaisServico() is thereby read for RTom and RPrest alike.
    static const TGrupoRetorno<TRTom> d{
        Texto<TRTom>("cnpjPrestador", &TRTom::cnpjPrestador),
        Embutido<TRTom>(DescTotaisServico()),
        Lista<TRTom>("infoCRTom", &TRTom::infoCRTom, DescInfoCRTom()),
    };
    return d;
}

const TGrupoRetorno<TRPrest>& DescRPrest()
{
    // The taker is identified by a registration type and a number, whereas the provider in
    // DescRTom() has a CNPJ alone.
    static const TGrupoRetorno<TRPrest> d{
        Codigo<TRPrest>("tpInscTomador", &TRPrest::tpInscTomador, reinf::StrTotpInsc),
        Texto<TRPrest>("nrInscTomador", &TRPrest::nrInscTomador),
        Embutido<TRPrest>(DescTotaisServico()),
    };
    return d;
}

const TGrupoRetorno<TRRecRepADCollectionItem>& DescRRecRepAD()
{
    using I = TRRecRepADCollectionItem;
    static const TGrupoRetorno<I> d{
        Texto("cnpjAssocDesp", &I::cnpjAssocDesp),
        Decimal("vlrTotalRep", &I::vlrTotalRep),
        Decimal("vlrTotalRet", &I::vlrTotalRet),
        Decimal("vlrTotalNRet", &I::vlrTotalNRet),
        Texto("CRRecRepAD", &I::CRRecRepAD),
        Decimal("vlrCRRecRepAD", &I::vlrCRRecRepAD),
        Decimal("vlrCRRecRepADSusp", &I::vlrCRRecRepADSusp),
    };
    return d;
}

const TGrupoRetorno<TRComlCollectionItem>& DescRComl()
{
    using I = TRComlCollectionItem;
    static const TGrupoRetorno<I> d{
        Decimal("vlrCPApur", &I::vlrCPApur),
        Decimal("vlrRatApur", &I::vlrRatApur),
        Decimal("vlrSenarApur", &I::vlrSenarApur),
        Decimal("vlrCPSusp", &I::vlrCPSusp),
        Decimal("vlrRatSusp", &I::vlrRatSusp),
        Decimal("vlrSenarSusp", &I::vlrSenarSusp),
        Texto("CRComl", &I::CRComl),
        Decimal("vlrCRComl", &I::vlrCRComl),
        Decimal("vlrCRComlSusp", &I::vlrCRComlSusp),
    };
    return d;
}

const TGrupoRetorno<TRAquisCollectionItem>& DescRAquis()
{
    using I = TRAquisCollectionItem;
    static const TGrupoRetorno<I> d{
        Texto("CRAquis", &I::CRAquis),
        Decimal("vlrCRAquis", &I::vlrCRAquis),
        Decimal("vlrCRAquisSusp", &I::vlrCRAquisSusp),
    };
    return d;
}

const TGrupoRetorno<TRCPRBCollectionItem>& DescRCPRB()
{
    using I = TRCPRBCollectionItem;
    // codRec is read as a number, so leading zeros in it are not kept; CRCPRB is read as text and
    // keeps the form that was sent.
    static const TGrupoRetorno<I> d{
        Inteiro("codRec", &I::codRec),           Decimal("vlrCPApurTotal", &I::vlrCPApurTotal),
        Decimal("vlrCPRBSusp", &I::vlrCPRBSusp), Texto("CRCPRB", &I::CRCPRB),
        Decimal("vlrCRCPRB", &I::vlrCRCPRB),     Decimal("vlrCRCPRBSusp", &I::vlrCRCPRBSusp),
    };
    return d;
}

namespace {

const TGrupoRetorno<TinfoTotal>& descInfoTotal()
{
    using T = TinfoTotal;
    using E = TRRecEspetDesp;
    // RTom and RPrest each fill one struct here. The R-5011 and R-9011 readers keep lists of items
    // derived from the same TRTom and TRPrest, so a change to those structs reaches them as well.
    static const TGrupoRetorno<T> d{
        Texto("nrRecArqBase", &T::nrRecArqBase),
        Grupo("RTom", &T::RTom, DescRTom()),
        Grupo("RPrest", &T::RPrest, DescRPrest()),
        TotaisRepetidos<T>(),
        Grupo<T, E>("RRecEspetDesp", &T::RRecEspetDesp,
                    {Decimal("vlrReceitaTotal", &E::vlrReceitaTotal), Decimal("vlrCPApurTotal", &E::vlrCPApurTotal),
                     Decimal("vlrCPSuspTotal", &E::vlrCPSuspTotal), Texto("CRRecEspetDesp", &E::CRRecEspetDesp),
                     Decimal("vlrCRRecEspetDesp", &E::vlrCRRecEspetDesp),
                     Decimal("vlrCRRecEspetDespSusp", &E::vlrCRRecEspetDespSusp)}),
    };
    return d;
}

const TGrupoRetorno<TEvtTotal>& descEvtTotal()
{
    // There is no enclosing group because descEvento() has already entered evtTotal when it
    // applies this table; the R-9005 table, by contrast, opens evtRet itself.
    static const TGrupoRetorno<TEvtTotal> d{
        CabecalhoRetorno("evtTotal", &TEvtTotal::IdeContrib,
                         DescInfoRecEv<TInfoRecEv>("nrProtEntr", &TInfoRecEv::nrProtEntr)),
        Grupo("infoTotal", &TEvtTotal::InfoTotal, descInfoTotal()),
    };
    return d;
}

// The first attribute written exactly "id=" in the group, from its start on. On an evento start
// tag the authority writes "Id" (REST form), so the nested totalizer's own id is then found.
std::string primeiroId(const TLeitor& l)
{
    const std::string_view g = l.Grupo();
    // The search is case-sensitive, so "Id=" is passed over. Each of the three searches that finds
    // nothing gives an empty identifier and not an error.
    const std::size_t p = g.find("id=");
    if (p == std::string_view::npos)
        return {};
    const std::size_t aspa = g.find_first_of("\"'", p + 3);
    if (aspa == std::string_view::npos)
        return {};
    // The closing quote must be of the same kind as the opening one, so a value in double quotes
    // may contain an apostrophe.
    const std::size_t fecha = g.find(g[aspa], aspa + 1);
    if (fecha == std::string_view::npos)
        return {};
    // For a group starting with <evento id="ID7">, p is 8, aspa 11 and fecha 15, so three
    // characters are taken from position 12: ID7.
    return TLeitor::DecodificarTexto(g.substr(aspa + 1, fecha - aspa - 1));
}

// The element's content: from the end of its start tag to the first "</evento" after it.
std::string conteudoEvento(std::string_view g)
{
    const std::size_t abre = g.find('>');
    if (abre == std::string_view::npos)
        return {};
    const std::size_t fecha = g.find("</evento", abre + 1);
    // Without an end tag, everything after the start tag is kept, so the reader that follows still
    // has text to work on.
    if (fecha == std::string_view::npos)
        return std::string(g.substr(abre + 1));
    // With <evento id="1">abc</evento>, abre is 14 and fecha 18, which gives the three characters
    // from position 15, without either tag.
    return std::string(g.substr(abre + 1, fecha - abre - 1));
}

// One returned event: its identifier and content; then the R-9005 inside it, read by its own
// reader (its failure is its own: the next evento is still read), or else the evtTotal, read in
// place (its failure ends the whole read).
const TGrupoRetorno<TeventoCollectionItem>& descEvento()
{
    using I = TeventoCollectionItem;
    static const TGrupoRetorno<I> d{
        TLinhaRetorno<I>([](TLeitor& l, int, I& item) {
            // This row has to stay first: the evtRet row below reads ArquivoReinf from the item
            // and would otherwise hand its reader a text not yet filled in.
            item.Id = primeiroId(l);
            item.ArquivoReinf = conteudoEvento(l.Grupo());
            return true;
        }),
        PrimeiroDe<I>({
            Grupo<I>("evtRet", {TLinhaRetorno<I>([](TLeitor&, int, I& item) {
                         // The nested reader works on its own Leitor with a copy of the content,
                         // so the position of the batch's reader is not disturbed. The content may
                         // still have elements around evtRet, as the R-9005 table looks for that
                         // element itself.
                         item.evtRet.Leitor.Arquivo(item.ArquivoReinf);
                         item.evtRet.LerXML();
                         return true;
                     })}),
            Grupo("evtTotal", &I::evtTotal, descEvtTotal()),
        }),
    };
    return d;
}

using R = TRetEnvioLote;

// Used by the web service table, by both REST alternatives and by LerRetornoEventos, so a change
// to how events are read applies to all of them.
TLinhaRetorno<R> retornoEventos() { return Grupo<R>("retornoEventos", {Lista("evento", &R::evento, descEvento())}); }

const TGrupoRetorno<R>& descWebService()
{
    using S = CommonReinf::TStatus;
    using O = CommonReinf::TOcorrenciasCollectionItem;
    // Web service form of the answer. Its cdStatus and descRetorno go into the same Status fields
    // as cdResposta and descResposta of the REST form, and its localizacaoErroAviso into the same
    // Localizacao as localizacao there, so callers need not know which form arrived.
    static const TGrupoRetorno<R> d{Grupo<R>(
        "retornoLoteEventos",
        {
            Atributo<R>("id", "retornoLoteEventos", &R::Id),
            Grupo<R, CommonReinf::TIdeTransmissor>("ideTransmissor", &R::IdeTransmissor,
                                                   {Texto("IdTransmissor",
                                                          &CommonReinf::TIdeTransmissor::IdTransmissor)}),
            Grupo<R, S>("status", &R::Status,
                        {Inteiro("cdStatus", &S::cdStatus), Texto("descRetorno", &S::descRetorno),
                         Grupo<S>("dadosRegistroOcorrenciaLote",
                                  {Lista<S>("ocorrencias", &S::Ocorrencias,
                                            {Inteiro("tipo", &O::Tipo), Texto("localizacaoErroAviso", &O::Localizacao),
                                             Inteiro("codigo", &O::Codigo), Texto("descricao", &O::Descricao)})})}),
            retornoEventos(),
        })};
    return d;
}

const TGrupoRetorno<R>& descApiRest()
{
    using S = CommonReinf::TStatus;
    using O = CommonReinf::TOcorrenciasCollectionItem;
    using D = TdadosRecepcaoLote;
    // Two alternative roots. The asynchronous one carries the contributor, the status with its
    // occurrences, and the reception and processing data. For Reinf only the status code, its
    // description and the events are read. The status code is read with InteiroEstrito in both,
    // while the web service table uses Inteiro.
    static const TGrupoRetorno<R> d{PrimeiroDe<R>({
        Grupo<R>(
            "retornoLoteEventosAssincrono",
            {
                Grupo("ideContribuinte", &R::IdeContribuinte, DescIdeContri()),
                Grupo<R, S>("status", &R::Status,
                            {InteiroEstrito("cdResposta", &S::cdStatus), Texto("descResposta", &S::descRetorno),
                             Grupo<S>("ocorrencias",
                                      {Lista<S>("ocorrencia", &S::Ocorrencias,
                                                {Inteiro("codigo", &O::Codigo), Texto("descricao", &O::Descricao),
                                                 Inteiro("tipo", &O::Tipo), Texto("localizacao", &O::Localizacao)})})}),
                Grupo<R, D>("dadosRecepcaoLote", &R::dadosRecepcaoLote,
                            {DataHora("dhRecepcao", &D::dhRecepcao),
                             Texto("versaoAplicativoRecepcao", &D::versaoAplicativoRecepcao),
                             Texto("protocoloEnvio", &D::protocoloEnvio)}),
                Grupo<R, TdadosProcessamentoLote>("dadosProcessamentoLote", &R::dadosProcessamentoLote,
                                                  {Texto("versaoAplicativoProcessamentoLote",
                                                         &TdadosProcessamentoLote::versaoAplicativoProcessamentoLote)}),
                retornoEventos(),
            }),
        Grupo<R>("Reinf",
                 {Grupo<R, S>("ideStatus", &R::Status,
                              {InteiroEstrito("cdRetorno", &S::cdStatus), Texto("descRetorno", &S::descRetorno)}),
                  retornoEventos()}),
    })};
    return d;
}

} // namespace

bool TRetEnvioLote::LerXml() noexcept
{
    const std::string& texto = Leitor.Arquivo();
    // The longer name has to be searched for, because the web service root retornoLoteEventos is
    // the beginning of retornoLoteEventosAssincrono and would be found in both forms. A text with
    // neither marker, an empty one included, goes to the web service table.
    if (texto.find("retornoLoteEventosAssincrono") != std::string::npos
        || texto.find("retornoRecibosChaveEvento") != std::string::npos)
        return LerXmlRetornadoAPIRest();
    return LerXmlRetornadoWebService();
}

// No destination for the text is passed, unlike in the R-9005 and R-9015 readers, so the answer is
// read without being copied to a member here.
bool TRetEnvioLote::LerXmlRetornadoWebService() noexcept { return LerRetorno(Leitor, descWebService(), *this); }

bool TRetEnvioLote::LerXmlRetornadoAPIRest() noexcept { return LerRetorno(Leitor, descApiRest(), *this); }

// Applies the event list row directly to Leitor as it stands, without LerRetorno and without
// noexcept. The result of ler is dropped, so the caller gets no success flag.
void TRetEnvioLote::LerRetornoEventos() { retornoEventos().ler(Leitor, 1, *this); }

} // namespace ReinfRetEventos
