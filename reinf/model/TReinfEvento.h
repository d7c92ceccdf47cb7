// Base of every EFD-Reinf event: identifier, header with the schema namespace, the shared
// identification groups, signing, schema validation, saving and the XML property; and the base
// of the event collections.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/core/TDateTime.h"
#include "platform/dfe/TComponenteDFe.h"
#include "platform/dfe/TGerador.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/TConfiguracoesReinf.h"

namespace reinf {

// ---- shared identification groups -------------------------------------------------------------

/// ideEvento of the table events and of R-9000.
struct TIdeEvento {
    TprocEmi ProcEmi = TprocEmi::peNenhum;
    std::string VerProc;
};

/// ideEvento of the periodic events.
struct TIdeEvento2 : TIdeEvento {
    TIndRetificacao indRetif = TIndRetificacao::trOriginal;
    std::string NrRecibo;
    std::string perApur; ///< "yyyy-mm"
};

/// ideEvento of R-3010.
struct TIdeEvento3 : TIdeEvento {
    TIndRetificacao indRetif = TIndRetificacao::trOriginal;
    std::string NrRecibo;
    core::TDateTime dtApuracao;
};

/// An inscription.
struct TInscricao {
    TtpInsc TpInsc = TtpInsc::tiCNPJ;
    std::string NrInsc;
};

/// Legal nature of the contributor.
struct TinfoComplContri {
    std::string natJur;
};

/// Contributor of an event.
struct TideContri : TInscricao {
    bool OrgaoPublico = false;
    TinfoComplContri infoComplContri;
};

/// Validity of a table entry, "yyyy-mm".
struct TidePeriodo {
    std::string IniValid;
    std::string FimValid;
};

// ---- event base -------------------------------------------------------------------------------

/// Whether a schema validates events of the kind: R-2070 never went into production and has none,
/// so it is signed and stored but never validated.
bool TipoComSchema(TTipoEvento tipo);

/// Version text of the schemas under these settings: that of Geral.VersaoDF, but "2_01_02"
/// under restricted production with v1_05_01.
std::string VersaoDoSchemaReinf(const TConfiguracoesReinf& cfg);
/// Where the validator looks for a schema: Arquivos.PathSchemas + schema text + "-v" + version +
/// ".xsd"; `nome` gets the name without ".xsd".
std::string ArquivoSchemaReinf(const TConfiguracoesReinf& cfg, TReinfSchema schema, std::string& nome);
/// Whether the validator finds a schema for events of the kind under these settings (R-2070,
/// which is never validated, counts as having one).
bool TipoTemSchemaNoLayout(const TConfiguracoesReinf& cfg, TTipoEvento tipo);

/// Identifier of an event.
class TReinf {
public:
    virtual ~TReinf() = default;
    std::string Id;
    /// Last part of the identifier; 0 draws a pseudo-random number.
    int Sequencial = 0;
};

/// Base of every event class. The component is borrowed: it outlives its events. It is taken
/// through the platform base because the Reinf component sits in a layer above the event model;
/// what makes it the Reinf component is its Reinf configuration.
class TReinfEvento : public TReinf {
public:
    /// Raises core::Error "Parâmetro AComponenteReinf precisa ser do tipo TComponenteReinf."
    /// when the component is missing or does not carry the Reinf configuration.
    explicit TReinfEvento(dfe::TComponenteDFe* AComponenteReinf);
    ~TReinfEvento() override;
    TReinfEvento(const TReinfEvento&) = delete;
    TReinfEvento& operator=(const TReinfEvento&) = delete;

    /// Builds `XML` and `Id`.
    virtual bool GerarXML() = 0;
    /// Fills the event from an INI text; the base has no INI import and raises EReinfException.
    virtual bool LerArqIni(const std::string& AIniString);

    std::string XMLAssinado; ///< the last signed document
    std::string XMLOriginal; ///< the document as handed to signing, then signed
    std::string Alertas; ///< appended to a validation error; nothing fills it
    std::string ErroValidacao;
    std::string ErroValidacaoCompleto;
    TVersaoReinf VersaoDF = TVersaoReinf::v1_03_00;
    /// The event's own writer: accents removed, values trimmed, no indentation, decimal comma.
    dfe::TGerador Gerador;

    /// The event document.
    const std::string& XML() const { return m_xml; }
    /// Stores a document from outside. One without a signature is signed with its kind's
    /// element, `Id` is read from the signed text and it is validated against its kind's
    /// schema (R-2070, which has none, only signed); a signed one is only stored.
    void SetXML(std::string AValue);

    dfe::TComponenteDFe& ComponenteReinf() const { return *m_componente; }
    const TConfiguracoesReinf& Configuracoes() const;

