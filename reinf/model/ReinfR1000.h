// R-1000, the contributor's registration data: model, XML writer and INI import.
#pragma once
#include <string>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/ReinfColecaoEventos.h"

namespace dfe {
class IniFile;
}

namespace ReinfR1000 {

using reinf::TideContri;
using reinf::TIdeEvento;
using reinf::TidePeriodo;

struct TContato {
    std::string NmCtt;
    std::string CpfCtt;
    std::string FoneFixo;
    std::string FoneCel;
    std::string Email;
};

struct TSoftwareHouseCollectionItem {
    std::string CnpjSoftHouse;
    std::string NmRazao;
    std::string NmCont;
    std::string Telefone;
    std::string email;
};

class TSoftwareHouseCollection : public reinf::TListaReinf<TSoftwareHouseCollectionItem> {};

struct TInfoEFR {
    reinf::TtpSimNao ideEFR = reinf::TtpSimNao::tpSim;
    std::string cnpjEFR;
    /// Whether the contributor's legal nature requires the group; a flag of the model, never written.
    bool PossuiNaturezaJuridicaNaRegra = false;
};

struct TInfoCadastro {
    reinf::TpClassTrib ClassTrib = reinf::TpClassTrib::ct00;
    reinf::TindEscrituracao indEscrituracao = reinf::TindEscrituracao::ieNaoObrig;
    reinf::TindDesoneracao indDesoneracao = reinf::TindDesoneracao::idNaoAplic;
    reinf::TindAcordoIsenMulta indAcordoIsenMulta = reinf::TindAcordoIsenMulta::aiSemAcordo;
    reinf::TindSitPJ indSitPJ = reinf::TindSitPJ::spNormal;
    std::string indUniao; ///< from layout 2_01_01
    core::TDateTime dtTransfFinsLucr; ///< from layout 2_01_01; 0 = no date
    core::TDateTime dtObito; ///< from layout 2_01_01; 0 = no date
    TContato Contato;
    TSoftwareHouseCollection SoftwareHouse;
    TInfoEFR infoEFR;
};

class TinfoContribuinte : public reinf::TComNovaValidade {
public:
    TidePeriodo idePeriodo;
    /// Created on first access.
    TInfoCadastro& infoCadastro() { return m_infoCadastro.get(); }
    bool infoCadastroInst() const { return m_infoCadastro.Inst(); }

private:
    reinf::TPreguicoso<TInfoCadastro> m_infoCadastro;
};

class TevtInfoContri : public reinf::TReinfEvento {
public:
    explicit TevtInfoContri(dfe::TComponenteDFe* AComponenteReinf);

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
    TinfoContribuinte infoContribuinte;

private:
    reinf::TContextoEvento contexto() const;
};

class TR1000CollectionItem : public reinf::TItemEvento<TevtInfoContri, reinf::TTipoEvento::teR1000> {
public:
    using TItemEvento::TItemEvento;
    TevtInfoContri& evtInfoContri() { return Evento(); }
};

class TR1000Collection : public reinf::TColecaoEventos<TR1000CollectionItem> {
public:
    explicit TR1000Collection(dfe::TComponenteDFe* AComponenteReinf)
        : TColecaoEventos(AComponenteReinf, reinf::TTipoEvento::teR1000)
    {
    }
};

} // namespace ReinfR1000
