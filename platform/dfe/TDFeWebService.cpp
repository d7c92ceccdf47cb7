// Web-service request pipeline of a DFe component.
#include "platform/dfe/TDFeWebService.h"

#include <cstdio>
#include <exception>

#include "platform/dfe/DFeUtil.h"
#include "platform/dfe/EDFeException.h"
#include "platform/dfe/PfxCertificate.h"
#include "platform/dfe/TComponenteDFe.h"
#include "platform/dfe/TDFeSSL.h"

namespace dfe {

namespace {
const std::string CRLF = "\r\n";
}

TDFeWebService::TDFeWebService(TComponenteDFe& owner) : m_owner(owner) {}
TDFeWebService::~TDFeWebService() = default;

// Resets what belongs to one execution, the last exchange's result included; settings such as
// MimeType, ArqEnv and PrefixoSoap keep their values, so one object can be executed repeatedly. An
// override has to call this version too, or RequisicaoEnviada could still answer for the previous
// request.
void TDFeWebService::Clear()
{
    URL.clear();
    VersaoServico.clear();
    Servico.clear();
    SoapAction.clear();
    DadosMsg.clear();
    EnvelopeSoap.clear();
    RetornoWS.clear();
    RetWS.clear();
    Msg.clear();
    m_resposta = {};
}

void TDFeWebService::InicializarServico()
{
    // Clearing comes first so that an address or action left by an earlier execution cannot pass
    // the checks below when an override sets nothing.
    Clear();
    DefinirURL();
    if (URL.empty())
        throw EDFeException("URL não definida para: " + ClassName() + OrigemURL());
    DefinirServicoEAction();
    if (Servico.empty())
        throw EDFeException("Servico não definido para: " + ClassName());
    if (SoapAction.empty())
        throw EDFeException("SoapAction não definido para: " + ClassName());
}

// This empty default and the next one leave their fields blank, so an operation that does not
// override them stops at the checks in InicializarServico.
void TDFeWebService::DefinirURL() {}
void TDFeWebService::DefinirServicoEAction() {}
void TDFeWebService::DefinirDadosMsg() {}

void TDFeWebService::DefinirEnvelopeSoap()
{
    const std::string& p = PrefixoSoap;
    // DadosMsg goes in unescaped and must already be XML. EnvelopeAttributes follows the element
    // name directly, so a non-empty value has to start with a blank. The header element is written
    // even when GerarVersaoDadosSoap returns nothing.
    EnvelopeSoap = "<" + p + ":Envelope" + EnvelopeAttributes + ">" + "<" + p + ":" + HeaderElement + ">"
        + GerarVersaoDadosSoap() + "</" + p + ":" + HeaderElement + ">" + "<" + p + ":" + BodyElement + ">" + DadosMsg
        + "</" + p + ":" + BodyElement + ">" + "</" + p + ":Envelope>";
}

std::string TDFeWebService::GerarVersaoDadosSoap() { return {}; }

std::string TDFeWebService::GerarPrefixoArquivo() { return formatTimestamp(m_owner.Relogio().now()); }

void TDFeWebService::GravarArquivo(const std::string& nome, const std::string& conteudo)
{
    // Names carry answer data (protocols, identifiers): only a safe file-name component
    // reaches the folder.
    const std::string caminho = m_owner.Configuracoes().Arquivos().PathSalvar() + safeFileName(nome);
    // A failed write is logged and not thrown, so trouble with the save folder does not stop the
    // request.
    if (!writeFile(caminho, conteudo))
        m_owner.GravaLog("Falha ao gravar o arquivo: " + caminho);
}

void TDFeWebService::SalvarEnvio()
{
    const auto& conf = m_owner.Configuracoes();
    if (!conf.Geral().Salvar && !conf.WebServices().Salvar)
        return;
    // Taken once, so the body and envelope files of one request share their prefix even if the
    // clock moves on between the two writes.
    const std::string prefixo = GerarPrefixoArquivo();
    if (conf.Geral().Salvar)
        GravarArquivo(prefixo + "-" + ArqEnv + ".xml", DadosMsg);
    if (conf.WebServices().Salvar)
        GravarArquivo(prefixo + "-" + ArqEnv + "-soap.xml", EnvelopeSoap);
}

void TDFeWebService::SalvarResposta()
{
    const auto& conf = m_owner.Configuracoes();
    if (!conf.Geral().Salvar && !conf.WebServices().Salvar)
        return;
    const std::string prefixo = GerarPrefixoArquivo();
    if (conf.Geral().Salvar)
        GravarArquivo(prefixo + "-" + ArqResp + ".xml", RetWS);
    if (conf.WebServices().Salvar)
        GravarArquivo(prefixo + "-" + ArqResp + "-soap.xml", RetornoWS);
}

void TDFeWebService::EnviarDados()
{
    const auto& conf = m_owner.Configuracoes();
    TDFeSSL& ssl = m_owner.SSL();
    ssl.Configurar(conf.Certificados());
    const bool comCertificado = !conf.Certificados().ArquivoPFX.empty();
    if (comCertificado && conf.Certificados().VerificarValidade)
        ssl.VerificarValidade();
    // Loaded here, before connecting (a wrong file or password is reported as such); the
    // transport only reads it.
    const PfxCertificate* certificado = (UseCertificateHTTP && comCertificado) ? &ssl.Certificado() : nullptr;

    // An empty envelope must stay empty, because that selects a GET, and one holding a signature
    // goes out as it was built. SalvarEnvio has already run, so a declaration added here does not
    // show in the saved copy.
    if (!EnvelopeSoap.empty() && EnvelopeSoap.find("<Signature") == std::string::npos
        && !hasXmlDeclaration(EnvelopeSoap))
        EnvelopeSoap = ensureUtf8Declaration(EnvelopeSoap);

    HttpRequisicao req;
    req.url = URL;
    req.corpo = EnvelopeSoap;
    req.mimeType = MimeType;
    req.soapAction = SoapAction;
    req.timeoutMs = conf.WebServices().TimeOut;
    req.certificado = certificado;
    req.arquivoCAs = conf.Certificados().ArquivoCAs;
    req.versaoTls = ssl.SSLType;
    req.proxyHost = conf.WebServices().ProxyHost;
    req.proxyPort = conf.WebServices().ProxyPort;
    req.proxyUser = conf.WebServices().ProxyUser;
    req.proxyPass = conf.WebServices().ProxyPass;
    req.antesDeConectar = [this] { AntesDeConectar(); };
    req.antesDeEnviar = [this] { AntesDeTransmitir(); };
    // The result is stored before anything is thrown, because Executar reads falhaAntesDeEnviar
    // and causaLocal from it to decide how to report the failure.
    m_resposta = ssl.Transporte().Executar(req);
    RetornoWS = m_resposta.corpo;
    if (m_resposta.falhaAntesDeEnviar)
        std::rethrow_exception(m_resposta.falhaAntesDeEnviar);

    const bool statusAceito = m_resposta.status >= 200 && m_resposta.status <= 202;
    // A non-zero internal code fails whatever the status is. With code 0 and status 500, the
    // exchange fails while ValidateReturnCode is on; with it off, the reply goes on to
    // TratarResposta.
    if (m_resposta.codigoInterno != 0 || (ValidateReturnCode && !statusAceito)) {
        // The fixed text takes 34 characters and the two numbers at most 11 each, 56 in total, so
        // 64 bytes hold it with the terminator.
        char cabecalho[64];
        std::snprintf(cabecalho, sizeof cabecalho,
                      "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: ", m_resposta.codigoInterno, m_resposta.status);
        // A reply of any size goes into the message only as far as a reader can take it.
        constexpr std::size_t maximo = 2000;
        // A cause on this side leads: it is what the user has to put right.
        throw EDFeException((m_resposta.causaLocal.empty() ? std::string() : m_resposta.causaLocal + CRLF) + cabecalho
                            + URL + CRLF + m_resposta.erro + CRLF
                            + (RetornoWS.size() > maximo ? RetornoWS.substr(0, maximo) + "..." : RetornoWS));
    }
}

bool TDFeWebService::TratarResposta() { return true; }
std::string TDFeWebService::GerarMsgLog() { return {}; }
std::string TDFeWebService::GerarMsgErro() { return {}; }
void TDFeWebService::FinalizarServico() {}

bool TDFeWebService::Executar()
{
    m_owner.GravaLog("Inicio " + ClassName());
    InicializarServico();

    // Built after InicializarServico, so FinalizarServico runs on every way out from here on, but
    // not when initialisation fails. Its exceptions are swallowed because one leaving a destructor
    // would end the program.
    struct Finalizar {
        TDFeWebService& ws;
        ~Finalizar()
        {
            try {
                ws.FinalizarServico();
            } catch (...) {
            }
        }
    } finalizar{*this};

    // The body must exist before the envelope, which embeds it. These steps stand outside the try,
    // so their exceptions reach the caller without GerarMsgErro in front.
    DefinirDadosMsg();
    DefinirEnvelopeSoap();
    SalvarEnvio();

    std::string falha;
    bool resultado = false;
    try {
        EnviarDados();
        // A failure to read the answer is held back here, so that the reply is still logged and
        // saved before the failure is reported.
        try {
            resultado = TratarResposta();
        } catch (const std::exception& e) {
            falha = e.what();
        }
        Msg = GerarMsgLog();
        if (!Msg.empty())
            m_owner.FazerLog(Msg, true);
        SalvarResposta();
    } catch (const std::exception& e) {
        // The hook's own failure (the request never left) is the caller's, not the service's.
        if (m_resposta.falhaAntesDeEnviar)
            throw;
        // The first failure wins: when TratarResposta has failed and saving the answer then fails
        // too, the reading error is the one reported.
        if (falha.empty())
            falha = e.what();
    }
    if (!falha.empty()) {
        // "Inactive, try again" only where the service is what failed.
        Msg = m_resposta.causaLocal.empty() ? GerarMsgErro() + CRLF + falha : falha;
        m_owner.GerarException(Msg);
        return false; // the log hook marked the failure handled
    }
    return resultado;
}

} // namespace dfe
