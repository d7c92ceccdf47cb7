// R-2020, services provided with social-security withholding: model, XML writer and INI import.
// Nothing in the system fills it; a caller or an INI text does.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfColecaoEventos.h"
#include "reinf/model/ReinfServicosNfs.h"
#include "reinf/model/TReinfEventoPeriodico.h"

namespace ReinfR2020 {

/// Tag that makes the invoice and process lists R-2020's own types.
struct TagR2020;

using TinfoTpServCollectionItem = ReinfServicosNfs::TinfoTpServCollectionItem<TagR2020>;
using TinfoTpServCollection = ReinfServicosNfs::TinfoTpServCollection<TagR2020>;
using TnfsCollectionItem = ReinfServicosNfs::TnfsCollectionItem<TagR2020>;
using TnfsCollection = ReinfServicosNfs::TnfsCollection<TagR2020>;
using TinfoProcRetPrCollectionItem = ReinfServicosNfs::TinfoProcRetPrCollectionItem<TagR2020>;
using TinfoProcRetPrCollection = ReinfServicosNfs::TinfoProcRetPrCollection<TagR2020>;
using TinfoProcRetAdCollectionItem = ReinfServicosNfs::TinfoProcRetAdCollectionItem<TagR2020>;
using TinfoProcRetAdCollection = ReinfServicosNfs::TinfoProcRetAdCollection<TagR2020>;

/// The service taker: its inscription, indObra, the six totals and the lists nfs,
/// infoProcRetPr and infoProcRetAd (no indCPRB).
struct TideTomador : ReinfServicosNfs::TServicos<TagR2020> {
    reinf::TtpInsc tpInscTomador = reinf::TtpInsc::tiCNPJ;
    std::string nrInscTomador;
    reinf::TpindObra indObra = reinf::TpindObra::ioNaoeObraDeConstrucaoCivil;
};

/// The provider's own establishment.
struct TideEstabPrest {
    reinf::TtpInsc tpInscEstabPrest = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstabPrest;
    TideTomador ideTomador;
};

struct TinfoServPrest {
    TideEstabPrest ideEstabPrest;
};

class TevtServPrest : public reinf::TReinfEventoPeriodico {
public:
    explicit TevtServPrest(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    void LerIni(const dfe::IniFile& ini) override;

    TinfoServPrest infoServPrest;
};

class TR2020CollectionItem : public reinf::TItemEvento<TevtServPrest, reinf::TTipoEvento::teR2020> {
public:
    using TItemEvento::TItemEvento;
    TevtServPrest& evtServPrest() { return Evento(); }
};

class TR2020Collection : public reinf::TColecaoEventos<TR2020CollectionItem> {
public:
    explicit TR2020Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR2020)
    {
    }
};

} // namespace ReinfR2020
