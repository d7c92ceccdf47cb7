// The EFD-Reinf web-service operations: batch reception, query by protocol and receipt query, in
// the SOAP 1.1 family (layouts up to 1_05_01) and the REST family (2_01_01 on).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/TDateTime.h"
#include "platform/dfe/TDFeWebService.h"
#include "reinf/model/ConversaoReinf.h"
#include "reinf/model/ReinfConsulta.h"
#include "reinf/model/ReinfRetConsulta.h"
#include "reinf/model/ReinfRetConsulta_R9011.h"
#include "reinf/model/ReinfRetConsulta_R9015.h"
#include "reinf/model/ReinfRetEventos.h"
#include "reinf/model/TLoteEventos.h"

namespace reinf {

class TComponenteReinf;
class TConfiguracoesReinf;

/// Namespace of the SOAP 1.1 envelope.
inline constexpr const char* kSoapEnvelopeNS = "http://schemas.xmlsoap.org/soap/envelope/";

class TReinfWebService : public dfe::TDFeWebService {
public:
    explicit TReinfWebService(TComponenteReinf& owner);

    /// Status this operation gives the component while it runs.
    TStatusReinf Status = TStatusReinf::stIdle;
    TLayOutReinf Layout = TLayOutReinf::LayEnvioLoteEventos;

    /// Empties request and answer, status idle, client certificate on, the old family's
    /// content type and status check (the new family's envelope step sets its own).
    void Clear() override;

protected:
    TComponenteReinf& Componente() { return m_componente; }
    const TConfiguracoesReinf& Conf() const;
    /// Layout copied from Geral.VersaoDF when the execution starts.
    TVersaoReinf Versao() const { return m_versao; }
    /// The REST family (layouts after 1_05_01).
    bool NovaFamilia() const { return m_versao > TVersaoReinf::v1_05_01; }

    void InicializarServico() override;
    /// The service-table address of the operation's layout for the configured version.
    void DefinirURL() override;
    /// " (" + the table read + ", seção " + the section + ")".
    std::string OrigemURL() const override;
    void FinalizarServico() override;
    std::string GerarPrefixoArquivo() override;
    std::string GerarVersaoDadosSoap() override;

    /// OnTransmissaoEventos of the component, when assigned.
    void Anunciar(const std::string& xml, TEventosReinf tipo);
    /// A document of the answer saved (with Arquivos.Salvar) under a safe name in the save folder.
    void SalvarDocumento(const std::string& nome, const std::string& conteudo);
    /// "<soap:Envelope" + attributes + "><soap:Body>" + corpo + "</soap:Body></soap:Envelope>".
    std::string EnvelopeSoapDe(const std::string& corpo) const;
    /// "Versão Layout: %s \r\nAmbiente: %s \r\n".
    std::string LinhasVersaoAmbiente() const;

private:
    TComponenteReinf& m_componente;
    TVersaoReinf m_versao = TVersaoReinf::v1_03_00;
};

/// Batch reception.
class TEnvioLote : public TReinfWebService {
public:
    explicit TEnvioLote(TComponenteReinf& owner);
    std::string ClassName() const override { return "TEnvioLote"; }
    void Clear() override;

    TLoteEventos& Lote() { return m_lote; }
    /// The batch return of the last execution.
    ReinfRetEventos::TRetEnvioLote& RetEnvioLote() { return *m_retEnvioLote; }
    /// Whether the last execution's answer was read to its end (false before an execution).
    bool RetornoLido() const { return m_retornoLido; }

    /// A batch already signed and posted once whose answer never arrived: when set, it is posted
    /// again as it stands instead of a batch made from the event set (its events keep their Ids).
    std::string LoteArmazenado;
    /// Called with the batch text right before the exchange starts, outside its time-out (the
    /// batch's recording is made here, and what it must wait for is waited for here); what it
    /// raises stops the send with nothing posted.
    std::function<void(const std::string& dadosMsg)> AntesDaConexao;
    /// Called with the batch text once the connection to the authority stands, right before the
    /// batch's first byte goes; what it raises stops the send with nothing posted. Not called when
    /// the exchange fails before (no connection, TLS refused, a bad address).
    std::function<void(const std::string& dadosMsg)> AntesDoEnvio;

protected:
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void DefinirEnvelopeSoap() override;
    void AntesDeConectar() override;
    void AntesDeTransmitir() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarMsgErro() override;

private:
    bool m_retornoLido = false;
    TLoteEventos m_lote;
    std::unique_ptr<ReinfRetEventos::TRetEnvioLote> m_retEnvioLote;
};

/// The readers both queries fill, with their layout guards.
class TReinfConsultaWebService : public TReinfWebService {
public:
    ReinfRetEventos::TRetEnvioLote& RetEnvioLote() { return *m_retEnvioLote; }
    /// Layouts up to 1_05_01; raises EReinfException under a later one.
    ReinfRetConsulta::TRetConsulta_R5011& RetConsulta_R5011();
    ReinfRetConsulta::TRetConsulta& RetConsulta();
    /// Layouts from 2_01_01; raise EReinfException under an earlier one.
    ReinfRetConsulta_R9011::TRetConsulta_R9011& RetConsulta_R9011();
    ReinfRetConsulta_R9015::TRetConsulta_R9015& RetConsulta_R9015();

protected:
    /// msgR9015: the text raised by RetConsulta_R9015 under an old layout (it differs by query).
    TReinfConsultaWebService(TComponenteReinf& owner, std::string msgR9015);
    void LimparLeitores();

