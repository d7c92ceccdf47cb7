// R-3010, receipts of a sports show held on one day: model, XML writer and INI import.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR3010 {

using reinf::TideContri;
using reinf::TIdeEvento3;

struct TreceitaIngressosCollectionItem {
    reinf::TtpIngresso tpIngresso = reinf::TtpIngresso::ttiArquibancada;
    std::string descIngr;
    int qtdeIngrVenda = 0;
    int qtdeIngrVendidos = 0;
    int qtdeIngrDev = 0;
    double precoIndiv = 0;
    double vlrTotal = 0;
};

class TreceitaIngressosCollection : public reinf::TListaReinf<TreceitaIngressosCollectionItem> {};

struct ToutrasReceitasCollectionItem {
    reinf::TtpReceita tpReceita = reinf::TtpReceita::ttrTransmissao;
    double vlrReceita = 0;
    std::string descReceita;
};

class ToutrasReceitasCollection : public reinf::TListaReinf<ToutrasReceitasCollectionItem> {};

struct TboletimCollectionItem {
    std::string nrBoletim;
    reinf::TtpCompeticao tpCompeticao = reinf::TtpCompeticao::ttcOficial;
    reinf::TcategEvento categEvento = reinf::TcategEvento::tceInternacional;
    std::string modDesportiva;
    std::string nomeCompeticao;
    std::string cnpjMandante;
    std::string cnpjVisitante;
    std::string nomeVisitante;
    std::string pracaDesportiva;
    int codMunic = 0; ///< 7 digits; 0 leaves it out
    std::string uf;
    int qtdePagantes = 0;
    int qtdeNaoPagantes = 0;
    TreceitaIngressosCollection receitaIngressos;
    ToutrasReceitasCollection outrasReceitas;
};

class TboletimCollection : public reinf::TListaReinf<TboletimCollectionItem> {};

struct TinfoProcCollectionItem {
    reinf::TtpProc tpProc = reinf::TtpProc::tpAdministrativo;
    std::string nrProc;
    std::string codSusp;
    double vlrCPSusp = 0;
};

class TinfoProcCollection : public reinf::TListaReinf<TinfoProcCollectionItem> {};

struct TreceitaTotal {
    double vlrReceitaTotal = 0;
    double vlrCP = 0;
    double vlrCPSuspTotal = 0;
    double vlrReceitaClubes = 0;
    double vlrRetParc = 0;
    TinfoProcCollection infoProc;
};

struct TideEstabCollectionItem {
    reinf::TtpInsc tpInscEstab = reinf::TtpInsc::tiCNPJ;
    std::string nrInscEstab;
    TboletimCollection boletim;
    TreceitaTotal receitaTotal;
};

class TideEstabCollection : public reinf::TListaReinf<TideEstabCollectionItem> {};

class TevtEspDesportivo : public reinf::TReinfEvento {
public:
    explicit TevtEspDesportivo(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it.
    void LerIni(const dfe::IniFile& ini);

    TIdeEvento3 ideEvento;
    TideContri ideContri;
    TideEstabCollection ideEstab;
};

class TR3010CollectionItem : public reinf::TItemEvento<TevtEspDesportivo, reinf::TTipoEvento::teR3010> {
public:
    using TItemEvento::TItemEvento;
    TevtEspDesportivo& evtEspDesportivo() { return Evento(); }
};

class TR3010Collection : public reinf::TColecaoEventos<TR3010CollectionItem> {
public:
    explicit TR3010Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR3010)
    {
    }
};

} // namespace ReinfR3010
