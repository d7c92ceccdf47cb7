#pragma once
// The apportionment's only door to the tax authority: configures the one transmission component
// for an apportionment, signs and sends what an event class loaded, queries protocols and records
// every answer on the event's row of KAVRO_FIS.REINF_EVENTO.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/core/TDateTime.h"
#include "reinf/apportionment/DestinoEnvio.h"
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
    /// empresa correspondente! Verifique!" without a row, "Nenhum arquivo de certificado configurado
    /// ..." for an empty certificate path and "Certificado não encontrado (" + path + ")! Verifique!"
    /// when no file is at it; nothing is applied then. A service
    /// table named by the installation (KAVRO_REINF_SERVICOS) that is missing or unreadable raises
    /// dfe::EDFeException naming the file, once the rest is applied.
    void configurarTransmissor(std::int64_t pIdApuracaoReinf);
    /// Signs and sends the loaded events as one batch and records the answer on row `pIdEvento`;
    /// under the new layouts a protocol is queried at once. Signing, validation and transport
    /// failures reach the caller with nothing recorded.
    int enviarEvento(std::int64_t pIdEvento);
    /// Queries the protocol and records the answer on row `pIdEvento` (the XML columns and, when
    /// none came, protocol and receipt keep what is stored). -1 when the query failed or its answer
    /// holds no readable result; nothing is recorded then. A refused event is decided by what the
    /// authority holds (its receipt query); a row waiting without protocol is asked by that query.
    int consultar(std::int64_t pIdEvento, const QString& pNumeroProtocolo);
    /// Refuses the send of apportionment `pIdApuracaoReinf` before anything goes when a kind of
    /// its rows still to send has no schema in the layout in force: core::Error naming the kinds
    /// and the layout. The schemas are the files the validator reads.
    void verificarSchemas(std::int64_t pIdApuracaoReinf);
    /// Empties the component's event set.
    void limparTransmissor();
    /// Names where a text of the events loaded for the next send is stored when that is not their
    /// row of KAVRO_FIS.REINF_EVENTO: the field at the end of whose path in the event `campo`
    /// stands ("contato/nmCtt") comes from column `coluna` of row `registro` of `tabela`. A text
    /// there that cannot be written is refused naming that place. Forgotten when the send ends.
    void origemDoTexto(std::string campo, QString tabela, QString coluna, std::int64_t registro);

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
    /// A refusal of a batch the authority may already hold, as it came.
    struct Recusa {
        QString protocolo;
        QString mensagem;
        QString xmlRetorno;
        core::TDateTime data;
        /// The refused events' Ids; an empty one stands for every event of the row's batch.
        std::vector<std::string> recusados;
    };
    /// What the receipt query says the authority holds for one posted event.
    struct Acervo {
        DesfechoEnvio::Acervo acervo = DesfechoEnvio::Acervo::Indisponivel;
        QString recibo; ///< the event's receipt (MesmoId) or the other event's (OutroEvento)
        QString outroId;
        bool semConsulta = false; ///< the kind has no receipt query
        /// An exclusion, told by the state of the event it excludes (its receipt here).
        bool exclusao = false;
        QString reciboExcluido;
    };
    /// One event of a receipt list.
    struct Recibo {
        std::string id;
        std::string nrRecibo;
        std::string iniValid;
        std::string situacaoEvento;
    };

    /// Raises when the company's certificate is out of its validity (expired or not yet valid).
    void verificarCertificado();
    /// Runs `gravar`, which records on row `pIdEvento`: for the row this send posted, only while
    /// the row still holds that batch in the state this session left it (`pSituacao`, when not
    /// null, is the state it leaves); false, nothing written and the reason logged, otherwise.
    /// Any other row is recorded only while the claim of the apportionment is this session's
    /// (EReservaPerdida otherwise).
    bool gravarNaLinha(std::int64_t pIdEvento, const QString* pSituacao, const std::function<void()>& gravar);
    /// The row's message after a post whose answer is unknown, naming what came back.
    void anotarSemResposta(std::int64_t pIdEvento, const std::string& lote, const QString& veio);
    /// A batch posted before whose answer is unknown again, decided by what the authority holds.
    int resolverSemResposta(std::int64_t pIdEvento, const QString& veio);
    /// The last batch went out more than once (the transport repeated it by itself).
    bool enviadoMaisDeUmaVez();
    int enviarUmEvento(std::int64_t pIdEvento, const Leitura& leitura);
    int enviarVariosEventos(std::int64_t pIdEvento, const Leitura& leitura);
    /// What an answer whose result cannot be read (a status that is no number) is to a query.
    enum class Ilegivel {
        Erro, ///< a failure for the caller
        SemResultado, ///< no result yet (-1): the send's own query, whose result a later query brings
    };
    /// Queries the protocol and records what it read; -1 with nothing recorded when no answer came.
    /// What cannot be recorded (a write refused, the claim lost) reaches the caller. `gravou`, when
    /// given, tells whether a result was recorded on the row.
    int consultarNoComponente(std::int64_t pIdEvento, const QString& pNumeroProtocolo,
                              Ilegivel ilegivel = Ilegivel::Erro, bool* gravou = nullptr);
    /// Decides a refusal by what the authority holds and records the row: 0 authorized, 2 waiting
    /// for the authority ("P"), 1 rejected.
    int resolverRecusa(std::int64_t pIdEvento, const Recusa& recusa);
    /// A row waiting without protocol asked again by the receipt query.
    int consultarAguardando(std::int64_t pIdEvento);
    /// The receipt query on the keys of event `idEvento` of `lote`.
    Acervo consultarAcervo(const std::string& lote, const std::string& idEvento);
    /// What the authority holds of the event an exclusion excludes.
    Acervo consultarExclusao(const std::string& exclusao);
    /// The receipt list for the keys of `evento`; none when the query gave no readable list.
    std::optional<std::vector<Recibo>> listarRecibos(const std::string& evento);
    std::string documentoDaLinha(std::int64_t pIdEvento);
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
    /// The exchange under way may meet an event the authority already holds (a stored batch
    /// posted again, or a query after the send).
    bool m_talvezRecebido = false;
    /// The batch this action last posted: its row, its events' Ids and the state the row has.
    struct Postado {
        std::int64_t idEvento = 0;
        QStringList ids;
        QString situacao;
    };
    Postado m_postado;
    /// What origemDoTexto named for the send to come.
    struct OrigemTexto {
        std::string campo;
        QString tabela;
        QString coluna;
        std::int64_t registro = 0;
    };
    std::vector<OrigemTexto> m_origensDosTextos;
    /// " (registro <n> de <table>[, coluna <column>])": where the text at `caminho` of the events
    /// of row `pIdEvento` is stored.
    std::string ondeEstaOTexto(std::int64_t pIdEvento, const std::string& caminho) const;
};

} // namespace reinf
