// Groups shared by the readers of the authority's answers (status, occurrences, return-event
// headers, receipt data, receipt lists) and the tables by which they are read.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/core/TDateTime.h"
#include "platform/dfe/TLeitor.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCamposRetorno.h"
#include "reinf/model/TListaReinf.h"

namespace CommonReinf {

/// Owning list of a repeated return group. New and Add append an item at its initial values;
/// Items raises core::Error for an index outside 0 .. Count() - 1. Unlike the event model's
/// lists it copies its items, so a reader's objects can be copied whole.
template <class T> class TColecaoRetorno : public reinf::TListaReinf<T> {
public:
    TColecaoRetorno() = default;
    TColecaoRetorno(const TColecaoRetorno& outra)
    {
        for (int i = 0; i < outra.Count(); ++i)
            this->New() = outra.Items(i);
    }
    TColecaoRetorno& operator=(const TColecaoRetorno& outra)
    {
        if (this != &outra)
            *this = TColecaoRetorno(outra);
        return *this;
    }
    TColecaoRetorno(TColecaoRetorno&&) noexcept = default;
    TColecaoRetorno& operator=(TColecaoRetorno&&) noexcept = default;
};

/// One occurrence of an event's return (element regOcorrs).
struct TregOcorrsCollectionItem {
    int tpOcorr = 0;
    std::string localErroAviso;
    std::string codResp; ///< message code, for example "MS0008"
    std::string dscResp;
};
using TregOcorrsCollection = TColecaoRetorno<TregOcorrsCollectionItem>;

/// Status of a processed event (element ideStatus).
struct TideStatus {
    std::string cdRetorno; ///< held as the text sent ("0", "1", "2" ...)
    std::string descRetorno;
    TregOcorrsCollection regOcorrs;
};

/// One occurrence of a batch or query status.
struct TOcorrenciasCollectionItem {
    int Codigo = 0;
    std::string Descricao;
    std::uint8_t Tipo = 0; ///< a larger number keeps its low byte
    std::string Localizacao;
};
using TOcorrenciasCollection = TColecaoRetorno<TOcorrenciasCollectionItem>;

/// Status of the batch return (element status).
struct TStatus {
    int cdStatus = 0;
    std::string descRetorno;
    TOcorrenciasCollection Ocorrencias;
};

struct TIdeTransmissor {
    std::string IdTransmissor;
};

/// Period of a return (element ideEvento).
struct TIdeEvento1 {
    std::string perApur; ///< as sent, for example 2024-03
};

/// Contributor of a return (elements ideContri, ideContribuinte).
struct TideContrib {
    reinf::TtpInsc TpInsc = reinf::TtpInsc::tiCNPJ;
    std::string NrInsc;
};

/// Receipt data every return carries (element infoRecEv); each reader's scope adds its protocol.
struct TInfoRecEvBase {
    std::string nrRecArqBase;
    core::TDateTime dhProcess;
    core::TDateTime dhRecepcao;
    std::string tpEv; ///< type of the processed event ("2099", "R-4099" ...)
    std::string idEv;
    std::string hash;
};

/// One receipt of a receipt-list answer (element evento of retornoEventos).
struct TRetornoEventosCollectionItemBase {
    std::string id;
    std::string iniValid;
    std::string fimValid;
    std::string dtHoraRecebimento;
    std::string nrProtocolo;
    std::string nrRecibo;
    std::string situacaoEvento;
    std::string aplicacaoRecepcao;
};

// Tables of the shared groups, as every reader reads them. Absent groups leave their objects
// alone; a value that cannot be read raises dfe::ELeitorValor, which the reader's read operation
// turns into false.

const TGrupoRetorno<TIdeEvento1>& DescIdeEvento();
const TGrupoRetorno<TideContrib>& DescIdeContri();
/// cdRetorno, descRetorno, then every regOcorrs at the next level.
const TGrupoRetorno<TideStatus>& DescIdeStatus();
/// The id attribute and the leaves of one receipt of a receipt-list answer.
const TGrupoRetorno<TRetornoEventosCollectionItemBase>& DescReciboEvento();

/// infoRecEv with the protocol leaf the return has (nrProtLote or nrProtEntr), then the leaves
/// a return adds after hash.
template <class I>
TGrupoRetorno<I> DescInfoRecEv(std::string tagProtocolo, std::string I::*protocolo,
                               std::vector<TLinhaRetorno<I>> depois = {})
{
    std::vector<TLinhaRetorno<I>> linhas{
        Texto<I>("nrRecArqBase", &I::nrRecArqBase),
        Texto(std::move(tagProtocolo), protocolo),
        DataHora<I>("dhProcess", &I::dhProcess),
        DataHora<I>("dhRecepcao", &I::dhRecepcao),
        Texto<I>("tpEv", &I::tpEv),
        Texto<I>("idEv", &I::idEv),
        Texto<I>("hash", &I::hash),
    };
    linhas.insert(linhas.end(), depois.begin(), depois.end());
    return TGrupoRetorno<I>(std::move(linhas));
}

/// The groups every return event starts with, inside its root element: the root's id
/// attribute, ideEvento, ideContri, ideRecRetorno with its ideStatus, and infoRecEv read by
/// `infoRecEv`. E holds them as Id, IdeEvento, `ideContri`, IdeStatus and InfoRecEv.
template <class E, class I>
TLinhaRetorno<E> CabecalhoRetorno(std::string raiz, TideContrib E::*ideContri, TGrupoRetorno<I> infoRecEv)
{
    return Embutido<E>({
        Atributo<E>("id", std::move(raiz), &E::Id),
        Grupo("ideEvento", &E::IdeEvento, DescIdeEvento()),
        Grupo("ideContri", ideContri, DescIdeContri()),
        Grupo<E, TideStatus>("ideRecRetorno", &E::IdeStatus, {Grupo<TideStatus>("ideStatus", DescIdeStatus())}),
        Grupo<E, I>("infoRecEv", &E::InfoRecEv, std::move(infoRecEv)),
    });
}

/// The receipt-list answer: the first Reinf element, its ideStatus into IdeStatus and every
/// evento of its retornoEventos into RetornoEventos, each read by `recibo`.
template <class E, class Item> TLinhaRetorno<E> RetornoRecibos(TGrupoRetorno<Item> recibo)
{
    return Grupo<E>("Reinf",
                    {
                        Grupo("ideStatus", &E::IdeStatus, DescIdeStatus()),
                        Grupo<E>("retornoEventos", {Lista("evento", &E::RetornoEventos, std::move(recibo))}),
                    });
}

} // namespace CommonReinf
