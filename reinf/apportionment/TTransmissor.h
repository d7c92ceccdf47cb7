#pragma once
// The apportionment's only door to the tax authority: configures the one transmission component
// for an apportionment, signs and sends what an event class loaded, queries protocols and records
// every answer on the event's row of KAVRO_FIS.REINF_EVENTO.
#include <cstdint>
#include <memory>
#include <string>

#include <QString>

#include "platform/core/TDateTime.h"
#include "reinf/model/ConversaoReinf.h"

namespace reinf {

class TComponenteReinf;

/// Results of enviarEvento and consultar: -1 nothing sent or no usable answer (nothing recorded
/// by the query); 0 authorized, or a send of the old layouts recorded without a query; 1 rejected;
/// 2 still processing; any other value is the batch status the authority gave.
///
/// Recordings are durable: with no transaction open each one commits at once; when the caller
/// holds one, it is committed before the exchange and a new one is opened for the caller's
/// remaining work once the result is recorded, so no later rollback erases what the authority
/// was told.
class TTransmissor {
public:
    /// Creates the component with the installation's settings (service table, CA bundle,
    /// addresses of the authority); use getInstance.
    TTransmissor();
    ~TTransmissor();
    TTransmissor(const TTransmissor&) = delete;
    TTransmissor& operator=(const TTransmissor&) = delete;

    /// The one transmitter of the current library context (core::Error when not started).
    static TTransmissor& getInstance();

    /// The one transmission component, owned.
    TComponenteReinf& vComponenteReinf() { return *m_componente; }

    /// Loads the apportionment's company, layout, environment and certificate settings and applies
    /// them to the component. Throws core::Error "Não foi possivel localizar parametros NFe para a
    /// empresa correspondente! Verifique!" without a row, and "Certificado não encontrado (" + path
    /// + ")! Verifique!" when no file is at the certificate path; nothing is applied then. A service
    /// table named by the installation (KAVRO_REINF_SERVICOS) that is missing or unreadable raises
    /// dfe::EDFeException naming the file, once the rest is applied.
    void configurarTransmissor(std::int64_t pIdApuracaoReinf);
    /// Signs and sends the loaded events as one batch and records the answer on row `pIdEvento`;
    /// under the new layouts a protocol is queried at once. Signing, validation and transport
    /// failures reach the caller with nothing recorded.
    int enviarEvento(std::int64_t pIdEvento);
    /// Queries the protocol and records the answer on row `pIdEvento` (the XML columns and, when
    /// none came, protocol and receipt keep what is stored). -1 when the query failed or its answer
    /// holds no readable result; nothing is recorded then.
    int consultar(std::int64_t pIdEvento, const QString& pNumeroProtocolo);
    /// Empties the component's event set.
    void limparTransmissor();

    /// Database suspension code (1 ... 5, 8 ... 13, 90, 92) to the model's value; core::Error
    /// naming any other code.
    TindSusp indicativoDeSuspencao(int pTipo) const;
    /// Database tax classification (0 ... 99 as the authority lists them) to `ct` + two digits;
    /// core::Error naming any other code.
    TpClassTrib tipoClassificacaoTributaria(int pTipo) const;

    // ---- the last configuration and the last send that reached its recording -------------------
    std::int64_t vIdApuracaoReinf() const { return m_idApuracaoReinf; }
    /// The company's tax number as stored.
    const QString& vCnpjContribuinte() const { return m_cnpjContribuinte; }
    int vAmbiente() const { return m_ambiente; }
    /// Position in the layout list (0 v1_03_00 ... 6 v2_01_02).
    int vVersaoLayout() const { return m_versaoLayout; }
    const QString& vUF() const { return m_uf; }
    const QString& vCaminhoCertificado() const { return m_caminhoCertificado; }
    const QString& vNumeroSerie() const { return m_numeroSerie; }
    const QString& vMensagemRetorno() const { return m_mensagemRetorno; }
    const QString& vNumeroProtocolo() const { return m_numeroProtocolo; }
    core::TDateTime vDataProcessamento() const { return m_dataProcessamento; }

private:
    struct Leitura;
    int enviarUmEvento(std::int64_t pIdEvento, const Leitura& leitura);
    int enviarVariosEventos(std::int64_t pIdEvento, const Leitura& leitura);
    int consultarNoComponente(std::int64_t pIdEvento, const QString& pNumeroProtocolo);
    /// The receipt of event `idEvento` of the batch row `pIdEvento` posted, by the authority's
    /// receipt query on the event's own keys; empty when the query fails or does not list it.
    QString consultarRecibo(std::int64_t pIdEvento, const std::string& idEvento);
    bool novaFamilia() const;

    std::unique_ptr<TComponenteReinf> m_componente;
    std::int64_t m_idApuracaoReinf = 0;
    QString m_cnpjContribuinte;
    int m_ambiente = 0;
    int m_versaoLayout = 0;
    QString m_uf;
    QString m_caminhoCertificado;
    /// Handed only to the component; never shown, logged or written anywhere.
    std::string m_senhaCertificado;
    QString m_numeroSerie;
    QString m_mensagemRetorno;
    QString m_numeroProtocolo;
    core::TDateTime m_dataProcessamento;
};

} // namespace reinf
