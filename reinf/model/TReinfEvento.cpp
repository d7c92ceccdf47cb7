// Base of every EFD-Reinf event.
#include "reinf/model/TReinfEvento.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/Errors.h"
#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/TComponenteDFe.h"
#include "platform/dfe/TDFeSSL.h"
#include "reinf/model/EReinfException.h"

namespace reinf {

using dfe::TTipoCampo;

namespace {

// Builds, signs and validates single event documents. GerarDocumento calls MontarDocumento, which
// settles the identifier, writes header, event element, body and footer, and keeps the text.
// Signing stores the signed text and, when a schema file is at hand, a verdict on the signed tree,
// which Validar takes over if text and schema file still match. SetXML sends an unsigned document
// from outside through the same signing and, where its kind has a schema, validation. The
// contributor type decides in both the identifier and the contributor group whether the whole
// inscription or its first eight characters count.
bool inscricaoInteira(TContribuinte tipo)
{
    return tipo == TContribuinte::tcOrgaoPublico || tipo == TContribuinte::tcPessoaFisica;
}

// Opening and closing tags both take their name from here, so a pair called with the same mode
// matches.
const char* nomeModo(TTipoOperacao modo)
{
    switch (modo) {
    case TTipoOperacao::toAlteracao: return "alteracao";
    case TTipoOperacao::toExclusao: return "exclusao";
    default: return "inclusao";
    }
}

// The kind ("R-4020") whose event element is `elemento`; the element itself when none is.
std::string TipoDoElemento(const std::string& elemento)
{
    // Walks the enumerators by number from 0 up to teR9015, so a kind declared after that one
    // would not be found.
    for (int i = 0; i <= static_cast<int>(TTipoEvento::teR9015); ++i) {
        const auto tipo = static_cast<TTipoEvento>(i);
        if (TipoEventoToStrEvento(tipo) == elemento)
            return TipoEventoToStr(tipo);
    }
    return elemento;
}

// Value of the first attribute named exactly "id" (not "xid", not "Id") of the text.
std::string atributoId(const std::string& xml)
{
    for (auto p = xml.find("id=\""); p != std::string::npos; p = xml.find("id=\"", p + 1)) {
        // An attribute name follows whitespace; a match at the very start or after another
        // character is the tail of a longer name, and the search goes on one character further.
        if (p == 0 || (xml[p - 1] != ' ' && xml[p - 1] != '\t' && xml[p - 1] != '\r' && xml[p - 1] != '\n'))
            continue;
        const auto fim = xml.find('"', p + 4);
        if (fim == std::string::npos)
            return {};
        return xml.substr(p + 4, fim - p - 4);
    }
    return {};
}

} // namespace

bool TipoComSchema(TTipoEvento tipo) { return tipo != TTipoEvento::teR2070; }

std::string VersaoDoSchemaReinf(const TConfiguracoesReinf& cfg)
{
    if (cfg.WebServices().Ambiente == dfe::TAmbiente::taHomologacao && cfg.Geral().VersaoDF == TVersaoReinf::v1_05_01)
        return "2_01_02";
    return VersaoReinfToStr(cfg.Geral().VersaoDF);
}

std::string ArquivoSchemaReinf(const TConfiguracoesReinf& cfg, TReinfSchema schema, std::string& nome)
{
    // The bare name goes back to the caller because Validar puts it into its error messages.
    nome = SchemaReinfToStr(schema) + "-v" + VersaoDoSchemaReinf(cfg);
    // The folder is joined as it stands, so the setting has to supply the trailing separator.
    return cfg.Arquivos().PathSchemas() + nome + ".xsd";
}

bool TipoTemSchemaNoLayout(const TConfiguracoesReinf& cfg, TTipoEvento tipo)
{
    if (!TipoComSchema(tipo))
        return true;
    std::string nome;
    std::error_code ec;
    // The error_code form gives false for a missing or unreachable path instead of throwing.
    return std::filesystem::is_regular_file(ArquivoSchemaReinf(cfg, TipoEventoToSchemaReinf(tipo), nome), ec);
}

TReinfEvento::TReinfEvento(dfe::TComponenteDFe* AComponenteReinf) : m_componente(AComponenteReinf)
{
    // The pointer form of dynamic_cast gives null instead of throwing, so a foreign configuration
    // and a null component end in the same error. This check is what makes the static_cast in
    // Configuracoes() valid.
    if (!m_componente || !dynamic_cast<const TConfiguracoesReinf*>(&m_componente->Configuracoes()))
        throw core::Error("Parâmetro AComponenteReinf precisa ser do tipo TComponenteReinf.");
    // The writer keeps its own defaults; the component's Geral writer settings do not reach it.
    Gerador.Opcoes.RetirarAcentos = true;
    Gerador.Opcoes.RetirarEspacos = true;
    Gerador.Opcoes.IdentarXML = false;
    Gerador.Opcoes.DecimalChar = ',';
    Gerador.LimparArquivo();
}

TReinfEvento::~TReinfEvento() = default;

bool TReinfEvento::LerArqIni(const std::string&)
{
    throw EReinfException("Importação INI não disponível para este evento.");
}

const TConfiguracoesReinf& TReinfEvento::Configuracoes() const
{
    return static_cast<const TConfiguracoesReinf&>(m_componente->Configuracoes());
}

// The parts add up to 36 characters: 2 for "ID", 1 for the type, 14 for the inscription, 14 for
// the timestamp and 5 for the sequence. That is the length the first test looks for, so an
// identifier made here is kept by later calls; a new one needs Id emptied first.
std::string TReinfEvento::GerarChaveReinf(core::TDateTime emissao, const std::string& CNPJF, int sequencial,
                                          TtpInsc TpInsc)
{
    // A stored identifier survives regeneration.
    if (Id.size() == 36)
        return Id;
    if (sequencial == 0)
        sequencial = m_componente->Aleatorio().next(99999);
    std::string inscricao;
    // Otherwise only the root counts: 12345678000195 becomes 12345678000000. CNPJF must then
    // arrive as plain digits, because the cut to eight characters comes before the digit filter.
    if (inscricaoInteira(Configuracoes().Geral().TipoContribuinte))
        inscricao = dfe::padRight(dfe::onlyNumbers(CNPJF), 14, '0', true);
    else
        inscricao = dfe::padRight(dfe::onlyNumbers(CNPJF.substr(0, 8)), 14, '0', true);
    // A sign would break the fixed width; only the digits count.
    std::string seq = std::to_string(std::abs(static_cast<long long>(sequencial)));
    // Keeps the last five digits or fills up with zeros: 123456 gives 23456, 42 gives 00042 and -7
    // gives 00007. Widening to long long first lets abs take the smallest int without overflow.
    seq = seq.size() > 5 ? seq.substr(seq.size() - 5) : dfe::padLeft(seq, 5, '0');
    return "ID" + tpInscToStr(TpInsc) + inscricao + dfe::formatTimestamp(emissao) + seq;
}

std::string TReinfEvento::VersaoDoSchema() const { return VersaoDoSchemaReinf(Configuracoes()); }

void TReinfEvento::GerarCabecalhoReinf(const std::string& schema)
{
    // The version comes from the same function that names the schema file, so the namespace and
    // the file used for validation agree, also where v1_05_01 turns into 2_01_02.
    const std::string ns = Configuracoes().Geral().NameSpaceSchemas + schema + "/v" + VersaoDoSchema();
    m_componente->SSL().NameSpaceURI = ns;
    Gerador.wTexto(dfe::kUtf8Declaration);
    Gerador.wGrupo("Reinf xmlns=\"" + ns + "\"");
}

void TReinfEvento::GerarRodapeReinf() { Gerador.wGrupo("/Reinf"); }

void TReinfEvento::GerarIdeEvento(const TIdeEvento& ide, bool group)
{
    // Without the group the three fields land in an ideEvento that the caller has already opened,
    // as GerarIdeEvento2 and GerarIdeEvento3 do.
    if (group)
        Gerador.wGrupo("ideEvento");
    // The environment is taken from the settings; the event's own data has no say in it.
    Gerador.wCampo(TTipoCampo::tcStr, "", "tpAmb", 1, 1, 1, dfe::TpAmbToStr(Configuracoes().WebServices().Ambiente));
    Gerador.wCampo(TTipoCampo::tcStr, "", "procEmi", 1, 1, 1, procEmiToStr(ide.ProcEmi));
    Gerador.wCampo(TTipoCampo::tcStr, "", "verProc", 1, 20, 1, ide.VerProc);
    if (group)
        Gerador.wGrupo("/ideEvento");
}

void TReinfEvento::GerarIdeEvento2(const TIdeEvento2& ide, bool group, bool retif)
{
    if (group)
        Gerador.wGrupo("ideEvento");
    if (retif)
        Gerador.wCampo(TTipoCampo::tcStr, "", "indRetif", 1, 1, 1, IndRetificacaoToStr(ide.indRetif));
    // A receipt number belongs to a correction, code 2. The test looks at the value in ide and not
    // at retif, which governs just the indRetif element.
    if (IndRetificacaoToStr(ide.indRetif) == "2")
        Gerador.wCampo(TTipoCampo::tcStr, "", "nrRecibo", 1, 40, 0, ide.NrRecibo);
    Gerador.wCampo(TTipoCampo::tcStr, "", "perApur", 7, 7, 1, ide.perApur);
    // With group false the shared fields are left out together with the tags, so the caller has to
    // write tpAmb, procEmi and verProc itself.
    if (group) {
        GerarIdeEvento(ide, false);
        Gerador.wGrupo("/ideEvento");
    }
}

void TReinfEvento::GerarIdeEvento3(const TIdeEvento3& ide)
{
    Gerador.wGrupo("ideEvento");
    Gerador.wCampo(TTipoCampo::tcStr, "", "indRetif", 1, 1, 1, IndRetificacaoToStr(ide.indRetif));
    if (IndRetificacaoToStr(ide.indRetif) == "2")
        Gerador.wCampo(TTipoCampo::tcStr, "", "nrRecibo", 1, 40, 0, ide.NrRecibo);
    Gerador.wCampo(TTipoCampo::tcDat, "", "dtApuracao", 10, 10, 1, ide.dtApuracao);
    GerarIdeEvento(ide, false);
    Gerador.wGrupo("/ideEvento");
}

void TReinfEvento::GerarIdeContri(const TideContri& ide, bool group)
{
    if (group)
        Gerador.wGrupo("ideContri");
    Gerador.wCampo(TTipoCampo::tcStr, "", "tpInsc", 1, 1, 1, tpInscToStr(ide.TpInsc));
    // The contributor type is tested before the inscription type and wins over it. In the last
    // branch 12345678000195 is written as 12345678, the same root that GerarChaveReinf puts into
    // the identifier.
    if (inscricaoInteira(Configuracoes().Geral().TipoContribuinte))
        Gerador.wCampo(TTipoCampo::tcStr, "", "nrInsc", 14, 14, 1, ide.NrInsc);
    else if (ide.TpInsc == TtpInsc::tiCPF)
        Gerador.wCampo(TTipoCampo::tcStr, "", "nrInsc", 11, 11, 1, ide.NrInsc);
    else
        Gerador.wCampo(TTipoCampo::tcStr, "", "nrInsc", 8, 8, 1, ide.NrInsc.substr(0, 8));
    // Tested first so that an empty legal nature leaves no empty group behind.
    if (!ide.infoComplContri.natJur.empty()) {
        Gerador.wGrupo("infoComplContri");
        Gerador.wCampo(TTipoCampo::tcStr, "", "natJur", 1, 4, 0, ide.infoComplContri.natJur);
        Gerador.wGrupo("/infoComplContri");
    }
    if (group)
        Gerador.wGrupo("/ideContri");
}

void TReinfEvento::GerarIdeContriCom(const TideContri& ide, const std::function<void()>& dentro)
{
    Gerador.wGrupo("ideContri");
    // The group is already open here; letting the call open it too would nest a second ideContri.
    GerarIdeContri(ide, false);
    dentro();
    Gerador.wGrupo("/ideContri");
}

void TReinfEvento::AbrirModoLancamento(TTipoOperacao modo) { Gerador.wGrupo(nomeModo(modo)); }
void TReinfEvento::FecharModoLancamento(TTipoOperacao modo) { Gerador.wGrupo(std::string("/") + nomeModo(modo)); }

void TReinfEvento::GerarIdePeriodo(const TidePeriodo& periodo, const std::string& grupo)
{
    Gerador.wGrupo(grupo);
    Gerador.wCampo(TTipoCampo::tcStr, "", "iniValid", 7, 7, 1, periodo.IniValid);
    Gerador.wCampo(TTipoCampo::tcStr, "", "fimValid", 7, 7, 0, periodo.FimValid);
    Gerador.wGrupo("/" + grupo);
}

bool TReinfEvento::MontarDocumento(const std::string& schema, const std::string& elemento, const TideContri& ideContri,
                                   const std::function<void()>& corpo)
{
    // Generating the same object again gives one document, not two glued together.
    Gerador.LimparArquivo();
    VersaoDF = Configuracoes().Geral().VersaoDF;
    // Set before the body runs, so that an error raised there can name the event. The time comes
    // from the component's clock.
    Id = GerarChaveReinf(m_componente->Relogio().now(), ideContri.NrInsc, Sequencial, ideContri.TpInsc);
    GerarCabecalhoReinf(schema);
    Gerador.wGrupo(elemento + " id=\"" + Id + "\"");
    try {
        corpo();
    } catch (const dfe::ETextoNaoUtf8& e) {
        // The message already carries the identifier and the event kind, and the path of the bad
        // text travels along; GerarDocumento lets this type through for that reason.
        throw EReinfTextoInvalido("ID: " + Id + "\r\n Evento " + TipoDoElemento(elemento) + ": " + e.what(),
                                  e.Caminho());
    }
    Gerador.wGrupo("/" + elemento);
    GerarRodapeReinf();
    m_xml = Gerador.ArquivoFormatoXML();
    return !m_xml.empty();
}

bool TReinfEvento::GerarDocumento(const std::string& schema, const std::string& elemento, const TideContri& ideContri,
                                  const std::function<void()>& corpo)
{
    try {
        return MontarDocumento(schema, elemento, ideContri, corpo);
    } catch (const EReinfTextoInvalido&) {
        // Must stand before the general handler, which would put the identifier in front a second
        // time and lose the path.
        throw;
    } catch (const std::exception& e) {
        throw EReinfException("ID: " + Id + "\r\n " + e.what());
    }
}

std::string TReinfEvento::Assinar(const std::string& XMLEvento, const std::string& NomeEvento)
{
    return assinar(XMLEvento, NomeEvento, nullptr);
}

std::string TReinfEvento::Assinar(const std::string& XMLEvento, const std::string& NomeEvento, TReinfSchema Schema)
{
    std::string nome;
    const std::string arquivo = arquivoSchema(Schema, nome);
    std::error_code ec;
    // A missing schema file is no error at this point: the document is just signed, and Validar
    // raises later. The schevtPgtosDivs exclusion matches the one there.
    const bool temSchema = Schema != TReinfSchema::schevtPgtosDivs && std::filesystem::is_regular_file(arquivo, ec);
    return assinar(XMLEvento, NomeEvento, temSchema ? &arquivo : nullptr);
}

std::string TReinfEvento::assinar(const std::string& XMLEvento, const std::string& NomeEvento,
                                  const std::string* arquivoSchema)
{
    // Dropped before anything can fail, so a verdict on an earlier text does not outlive a signing
    // that raises.
    m_validacaoNaAssinatura.reset();
    XMLOriginal = dfe::ensureUtf8Declaration(XMLEvento);
    const auto& geral = Configuracoes().Geral();
    if (geral.SSLCryptLib != dfe::TSSLCryptLib::cryOpenSSL && geral.SSLCryptLib != dfe::TSSLCryptLib::cryWinCrypt)
        throw EReinfException(
            "Necessário DigestMethod Algorithm SHA256. use cryOpenSSL ou cryWinCrypt na propriedade SSLCryptLib.");
    if (geral.SSLXmlSignLib != dfe::TSSLXmlSignLib::xsXmlSec && geral.SSLXmlSignLib != dfe::TSSLXmlSignLib::xsLibXml2)
        throw EReinfException(
            "Necessário DigestMethod Algorithm SHA256. use xsXmlSec ou xsLibXml2 na propriedade SSLXmlSignLib.");

    dfe::TDFeSSL& ssl = m_componente->SSL();
    ssl.Configurar(Configuracoes().Certificados());
    if (arquivoSchema) {
        ValidacaoNaAssinatura v;
        v.arquivo = *arquivoSchema;
        // A failed validation comes back in ok and mensagem without raising. The file and the
        // signed text are kept beside it so that Validar can tell whether the verdict still
        // applies.
        v.xml = ssl.AssinarEValidar(XMLOriginal, NomeEvento, "id", v.arquivo, v.ok, v.mensagem);
        XMLAssinado = v.xml;
        m_validacaoNaAssinatura = std::move(v);
    } else {
        XMLAssinado = ssl.Assinar(XMLOriginal, NomeEvento, "id");
    }
    XMLOriginal = XMLAssinado;
    // The caller's text can differ from XMLAssinado, which keeps the declarations as signed.
    // Validar therefore compares the verdict with XMLAssinado and not with the event's XML.
    return dfe::removeDeclarations(XMLAssinado,
                                   {R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)",
                                    R"(<?xml version="1.0"?>)"});
}

