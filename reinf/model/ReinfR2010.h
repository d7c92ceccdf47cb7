// R-2010, services taken with social-security withholding: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfServicosNfs.h"
#include "reinf/model/TReinfEventoPeriodico.h"

namespace ReinfR2010 {

/// Tag that makes the invoice and process lists R-2010's own types.
struct TagR2010;

using TinfoTpServCollectionItem = ReinfServicosNfs::TinfoTpServCollectionItem<TagR2010>;
using TinfoTpServCollection = ReinfServicosNfs::TinfoTpServCollection<TagR2010>;
using TnfsCollectionItem = ReinfServicosNfs::TnfsCollectionItem<TagR2010>;
using TnfsCollection = ReinfServicosNfs::TnfsCollection<TagR2010>;
using TinfoProcRetPrCollectionItem = ReinfServicosNfs::TinfoProcRetPrCollectionItem<TagR2010>;
using TinfoProcRetPrCollection = ReinfServicosNfs::TinfoProcRetPrCollection<TagR2010>;
using TinfoProcRetAdCollectionItem = ReinfServicosNfs::TinfoProcRetAdCollectionItem<TagR2010>;
using TinfoProcRetAdCollection = ReinfServicosNfs::TinfoProcRetAdCollection<TagR2010>;

/// The service provider: cnpjPrestador, the six totals, indCPRB and the lists nfs,
/// infoProcRetPr and infoProcRetAd.
struct TidePrestServ : ReinfServicosNfs::TServicos<TagR2010> {
    std::string cnpjPrestador;
    reinf::TpindCPRB indCPRB = reinf::TpindCPRB::icNaoContribuintePrevidenciariaReceitaBruta;
};

struct TideEstabObra {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    reinf::TpindObra indObra = reinf::TpindObra::ioNaoeObraDeConstrucaoCivil;
    TidePrestServ idePrestServ;
};

struct TinfoServTom {
    TideEstabObra ideEstabObra;
};

class TevtServTom : public reinf::TReinfEventoPeriodico {
public:
    explicit TevtServTom(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    void LerIni(const dfe::IniFile& ini) override;

    TinfoServTom infoServTom;
};

class TR2010CollectionItem : public reinf::TItemEvento<TevtServTom, reinf::TTipoEvento::teR2010> {
public:
    using TItemEvento::TItemEvento;
    TevtServTom& evtServTom() { return Evento(); }
};

class TR2010Collection : public reinf::TColecaoEventos<TR2010CollectionItem> {
public:
    explicit TR2010Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2010)
    {
    }
};

} // namespace ReinfR2010
