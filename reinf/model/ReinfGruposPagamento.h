// Groups that the payment events of the 4000 series (R-4010, R-4020, R-4040, R-4080) share field
// for field, their row tables, the conditions of their optional groups and their common frame.
// Each event's namespace names these types again, so its model reads as one set.
#pragma once
#include <string>

#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfCampos.h"
#include "reinf/model/TReinfEvento.h"

namespace dfe {
class IniFile;
}

namespace reinf::pagamentos {

/// Address abroad.
struct TendExt {
    std::string dscLograd;
    std::string nrLograd;
    std::string complem;
    std::string bairro;
    std::string cidade;
    std::string estado;
    std::string codPostal;
    std::string telef;
};

struct TideAdvCollectionItem {
    TtpInsc tpInscAdv = TtpInsc::tiCNPJ;
    std::string nrInscAdv;
    double vlrAdv = 0;
};

class TideAdvCollection : public TListaReinf<TideAdvCollectionItem> {};

/// Legal expenses of a process.
struct TdespProcJud {
    double vlrDespCustas = 0;
    double vlrDespAdvogados = 0;
    TideAdvCollection ideAdv;
};

/// Court-ordered payment.
struct TinfoProcJud {
    std::string nrProc;
    TindOrigemRecursos indOrigRec = TindOrigemRecursos::iorProprios;
    std::string cnpjOrigRecurso;
    std::string desc;
    TdespProcJud despProcJud;
};

/// A process on the income tax alone (R-4040, R-4080).
struct TinfoProcRetIRCollectionItem {
    TtpProc tpProcRet = TtpProc::tpAdministrativo;
    std::string nrProcRet;
    std::string codSusp;
    double vlrBaseSuspIR = 0;
    double vlrNIR = 0;
    double vlrDepIR = 0;
};

class TinfoProcRetIRCollection : public TListaReinf<TinfoProcRetIRCollectionItem> {};

// ---- conditions of the optional groups --------------------------------------------------------

/// A text counts as set when something besides blanks is left, as in the field rule.
bool Preenchido(const std::string& texto);
/// Costs or fees not 0. Costs alone would drop the fees and the lawyers, which the schemas
/// accept with costs "0,00".
bool ComDespesas(const TdespProcJud& despesas);
/// Street or postal code set.
bool ComEndereco(const TendExt& endereco);

/// The parent's `despProcJud` is written when it carries costs or fees.
template <class T> TCondicao<T> SeComDespesas()
{
    return [](const T& o, const TContextoEvento&) { return ComDespesas(o.despProcJud); };
}
/// The payment's `infoProcJud` is written when it names a process.
template <class T> TCondicao<T> SeComProcessoJudicial()
{
    return [](const T& o, const TContextoEvento&) { return Preenchido(o.infoProcJud.nrProc); };
}
/// The payment's `infoPgtoExt` is written when it has a form of taxation.
template <class T> TCondicao<T> SeTributadoNoExterior()
{
    return [](const T& o, const TContextoEvento&) { return Preenchido(o.infoPgtoExt.frmTribut); };
}
/// The `endExt` of a payment abroad is written when it has a street or a postal code.
template <class T> TCondicao<T> SeComEndereco()
{
    return [](const T& o, const TContextoEvento&) { return ComEndereco(o.endExt); };
}
/// Written and read from INI only at layout 2_01_02.
template <class T> TOpcoes<T> SoEmV2_01_02()
{
    return {.se = APartirDe<T>(TVersaoReinf::v2_01_02), .seIni = IniAPartirDe(TVersaoReinf::v2_01_02)};
}

// ---- row tables ----------------------------------------------------------------------------------

const TGrupoCampos<TendExt>& descEndExt();
/// `despProcJud` with its lawyers read from the INI sections `secaoIdeAdv` + numbers.
TGrupoCampos<TdespProcJud> TabelaDespProcJud(const std::string& secaoIdeAdv);
/// `infoProcJud` with `despProcJud` (table `despesas`, which must outlive this one) read from
/// the INI sections `secaoDespesas` + numbers.
TGrupoCampos<TinfoProcJud> TabelaInfoProcJud(const TGrupoCampos<TdespProcJud>& despesas,
                                             const std::string& secaoDespesas);
const TGrupoCampos<TinfoProcRetIRCollectionItem>& descInfoProcRetIR();

// ---- frame ---------------------------------------------------------------------------------------

/// Base of the four payment events: the identification groups and the frame of the writer and of
/// the INI import around the event's own row table (its `ideEstab`).
class TEventoPagamento : public TReinfEvento {
public:
    /// Generates the document into `XML` (not signed) and sets `Id`.
    bool GerarXML() override;
    /// Fills the event from an INI text (LerIni), generates it and stores the document through
    /// the XML property, which signs and validates it. Errors reach the caller.
    bool LerArqIni(const std::string& AIniString) override;
    /// Fills the event from an INI document, without generating it: the shared periodic header,
    /// "natJur" of "infoComplContri" where the event has it, then the event's groups. These
    /// imports leave `ideContri.OrgaoPublico` as it was.
    void LerIni(const dfe::IniFile& ini);

    TIdeEvento2 ideEvento;
    TideContri ideContri;

protected:
    struct TFormato {
        const char* schema; ///< namespace and schema name
        const char* elemento; ///< event element and first INI section
        bool complemento; ///< reads the INI section "infoComplContri"
    };
    TEventoPagamento(dfe::TComponenteDFe* AComponenteReinf, TFormato formato);
    /// The event's groups after ideContri.
    virtual void EscreverCorpo(const TContextoEvento& contexto) = 0;
    virtual void LerCorpo(const TLeituraIni& leitura) = 0;

private:
    TContextoEvento contexto() const;
    TFormato m_formato;
};

} // namespace reinf::pagamentos