    std::unique_ptr<ReinfRetEventos::TRetEnvioLote> m_retEnvioLote;
    std::unique_ptr<ReinfRetConsulta::TRetConsulta_R5011> m_r5011;
    std::unique_ptr<ReinfRetConsulta_R9011::TRetConsulta_R9011> m_r9011;
    std::unique_ptr<ReinfRetConsulta_R9015::TRetConsulta_R9015> m_r9015;

private:
    std::string m_msgR9015;
};

/// Query of a batch (REST) or a closing (SOAP) by its protocol.
class TConsultar : public TReinfConsultaWebService {
public:
    explicit TConsultar(TComponenteReinf& owner);
    std::string ClassName() const override { return "TConsultar"; }
    void Clear() override;

    std::string Protocolo;
    /// Whether the last execution read its batch answer to the end (REST family; false before
    /// an execution and after a failed one).
    bool RetornoLido() const { return m_retornoLido; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void DefinirEnvelopeSoap() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    std::string GerarPrefixoArquivo() override { return Protocolo; }

private:
    /// "ConsultaInformacoesConsolidadas" before 1_05_01, else "ConsultaResultadoFechamento2099".
    std::string Operacao() const;

    bool m_retornoLido = false;
};

/// Query of the receipts of a contributor's events by type and keys: what the authority holds of
/// an event, for the transmitter to settle a refusal or a send without answer.
class TConsultarReciboEvento : public TReinfConsultaWebService {
public:
    explicit TConsultarReciboEvento(TComponenteReinf& owner);
    std::string ClassName() const override { return "TConsultarReciboEvento"; }
    void Clear() override;

    TTipoEvento tipoEvento = TTipoEvento::teR1000;
    std::string tpEventoStr = "1000";
    std::string perApur;
    std::string nrInscEstab;
    std::string cnpjPrestador;
    std::string nrInscTomador;
    core::TDateTime dtApur;
    std::string cpfCnpjBenef;
    std::string cnpjFonte;

    ReinfConsulta::TReinfConsulta& Consulta() { return m_consulta; }
    /// Whether the last execution's answer was read to its end (false before an execution and
    /// after a failed one).
    bool RetornoLido() const { return m_retornoLido; }

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void DefinirEnvelopeSoap() override;
    bool TratarResposta() override;
    std::string GerarMsgLog() override { return LinhasVersaoAmbiente(); }
    std::string GerarPrefixoArquivo() override { return perApur + "-R" + tpEventoStr; }

private:
    ReinfConsulta::TReinfConsulta m_consulta;
    bool m_retornoLido = false;
};

/// Holder of the three operations.
class TWebServices {
public:
    explicit TWebServices(TComponenteReinf& owner);
    ~TWebServices();

    TEnvioLote& EnvioLote() { return *m_envioLote; }
    TConsultar& Consultar() { return *m_consultar; }
    TConsultarReciboEvento& ConsultarReciboEvento() { return *m_consultarReciboEvento; }

    /// Clears and executes EnvioLote; true or raises. A stored batch, when given, is posted instead
    /// of one made from the event set; `antesDaConexao` sees the batch text before the exchange
    /// starts and `antesDoEnvio` before it is posted (TEnvioLote).
    bool Envia(const std::string& loteArmazenado = {}, std::function<void(const std::string&)> antesDaConexao = {},
               std::function<void(const std::string&)> antesDoEnvio = {});
    /// Executes Consultar for the protocol; true or raises.
    bool Consulta(const std::string& AProtocolo);
    /// Stores the keys in ConsultarReciboEvento and executes it; true or raises.
    bool ConsultaReciboEvento(const std::string& APerApur, TTipoEvento ATipoEvento, const std::string& AnrInscEstab,
                              const std::string& AcnpjPrestador, const std::string& AnrInscTomador,
                              core::TDateTime AdtApur, const std::string& AcpfCnpjBenef, const std::string& AcnpjFonte);

private:
    std::unique_ptr<TEnvioLote> m_envioLote;
    std::unique_ptr<TConsultar> m_consultar;
    std::unique_ptr<TConsultarReciboEvento> m_consultarReciboEvento;
};

} // namespace reinf