std::string TReinfEvento::arquivoSchema(TReinfSchema Schema, std::string& nome) const
{
    return ArquivoSchemaReinf(Configuracoes(), Schema, nome);
}

void TReinfEvento::Validar(TReinfSchema Schema)
{
    std::string nome;
    const std::string arquivo = arquivoSchema(Schema, nome);
    // Without a schema nothing was checked: neither a pass nor a data failure.
    std::error_code ec;
    if (Schema == TReinfSchema::schevtPgtosDivs || !std::filesystem::is_regular_file(arquivo, ec)) {
        ErroValidacao = "Não há schema para validar o evento: " + nome + ".xsd";
        ErroValidacaoCompleto = ErroValidacao;
        throw EReinfException(ErroValidacao);
    }
    if (XMLAssinado.empty()) {
        // The kind read from the text gives the name of the element to sign. Passing Schema lets
        // the signing leave a verdict, which the code below can use at once.
        bool ok = false;
        const TTipoEvento tipo = StringXMLToTipoEvento(ok, m_xml);
        m_xml = Assinar(m_xml, TipoEventoToStrEvento(tipo), Schema);
    }
    // The verdict given on the signed tree holds for the very text it was written to.
    const std::optional<ValidacaoNaAssinatura> feita = std::move(m_validacaoNaAssinatura);
    // Moving from an optional leaves it engaged with a moved-from value, so it is emptied
    // explicitly. The verdict thus serves one call; a second Validar parses the text again.
    m_validacaoNaAssinatura.reset();
    std::string mensagem;
    bool valido = false;
    // Both must match because settings and the public XMLAssinado can change after signing. With
    // v1_05_01, a switch to restricted production changes the file to one ending in
    // "-v2_01_02.xsd", and the old verdict no longer counts.
    if (feita && feita->arquivo == arquivo && feita->xml == XMLAssinado) {
        valido = feita->ok;
        mensagem = feita->mensagem;
    } else {
        valido = m_componente->SSL().Validar(XMLAssinado, arquivo, mensagem);
    }
    if (valido)
        return;
    ErroValidacao = "Falha na validação dos dados do evento: " + nome + "\r\n" + Alertas;
    ErroValidacaoCompleto = ErroValidacao + "\r\n" + mensagem;
    // ExibirErroSchema chooses just the text of the exception; the parser's message stays
    // available in ErroValidacaoCompleto either way.
    throw EReinfException(Configuracoes().Geral().ExibirErroSchema ? ErroValidacaoCompleto : ErroValidacao);
}

