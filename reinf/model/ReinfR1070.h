// R-1070, the table of administrative and judicial processes: model, XML writer and INI import.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR1070 {

using reinf::TideContri;
using reinf::TIdeEvento;
using reinf::TidePeriodo;

struct TinfoSuspCollectionItem {
    std::string codSusp; ///< digits; written only when it reads as a number above 0
    reinf::TindSusp indSusp = reinf::TindSusp::siLiminarMandadoSeguranca;
    core::TDateTime dtDecisao; ///< 0 = no date
    reinf::TtpSimNao indDeposito = reinf::TtpSimNao::tpSim;
};

class TinfoSuspCollection : public reinf::TListaReinf<TinfoSuspCollectionItem> {};

struct TdadosProcJud {
    std::string UfVara;
    int codMunic = 0;
    std::string idVara;
};

class TideProcesso {
public:
    reinf::TtpProc tpProc = reinf::TtpProc::tpAdministrativo;
    std::string nrProc;
    std::string IniValid; ///< "yyyy-mm"
    std::string FimValid; ///< "yyyy-mm"
    reinf::TindAutoria indAutoria = reinf::TindAutoria::taContribuinte;
    TinfoSuspCollection infoSusp;
    /// Court data, written for a judicial process only.
    TdadosProcJud& DadosProcJud() { return m_dadosProcJud; }
    const TdadosProcJud& DadosProcJud() const { return m_dadosProcJud; }

private:
    TdadosProcJud m_dadosProcJud;
};

/// The process; an alteration may carry a new validity.
struct TinfoProcesso : reinf::TComNovaValidade {
    TideProcesso ideProcesso;
};

class TevtTabProcesso : public reinf::TReinfEvento {
public:
    explicit TevtTabProcesso(dfe::TComponenteDFe* AComponenteReinf);

    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it.
    void LerIni(const dfe::IniFile& ini);

    reinf::TTipoOperacao ModoLancamento = reinf::TTipoOperacao::toInclusao;
    TIdeEvento ideEvento;
    TideContri ideContri;
    TinfoProcesso infoProcesso;

private:
    reinf::TContextoEvento contexto() const;
};

class TR1070CollectionItem : public reinf::TItemEvento<TevtTabProcesso, reinf::TTipoEvento::teR1070> {
public:
    using TItemEvento::TItemEvento;
    TevtTabProcesso& evtTabProcesso() { return Evento(); }
};

class TR1070Collection : public reinf::TColecaoEventos<TR1070CollectionItem> {
public:
    explicit TR1070Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR1070)
    {
    }
};

} // namespace ReinfR1070
