#pragma once
// What the two closings (R-2099, R-4099) share: the gate that holds them back while an earlier
// row they cover is unauthorized, one row per action, and the status, protocol and date of the
// last send that the engine and the detail form read.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "platform/core/TDateTime.h"
#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/apportionment/TEventoApuracao.h"

namespace reinf {

class TEventoFechamento : public TEventoApuracao {
public:
    /// A row of the gate kinds still waiting for the authority's result (state "P").
    struct LinhaEmProcessamento {
        QString tipoEvento; ///< "R4010"
        std::int64_t idEvento = 0;
        QString numeroProtocolo;
    };

    /// -1 nothing sent (gate closed, no pending row, or not yet known); otherwise the transmitter's
    /// result of the last send or of a query that gave 0 or more.
    int Status() const { return FStatus; }
    const QString& NumeroProtocolo() const { return FNumeroProtocolo; }
    /// When the last send found the closing's pending row held back by the gate: the earlier rows
    /// still in "P" among those holding it (empty when none, or when the closing was sent). Their
    /// result comes from a query of their protocols; a rejected row ("NE") is not listed.
    const std::vector<LinhaEmProcessamento>& RetidoPor() const { return m_retidoPor; }
    core::TDateTime DataTransmissao() const { return FDataTransmissao; }

    /// Queries the protocol for row `pIdEvento`; `Status` takes a result of 0 or more.
    void consultar(std::int64_t pIdEvento, const QString& pNumeroProtocolo);
    /// Back to "nothing sent" (the engine, before an action).
    void reiniciarStatus()
    {
        FStatus = -1;
        m_retidoPor.clear();
    }

protected:
    TEventoFechamento(std::int64_t pIdApuracaoReinf, QString tipoEvento, std::vector<QString> tiposBloqueio);
    ~TEventoFechamento() = default;

    /// Status -1; then the first pending row of the kind that no earlier unauthorized row of the
    /// gate kinds holds back is loaded by `carregar` and sent. False when there was none; RetidoPor
    /// then names the rows in "P" that held it back. A send's error reaches the caller.
    /// `condicaoLinha` narrows the pending rows further (an SQL condition on alias e).
    bool enviarPrimeiro(const std::function<void(std::int64_t)>& carregar, const QString& condicaoLinha = {});

    /// The loader's row of the closing: the header (with per_Apur), the responsible person
    /// (nm_Resp, cpf_Resp, telefone, email) and `extra` columns; opened, empty when the row is not
    /// a pending row of the kind.
    std::unique_ptr<db::Query> linhaFechamento(std::int64_t pIdEvento, const QString& extra = {}) const;
    /// Fills the header and `ideRespInf` of either closing from that row.
    template <class E> void lerCabecalhoFechamento(db::Query& q, E& e) const
    {
        apuracao::lerCabecalho(q, e, e.ideEvento, e.ideContri);
        const apuracao::Colunas c(q);
        e.ideEvento.perApur = apuracao::texto(c("per_Apur"));
        nomearOrigemDoResponsavel();
        e.ideRespInf.nmResp = apuracao::texto(c("nm_Resp"));
        e.ideRespInf.cpfResp = apuracao::texto(c("cpf_Resp"));
        e.ideRespInf.telefone = apuracao::texto(c("telefone"));
        e.ideRespInf.email = apuracao::texto(c("email"));
    }

private:
    /// Tells the transmitter that the responsible person's texts are the month's contact columns.
    void nomearOrigemDoResponsavel() const;
    /// The rows in "P" of the gate kinds before the kind's first pending row.
    std::vector<LinhaEmProcessamento> linhasEmProcessamentoAntes() const;
    /// The held-back closing row's message: the rows that hold it back and what to do with each.
    void anotarRetencao() const;

    const QString m_tipoEvento;
    const std::vector<QString> m_tiposBloqueio;
    int FStatus = -1;
    QString FNumeroProtocolo;
    core::TDateTime FDataTransmissao;
    std::vector<LinhaEmProcessamento> m_retidoPor;
};

} // namespace reinf