    /// "ID" + inscription type + 14 inscription characters + yyyymmddhhnnss + 5-digit sequence.
    /// An `Id` already 36 characters long is returned unchanged.
    std::string GerarChaveReinf(core::TDateTime emissao, const std::string& CNPJF, int sequencial, TtpInsc TpInsc);
    /// Version text of the schemas: that of Geral.VersaoDF, but "2_01_02" under restricted
    /// production with v1_05_01.
    std::string VersaoDoSchema() const;
    /// Declaration and the opening `Reinf` with the schema namespace (also handed to the
    /// certificate layer).
    void GerarCabecalhoReinf(const std::string& schema);
    void GerarRodapeReinf();
    void GerarIdeEvento(const TIdeEvento& ide, bool group = true);
    void GerarIdeEvento2(const TIdeEvento2& ide, bool group = true, bool retif = true);
    void GerarIdeEvento3(const TIdeEvento3& ide);
    void GerarIdeContri(const TideContri& ide, bool group = true);
    /// ideContri opened by the writer itself: its content, then what the event keeps inside it
    /// (the establishments of R-2030, R-2040 and R-3010), then the closing.
    void GerarIdeContriCom(const TideContri& ide, const std::function<void()>& dentro);
    /// "alteracao", "exclusao", otherwise "inclusao".
    void AbrirModoLancamento(TTipoOperacao modo);
    void FecharModoLancamento(TTipoOperacao modo);
    void GerarIdePeriodo(const TidePeriodo& periodo, const std::string& grupo);

    /// Signs a document with the component's certificate; keeps XMLOriginal and XMLAssinado.
    /// Returns the signed text (its UTF-8 declaration kept). Raises EReinfException when the
    /// settings name no usable cryptography or XML-signature library; the certificate layer's
    /// own failures (dfe::EDFeException) pass unchanged.
    std::string Assinar(const std::string& XMLEvento, const std::string& NomeEvento);
    /// The same, and the signed tree validated against the schema of `Schema` when its file
    /// exists: the next Validar(Schema) of that same signed text takes this verdict instead of
    /// parsing the text again. A validation failure does not raise here.
    std::string Assinar(const std::string& XMLEvento, const std::string& NomeEvento, TReinfSchema Schema);
    /// Validates the signed document (the event's XML is signed first when none is) against
    /// Arquivos.PathSchemas + schema text + "-v" + VersaoDoSchema + ".xsd". Raises
    /// EReinfException on failure; without a schema (R-2070, or no file for the layout) it
    /// raises "Não há schema para validar o evento: " + file name, whatever ExibirErroSchema says.
    void Validar(TReinfSchema Schema);
    /// Writes `XML` (UTF-8) at the path with its extension replaced by ".xml".
    void SaveToFile(const std::string& CaminhoArquivo) const;

protected:
    /// The writer frame of an event: version, identifier, header, the event element with its
    /// id, the body, footer. Any error is raised again as "ID: " + Id + CR LF + " " + message.
    bool GerarDocumento(const std::string& schema, const std::string& elemento, const TideContri& ideContri,
                        const std::function<void()>& corpo);
    /// The same frame with its errors unwrapped (R-9000 raises them with their own message).
    bool MontarDocumento(const std::string& schema, const std::string& elemento, const TideContri& ideContri,
                         const std::function<void()>& corpo);
    /// Stores the generated text as the event's document.
    void SetXMLGerado(const std::string& xml) { m_xml = xml; }

private:
    /// The verdict on the signed tree, for the text it was written to.
    struct ValidacaoNaAssinatura {
        std::string arquivo;
        std::string xml;
        bool ok = false;
        std::string mensagem;
    };
    /// Signs; validates the signed tree too when a schema file is given.
    std::string assinar(const std::string& XMLEvento, const std::string& NomeEvento, const std::string* arquivoSchema);
    /// The schema file of `Schema` at this layout; `nome` gets its name without the extension.
    std::string arquivoSchema(TReinfSchema Schema, std::string& nome) const;

    dfe::TComponenteDFe* m_componente;
    std::string m_xml;
    std::optional<ValidacaoNaAssinatura> m_validacaoNaAssinatura;
};

/// Base of the event collections and of the batch: keeps the component it was created with
/// and hands it to the events it creates (the lists themselves are typed, one per event kind).
class TReinfCollection {
public:
    /// The component is borrowed; it outlives the collection.
    explicit TReinfCollection(dfe::TComponenteDFe* AComponenteReinf) : m_componente(AComponenteReinf) {}
    virtual ~TReinfCollection() = default;
    dfe::TComponenteDFe* ComponenteReinf() const { return m_componente; }

private:
    dfe::TComponenteDFe* m_componente;
};

} // namespace reinf
