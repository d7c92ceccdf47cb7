// A web-service request of a DFe component: a fixed sequence of steps that the document model's
// operations override (address, service and action, body, envelope, reading of the answer).
#pragma once
#include <string>

#include "platform/dfe/HttpTransporte.h"

namespace dfe {

class TComponenteDFe;

/// Executar runs: "Inicio" log; InicializarServico (Clear, DefinirURL, DefinirServicoEAction and
/// their checks); DefinirDadosMsg; DefinirEnvelopeSoap; SalvarEnvio; EnviarDados;
/// TratarResposta; GerarMsgLog; SalvarResposta; FinalizarServico. Failures of the exchange and
/// of the answer are raised as EDFeException with GerarMsgErro + CR LF in front (and logged with
/// "ERRO: "); failures before the exchange, and what AntesDeConectar and AntesDeTransmitir throw,
/// propagate unchanged.
class TDFeWebService {
public:
    /// `owner` gives the configuration, the certificate layer and the log; it outlives this.
    explicit TDFeWebService(TComponenteDFe& owner);
    virtual ~TDFeWebService();
    TDFeWebService(const TDFeWebService&) = delete;
    TDFeWebService& operator=(const TDFeWebService&) = delete;

    /// The whole request; the result of TratarResposta.
    bool Executar();
    /// Empties the request and answer texts.
    virtual void Clear();
    /// Name of the operation in messages ("TEnvioLote").
    virtual std::string ClassName() const = 0;

    // ---- request and answer ---------------------------------------------------------------
    std::string URL;
    std::string VersaoServico;
    std::string Servico;
    std::string SoapAction;
    std::string DadosMsg; ///< request body
    std::string EnvelopeSoap; ///< the text sent; empty makes the exchange a GET
    std::string MimeType = "text/xml";
    /// An HTTP status other than 200, 201 and 202 is an error.
    bool ValidateReturnCode = true;
    std::string RetornoWS; ///< the raw reply
    std::string RetWS; ///< the answer taken out of the reply
    std::string Msg;
    std::string ArqEnv; ///< name part of the saved request files
    std::string ArqResp; ///< name part of the saved answer files
    /// Present the certificate as client certificate of the connection.
    bool UseCertificateHTTP = true;

    // ---- default SOAP envelope ----------------------------------------------------------------
    std::string PrefixoSoap = "soap";
    std::string HeaderElement = "Header";
    std::string BodyElement = "Body";
    /// Attribute text of the envelope's start tag (its namespace declarations).
    std::string EnvelopeAttributes;

    /// Result of the last exchange (transport code, HTTP status, error text).
    const HttpResposta& UltimaResposta() const { return m_resposta; }
    /// Whether the last execution's request went out, whole or in part (the server may hold it).
    bool RequisicaoEnviada() const { return m_resposta.enviada; }

protected:
    TComponenteDFe& Owner() { return m_owner; }
    const TComponenteDFe& Owner() const { return m_owner; }

    virtual void InicializarServico();
    virtual void DefinirURL();
    /// Where DefinirURL looked, added to the message when it found no address (default: nothing).
    virtual std::string OrigemURL() const { return {}; }
    virtual void DefinirServicoEAction();
    virtual void DefinirDadosMsg();
    /// Default: envelope with header (GerarVersaoDadosSoap) and body around DadosMsg.
    virtual void DefinirEnvelopeSoap();
    virtual void SalvarEnvio();
    virtual void EnviarDados();
    /// Runs right before the exchange starts, outside its time-out (default: nothing); an
    /// exception ends the execution with nothing sent and reaches the caller unchanged.
    virtual void AntesDeConectar() {}
    /// Runs once the connection stands, right before the request's first byte (default: nothing);
    /// an exception ends the execution with nothing sent and reaches the caller unchanged.
    virtual void AntesDeTransmitir() {}
    virtual bool TratarResposta();
    virtual std::string GerarMsgLog();
    virtual std::string GerarMsgErro();
    virtual void SalvarResposta();
    virtual void FinalizarServico();
    /// Prefix of the saved file names; default: the current moment "yyyymmddhhnnss".
    virtual std::string GerarPrefixoArquivo();
    virtual std::string GerarVersaoDadosSoap();

    /// Writes a request or answer text into the save folder under a safe file name.
    void GravarArquivo(const std::string& nome, const std::string& conteudo);

private:
    TComponenteDFe& m_owner;
    HttpResposta m_resposta;
};

} // namespace dfe
