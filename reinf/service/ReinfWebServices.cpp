// The EFD-Reinf web-service operations.
#include "reinf/service/ReinfWebServices.h"

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/HttpTransporte.h"
#include "reinf/model/EReinfException.h"
#include "reinf/model/TConfiguracoesReinf.h"
#include "reinf/model/TEventos.h"
#include "reinf/service/TComponenteReinf.h"

namespace reinf {

namespace {

// Carries out three exchanges with the tax service: sending a batch, querying a batch or closing
// by protocol, and querying an event's receipt. TWebServices holds one object for each, hands it
// the inputs and calls Executar, turning a false result into an exception. The overridden steps
// pass data on through shared fields: Layout selects the URL, DadosMsg holds the request,
// EnvelopeSoap wraps it, and TratarResposta cuts RetWS out of RetornoWS and feeds the readers.
// Each step branches on NovaFamilia() where the REST form differs from SOAP. Queries extend URL in
// place, so DefinirURL must run before DefinirEnvelopeSoap.
const std::string CRLF = "\r\n";

/// The answer as the readers take it: character entities decoded.
std::string decodificado(const std::string& texto) { return dfe::decodeEntities(texto); }

/// Content of the first of two elements found in the text.
std::string conteudoDoPrimeiro(const std::string& texto, const std::string& a, const std::string& b)
{
    std::string c = dfe::elementContent(texto, a);
    // An element that is present but empty counts as not found, so the second name is tried in
    // that case as well.
    if (c.empty())
        c = dfe::elementContent(texto, b);
    return c;
}

/// Whether the reader read the text to its end.
template <class Leitor> bool ler(Leitor& leitor, const std::string& texto)
{
    // Only the reader gets the decoded text. The caller's string is left as received, so what is
    // announced or saved afterwards still has its entities.
    leitor.Leitor.Arquivo(decodificado(texto));
    return leitor.LerXml();
}

} // namespace

// ---- TReinfWebService ---------------------------------------------------------------------------

TReinfWebService::TReinfWebService(TComponenteReinf& owner) : dfe::TDFeWebService(owner), m_componente(owner)
{
    PrefixoSoap = "soap";
    HeaderElement = "Header";
    BodyElement = "Body";
    MimeType = "text/xml";
    Status = TStatusReinf::stIdle;
    // The leading space lets this string follow a tag name directly, as in "<soap:Envelope" and
    // "<consultar". It declares the v1 prefix that the request bodies use.
    EnvelopeAttributes =
        std::string(" xmlns:soap=\"") + kSoapEnvelopeNS + "\"  xmlns:v1=\"" + Conf().Geral().NameSpaceServico + "\"";
}

const TConfiguracoesReinf& TReinfWebService::Conf() const { return m_componente.Configuracoes(); }

// Derived operations call this first and set their own Layout, Status and file names afterwards;
// the other order would lose their Status, which goes back to idle here.
void TReinfWebService::Clear()
{
    dfe::TDFeWebService::Clear();
    Status = TStatusReinf::stIdle;
    UseCertificateHTTP = true;
    // The REST branches change the MIME type and switch off the return-code check on the same
    // object. Both are restored here, otherwise a SOAP call made after a REST call would go out
    // with the REST settings.
    MimeType = "text/xml";
    ValidateReturnCode = true;
    // The namespace root is a setting: follow a change made since the last execution.
    EnvelopeAttributes =
        std::string(" xmlns:soap=\"") + kSoapEnvelopeNS + "\"  xmlns:v1=\"" + Conf().Geral().NameSpaceServico + "\"";
}

void TReinfWebService::InicializarServico()
{
    // The version is taken from the settings once per execution; the service version and the log
    // lines are built from this copy.
    m_versao = Conf().Geral().VersaoDF;
    // The operation's own status is kept aside during the base initialisation and put back, so the
    // component is told of this operation and not of whatever the base step leaves in Status.
    const TStatusReinf proprio = Status;
    dfe::TDFeWebService::InicializarServico();
    Status = proprio;
    m_componente.SetStatus(Status);
}

void TReinfWebService::DefinirURL()
{
    double versao = 0;
    // The lookup fills URL for the current Layout. The version it returns stays in a local
    // variable and is dropped: VersaoServico comes from m_versao, written with two decimals and a
    // dot.
    m_componente.LerServicoDeParams(Layout, versao, URL);
    VersaoServico = dfe::formatDecimal(VersaoReinfToDbl(m_versao), 2, '.');
}

std::string TReinfWebService::OrigemURL() const
{
    return " (" + m_componente.OrigemServicos() + ", seção " + m_componente.SecaoServicos() + ")";
}

void TReinfWebService::FinalizarServico() { m_componente.SetStatus(TStatusReinf::stIdle); }

std::string TReinfWebService::GerarPrefixoArquivo() { return dfe::formatTimestamp(m_componente.Relogio().now()); }

std::string TReinfWebService::GerarVersaoDadosSoap()
{
    // DefinirURL normally fills this field, so the constant serves only when nothing has set it.
    // The function returns an empty text in either case.
    if (VersaoServico.empty())
        VersaoServico = "v1.03.0";
    m_componente.LerVersaoDeParams(Layout);
    return {};
}

void TReinfWebService::Anunciar(const std::string& xml, TEventosReinf tipo)
{
    // The handler is optional. It runs inside the step that announces the text, so an exception
    // thrown by it interrupts that step.
    if (m_componente.OnTransmissaoEventos)
        m_componente.OnTransmissaoEventos(xml, tipo);
}

void TReinfWebService::SalvarDocumento(const std::string& nome, const std::string& conteudo)
{
    // Callers hand over documents without testing the setting themselves; with Salvar off nothing
    // is written.
    if (!Conf().Arquivos().Salvar)
        return;
    GravarArquivo(nome, conteudo);
}

std::string TReinfWebService::EnvelopeSoapDe(const std::string& corpo) const
{
    // The body is inserted as it stands, so callers must pass well-formed XML with its values
    // already escaped.
    return "<soap:Envelope" + EnvelopeAttributes + "><soap:Body>" + corpo + "</soap:Body></soap:Envelope>";
}

std::string TReinfWebService::LinhasVersaoAmbiente() const
{
    return "Versão Layout: " + VersaoReinfToStr(m_versao)
        + " \r\nAmbiente: " + dfe::TpAmbToStr(Conf().WebServices().Ambiente) + " \r\n";
}

// ---- TEnvioLote ----------------------------------------------------------------------------------

TEnvioLote::TEnvioLote(TComponenteReinf& owner)
    : TReinfWebService(owner), m_lote(&owner, owner.Eventos()),
      m_retEnvioLote(std::make_unique<ReinfRetEventos::TRetEnvioLote>())
{
}

void TEnvioLote::Clear()
{
    TReinfWebService::Clear();
    Layout = TLayOutReinf::LayEnvioLoteEventos;
    Status = TStatusReinf::stEnvLoteEventos;
    ArqEnv = "env-lot";
    ArqResp = "rec";
    // The reader is replaced, not emptied, so nothing of the previous answer can show through. A
    // reference to the earlier one is no longer valid after Clear.
    m_retEnvioLote = std::make_unique<ReinfRetEventos::TRetEnvioLote>();
    m_retornoLido = false;
}

void TEnvioLote::DefinirServicoEAction()
{
    Servico = Componente().GetNameSpaceURI() + "/ReceberLoteEventos";
    SoapAction = dfe::trim(Servico);
}

void TEnvioLote::DefinirDadosMsg()
{
    // A stored batch has priority and is sent exactly as given, without generating anything from
    // the current events. Only with none is the batch built from the component's event set.
    if (LoteArmazenado.empty()) {
        m_lote.GerarXML();
        DadosMsg = m_lote.XML;
    } else {
        DadosMsg = LoteArmazenado;
    }
    Anunciar(DadosMsg, TEventosReinf::erEnvioLote);
}

void TEnvioLote::AntesDeConectar()
{
    // Callers of Envia may leave either callback empty, and calling an empty std::function throws
    // std::bad_function_call.
    if (AntesDaConexao)
        AntesDaConexao(DadosMsg);
}

void TEnvioLote::AntesDeTransmitir()
{
    // Here and not earlier: only a batch that may reach the authority counts as posted.
    if (AntesDoEnvio)
        AntesDoEnvio(DadosMsg);
}

void TEnvioLote::DefinirEnvelopeSoap()
{
    if (NovaFamilia()) {
        MimeType = "application/xml";
        ValidateReturnCode = false;
        // The batch itself is the whole body here. The declaration is added only when missing,
        // since a second one would make the XML ill-formed.
        EnvelopeSoap = dfe::hasXmlDeclaration(DadosMsg) ? DadosMsg : std::string(dfe::kUtf8Declaration) + DadosMsg;
        return;
    }
    EnvelopeSoap = EnvelopeSoapDe("<v1:ReceberLoteEventos><v1:loteEventos>" + DadosMsg
                                  + "</v1:loteEventos></v1:ReceberLoteEventos>");
}

bool TEnvioLote::TratarResposta()
{
    RetWS = dfe::elementContent(RetornoWS, NovaFamilia() ? "Reinf" : "ReceberLoteEventosResult");
    // An answer that cannot be read to its end does not make this step fail: the outcome is kept
    // in m_retornoLido and the function still returns true.
    m_retornoLido = ler(*m_retEnvioLote, RetWS);
    for (int i = 0; i < m_retEnvioLote->evento.Count(); ++i) {
        const auto& ev = m_retEnvioLote->evento.Items(i);
        // Only events that bring a return document get a file, named after the event's Id.
        if (!ev.ArquivoReinf.empty())
            SalvarDocumento(ev.Id + "-R5001.xml", ev.ArquivoReinf);
    }
    Anunciar(RetWS, TEventosReinf::erRetornoLote);
    return true;
}

std::string TEnvioLote::GerarMsgLog()
{
    return LinhasVersaoAmbiente() + "Status Código: " + std::to_string(m_retEnvioLote->Status.cdStatus)
        + " \r\nStatus Descrição: " + m_retEnvioLote->Status.descRetorno + " \r\n";
}

std::string TEnvioLote::GerarMsgErro()
{
    // The REST family posts to a resource: the SOAP action it does not call would point the
    // user at the wrong service.
    return "WebService: " + (NovaFamilia() ? URL : Servico) + CRLF + "- Inativo ou Inoperante tente novamente.";
}

// ---- Readers shared by both queries ----------------------------------------------------------------

TReinfConsultaWebService::TReinfConsultaWebService(TComponenteReinf& owner, std::string msgR9015)
    : TReinfWebService(owner), m_msgR9015(std::move(msgR9015))
{
    // The readers exist from construction on, so the accessors below can dereference them even
    // before the first Clear.
    LimparLeitores();
}

void TReinfConsultaWebService::LimparLeitores()
{
    // All four are recreated together. A query fills only some of them, and the others must read
    // as empty and not hold the result of an earlier query.
    m_retEnvioLote = std::make_unique<ReinfRetEventos::TRetEnvioLote>();
    m_r5011 = std::make_unique<ReinfRetConsulta::TRetConsulta_R5011>();
    m_r9011 = std::make_unique<ReinfRetConsulta_R9011::TRetConsulta_R9011>();
    m_r9015 = std::make_unique<ReinfRetConsulta_R9015::TRetConsulta_R9015>();
}

ReinfRetConsulta::TRetConsulta_R5011& TReinfConsultaWebService::RetConsulta_R5011()
{
    // The test uses the current setting, not the version of the last query, and relies on
    // TVersaoReinf being declared in ascending order. Version 1_05_01 itself still belongs to this
    // side.
    if (Conf().Geral().VersaoDF > TVersaoReinf::v1_05_01)
        throw EReinfException("Propriedade RetConsulta_R5011 disponível apenas até a versão 1_05_01, utilize a "
                              "RetConsulta_R9011 para versões posteriores");
    return *m_r5011;
}

ReinfRetConsulta::TRetConsulta& TReinfConsultaWebService::RetConsulta()
{
    if (Conf().Geral().VersaoDF > TVersaoReinf::v1_05_01)
        throw EReinfException("Propriedade RetConsulta disponível apenas até a versão 1_05_01, utilize a "
                              "RetConsulta_R9011 para versões posteriores");
    // This is the same object that RetConsulta_R5011 returns, seen through the TRetConsulta type.
    return *m_r5011;
}

ReinfRetConsulta_R9011::TRetConsulta_R9011& TReinfConsultaWebService::RetConsulta_R9011()
{
    // Exact complement of the test in RetConsulta_R5011: for a given setting one of the two
    // answers and the other throws. Moving the limit in one place requires moving it in both.
    if (Conf().Geral().VersaoDF <= TVersaoReinf::v1_05_01)
        throw EReinfException("Propriedade RetConsulta_R9011 disponível a partir da versão 2_01_01, utilize a "
                              "RetConsulta_R5011 para versões anteriores");
    return *m_r9011;
}

ReinfRetConsulta_R9015::TRetConsulta_R9015& TReinfConsultaWebService::RetConsulta_R9015()
{
    if (Conf().Geral().VersaoDF <= TVersaoReinf::v1_05_01)
        throw EReinfException(m_msgR9015);
    return *m_r9015;
}

// ---- TConsultar ----------------------------------------------------------------------------------

TConsultar::TConsultar(TComponenteReinf& owner)
    : TReinfConsultaWebService(owner,
                               "Propriedade RetConsulta_R9015 disponível a partir da versão 2_01_01, "
                               "registro indexistente em versões anteriores")
{
    Layout = TLayOutReinf::LayConsultaLoteEventos;
}

void TConsultar::Clear()
{
    TReinfWebService::Clear();
    Layout = TLayOutReinf::LayConsultaLoteEventos;
    Status = TStatusReinf::stConsultaLote;
    ArqEnv = "ped-sit";
    ArqResp = "sit";
    m_retornoLido = false;
    LimparLeitores();
}

void TConsultar::DefinirURL()
{
    TReinfWebService::DefinirURL();
    // A table without the address stops here ("URL não definida"), rather than sending the
    // suffix alone to nowhere.
    if (NovaFamilia() && !URL.empty())
        URL += "/lotes";
}

std::string TConsultar::Operacao() const
{
    // The same limit chooses the tag names in DefinirDadosMsg, so operation and tags have to
    // change together. Version 1_05_01 already takes the newer name.
    return Versao() < TVersaoReinf::v1_05_01 ? "ConsultaInformacoesConsolidadas" : "ConsultaResultadoFechamento2099";
}

void TConsultar::DefinirServicoEAction()
{
    Servico = Conf().Geral().NameSpaceServico + "ConsultasReinf/" + Operacao();
    SoapAction = dfe::trim(Servico);
}

void TConsultar::DefinirDadosMsg()
{
    const std::string& id = Conf().Geral().IdContribuinte;
    // The length alone decides. A 14-character id such as 12345678000199 gives type 1 and the
    // first eight digits, 12345678; any other length gives type 2 and the whole id. Punctuation
    // must therefore be absent: a formatted CNPJ has 18 characters and would be taken as type 2.
    const bool cnpj = id.size() == 14;
    const std::string tpInsc = cnpj ? "1" : "2";
    const std::string nrInsc = cnpj ? id.substr(0, 8) : id;
    const bool antigo = Versao() < TVersaoReinf::v1_05_01;
    const std::string tagTp = antigo ? "v1:tipoInscricaoContribuinte" : "v1:tpInsc";
    const std::string tagNr = antigo ? "v1:numeroInscricaoContribuinte" : "v1:nrInsc";
    // The outer "consultar" element declares the namespaces so that the text is well-formed by
    // itself when announced. DefinirEnvelopeSoap later keeps only its content. The protocol comes
    // from the caller and is escaped.
    DadosMsg = "<consultar" + EnvelopeAttributes + ">" + "<" + tagTp + ">" + tpInsc + "</" + tagTp + ">" + "<" + tagNr
        + ">" + nrInsc + "</" + tagNr + ">" + "<v1:numeroProtocoloFechamento>" + dfe::escapeXml(Protocolo)
        + "</v1:numeroProtocoloFechamento>" + "</consultar>";
    Anunciar(DadosMsg, TEventosReinf::erEnvioConsulta);
}

void TConsultar::DefinirEnvelopeSoap()
{
    if (NovaFamilia()) {
        MimeType = "application/xml";
        ValidateReturnCode = false;
        // The address now ends in "/lotes/" and the protocol, encoded so that a slash inside it
        // does not split the segment. The query travels in the URL alone, which is why the body is
        // emptied; DadosMsg has served only for the announcement.
        URL += "/" + dfe::percentEncodeSegment(Protocolo);
        EnvelopeSoap.clear();
        return;
    }
    EnvelopeSoap = EnvelopeSoapDe("<v1:" + Operacao() + ">" + dfe::elementContent(DadosMsg, "consultar")
                                  + "</v1:" + Operacao() + ">");
}

bool TConsultar::TratarResposta()
{
    if (NovaFamilia()) {
        RetWS = dfe::elementContent(RetornoWS, "retornoLoteEventosAssincrono");
        // Wrapping the content again gives a root element without the attributes it arrived with.
        // When the element was not found, RetWS stays empty instead of becoming an empty element.
        if (!RetWS.empty())
            RetWS = "<retornoLoteEventosAssincrono>" + RetWS + "</retornoLoteEventosAssincrono>";
        m_retornoLido = ler(*m_retEnvioLote, RetWS);
        for (int i = 0; i < m_retEnvioLote->evento.Count(); ++i) {
            const auto& ev = m_retEnvioLote->evento.Items(i);
            if (ev.ArquivoReinf.empty())
                continue;
            std::string sufixo;
            // The kind is recognised by closing tags, which carry no attributes. The final ">"
            // keeps "</evtRet>" from matching "</evtRetCons>". Only the first two kinds are loaded
            // into a reader; the remaining ones are just saved, with R9001 as the suffix for
            // whatever matches none of the tags.
            if (ev.ArquivoReinf.find("</evtRetCons>") != std::string::npos) {
                ler(*m_r9015, ev.ArquivoReinf);
                sufixo = "-R9015.xml";
            } else if (ev.ArquivoReinf.find("</evtTotalContrib>") != std::string::npos) {
                ler(*m_r9011, ev.ArquivoReinf);
                sufixo = "-R9011.xml";
            } else if (ev.ArquivoReinf.find("</evtRet>") != std::string::npos) {
                sufixo = "-R9005.xml";
            } else {
                sufixo = "-R9001.xml";
            }
            SalvarDocumento(ev.Id + sufixo, ev.ArquivoReinf);
        }
    } else {
        // The two names belong to the two operations that Operacao() can choose, so the answer is
        // found without asking for the version again.
        RetWS = conteudoDoPrimeiro(RetornoWS, "ConsultaInformacoesConsolidadasResult",
                                   "ConsultaResultadoFechamento2099Response");
        ler(*m_r5011, RetWS);
        // Without an Id there is no name for the file, and nothing is saved.
        if (!m_r5011->evtTotalContrib.Id.empty())
            SalvarDocumento(m_r5011->evtTotalContrib.Id + "-R5011.xml", RetWS);
    }
    Anunciar(RetWS, TEventosReinf::erRetornoConsulta);

    // The rejection is recognised by its code and three fragments of its message, all of which
    // must occur, so that the text between them may vary. The test comes after saving and
    // announcing, so the answer has been handed on even when an exception follows.
    const bool semSchemas = RetornoWS.find("<codResp>MS0030</codResp>") != std::string::npos
        && RetornoWS.find("em desconformidade com o esquema XSD. O namespace") != std::string::npos
        && RetornoWS.find("informado no documento XML") != std::string::npos
        && RetornoWS.find("um namespace reconhecido") != std::string::npos;
    if (semSchemas) {
        const std::string aviso = "Atenção: Os schemas da versão " + VersaoReinfToStr(Versao())
            + " ainda não estão diponíveis ou foram descontinuados do ambiente utilizado";
        // ExibirErroSchema chooses between two outcomes: off, the notice ends the query as an
        // exception; on, it is only logged and the query succeeds.
        if (!Conf().Geral().ExibirErroSchema)
            throw EReinfException(aviso);
        Componente().FazerLog(aviso, true);
    }
    return true;
}

std::string TConsultar::GerarMsgLog() { return LinhasVersaoAmbiente(); }

// ---- TConsultarReciboEvento ------------------------------------------------------------------------

TConsultarReciboEvento::TConsultarReciboEvento(TComponenteReinf& owner)
    : TReinfConsultaWebService(owner,
                               "Propriedade RetConsulta_R9015 disponível a partir da versão 2_01_01, "
                               "registro inexistente em versões anteriores")
{
    Layout = TLayOutReinf::LayConsultaLoteEventos;
}

void TConsultarReciboEvento::Clear()
{
    TReinfWebService::Clear();
    Layout = TLayOutReinf::LayConsultaLoteEventos;
    Status = TStatusReinf::stConsultaLote;
    ArqEnv = "ped-con";
    ArqResp = "con";
    m_retornoLido = false;
    LimparLeitores();
}

void TConsultarReciboEvento::DefinirURL()
{
    TReinfWebService::DefinirURL();
    if (NovaFamilia() && !URL.empty())
        URL += "/reciboevento";
}

void TConsultarReciboEvento::DefinirServicoEAction()
{
    // With tpEventoStr "2010" the operation is ConsultaReciboEvento2010. DefinirEnvelopeSoap and
    // TratarResposta build the same name and must stay in step with this one.
    Servico = Conf().Geral().NameSpaceServico + "ConsultasReinf/ConsultaReciboEvento" + tpEventoStr;
    SoapAction = dfe::trim(Servico);
}

void TConsultarReciboEvento::DefinirDadosMsg()
{
    const auto& geral = Conf().Geral();
    // m_consulta lives as long as this object, so each filter is assigned on every run, empty ones
    // included; a skipped field would keep its value from the previous query.
    m_consulta.SoapEnvelope = EnvelopeAttributes;
    m_consulta.TipoEvento = tipoEvento;
    m_consulta.nrInscContrib = geral.IdContribuinte;
    m_consulta.perApur = perApur;
    m_consulta.nrInscEstab = nrInscEstab;
    m_consulta.cnpjPrestador = cnpjPrestador;
    m_consulta.nrInscTomador = nrInscTomador;
    m_consulta.dtApur = dtApur;
    m_consulta.cpfCnpjBenef = cpfCnpjBenef;
    m_consulta.cnpjFonte = cnpjFonte;
    // The writing options have to be in place before GerarXML, which produces the text read from
    // the generator just after.
    auto& op = m_consulta.Gerador.Opcoes;
    op.FormatoAlerta = geral.FormatoAlerta;
    op.RetirarAcentos = geral.RetirarAcentos;
    op.RetirarEspacos = geral.RetirarEspacos;
    op.IdentarXML = geral.IdentarXML;
    m_consulta.GerarXML();
    DadosMsg = m_consulta.Gerador.ArquivoFormatoXML();
    Anunciar(DadosMsg, TEventosReinf::erEnvioConsulta);
}

void TConsultarReciboEvento::DefinirEnvelopeSoap()
{
    if (NovaFamilia()) {
        MimeType = "application/xml";
        ValidateReturnCode = false;
        // Works on the filters that DefinirDadosMsg copied into m_consulta, so that step must have
        // run for this query. The body stays empty.
        m_consulta.DefinirParametros(URL);
        EnvelopeSoap.clear();
        return;
    }
    const std::string op = "ConsultaReciboEvento" + tpEventoStr;
    EnvelopeSoap = EnvelopeSoapDe("<v1:" + op + ">" + dfe::elementContent(DadosMsg, "consultar") + "</v1:" + op + ">");
}

bool TConsultarReciboEvento::TratarResposta()
{
    if (NovaFamilia()) {
        RetWS = RetornoWS;
        // The family decides which reader holds the result: the R9011 one here, the R5011 one for
        // SOAP.
        m_retornoLido = ler(*m_r9011, RetWS);
    } else {
        const std::string op = "ConsultaReciboEvento" + tpEventoStr;
        RetWS = conteudoDoPrimeiro(RetornoWS, op + "Result", op + "Response");
        m_retornoLido = ler(*m_r5011, RetWS);
    }
    Anunciar(RetWS, TEventosReinf::erRetornoConsulta);
    return true;
}

// ---- TWebServices ----------------------------------------------------------------------------------

TWebServices::TWebServices(TComponenteReinf& owner)
    : m_envioLote(std::make_unique<TEnvioLote>(owner)), m_consultar(std::make_unique<TConsultar>(owner)),
      m_consultarReciboEvento(std::make_unique<TConsultarReciboEvento>(owner))
{
}

TWebServices::~TWebServices() = default;

bool TWebServices::Envia(const std::string& loteArmazenado, std::function<void(const std::string&)> antesDaConexao,
                         std::function<void(const std::string&)> antesDoEnvio)
{
    m_envioLote->Clear();
    m_envioLote->LoteArmazenado = loteArmazenado;
    m_envioLote->AntesDaConexao = std::move(antesDaConexao);
    m_envioLote->AntesDoEnvio = std::move(antesDoEnvio);
    // The destructor runs on return and on an exception alike. Without it, the next send could
    // post the stored batch again or call callbacks whose captured objects are gone.
    struct Esquecer {
        TEnvioLote& op;
        ~Esquecer()
        {
            op.LoteArmazenado.clear();
            op.AntesDaConexao = nullptr;
            op.AntesDoEnvio = nullptr;
        }
    } esquecer{*m_envioLote};
    if (!m_envioLote->Executar())
        throw EReinfException(m_envioLote->Msg);
    return true;
}

bool TWebServices::Consulta(const std::string& AProtocolo)
{
    m_consultar->Protocolo = AProtocolo;
    // Failure is reported only by the exception carrying Msg, so a caller never receives false.
    if (!m_consultar->Executar())
        throw EReinfException(m_consultar->Msg);
    return true;
}

bool TWebServices::ConsultaReciboEvento(const std::string& APerApur, TTipoEvento ATipoEvento,
                                        const std::string& AnrInscEstab, const std::string& AcnpjPrestador,
                                        const std::string& AnrInscTomador, core::TDateTime AdtApur,
                                        const std::string& AcpfCnpjBenef, const std::string& AcnpjFonte)
{
    auto& op = *m_consultarReciboEvento;
    op.perApur = APerApur;
    op.tipoEvento = ATipoEvento;
    const std::string codigo = TipoEventoToStr(ATipoEvento);
    // "R-2010" gives "2010": four characters from position 2. The length test covers shorter
    // codes, for which substr could throw std::out_of_range, and yields an empty text.
    op.tpEventoStr = codigo.size() > 2 ? codigo.substr(2, 4) : std::string();
    op.nrInscEstab = AnrInscEstab;
    op.cnpjPrestador = AcnpjPrestador;
    op.nrInscTomador = AnrInscTomador;
    op.dtApur = AdtApur;
    op.cpfCnpjBenef = AcpfCnpjBenef;
    op.cnpjFonte = AcnpjFonte;
    if (!op.Executar())
        throw EReinfException(op.Msg);
    return true;
}

} // namespace reinf