void TReinfEvento::SaveToFile(const std::string& CaminhoArquivo) const
{
    const std::string caminho = dfe::changeFileExt(CaminhoArquivo, ".xml");
    // Writes the current document, signed or not. Failure raises core::Error and not the
    // component's own exception type.
    if (!dfe::writeFile(caminho, m_xml))
        throw core::Error("Não foi possível gravar o arquivo " + caminho);
}

void TReinfEvento::SetXML(std::string AValue)
{
    // Stored before signing and validation, so the document stays in place when one of them
    // raises.
    m_xml = std::move(AValue);
    if (dfe::findIgnoreCase(m_xml, "<signature") != std::string::npos)
        return;
    bool ok = false;
    const TTipoEvento tipo = StringXMLToTipoEvento(ok, m_xml);
    // Taken apart from the other kinds because Validar raises when there is no schema.
    if (!TipoComSchema(tipo)) {
        m_xml = Assinar(m_xml, TipoEventoToStrEvento(tipo));
        Id = atributoId(XMLAssinado);
        return;
    }
    m_xml = Assinar(m_xml, TipoEventoToStrEvento(tipo), TipoEventoToSchemaReinf(tipo));
    // Read before validation, so an event that fails the schema still has its identifier.
    Id = atributoId(XMLAssinado);
    Validar(TipoEventoToSchemaReinf(tipo));
}

} // namespace reinf
