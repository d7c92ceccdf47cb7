#pragma once
// The state at the authority of one data row of an event grid, as every grid shows it and as the
// row actions read it: the stored state of the row's event, the rule by which an exclusion
// releases the row, and the lock of a row whose batch went out with its answer still unknown.
#include <cstdint>

#include <QString>

namespace db {
class Database;
class Dataset;
} // namespace db

namespace reinf {

/// Which event rows a grid row may take its state from, and which later event rows hide it.
struct JuncaoEvento {
    QString alias; ///< the data table's alias in the grid query ("R")
    /// The kind whose rows, naming the row's event as their reference, leave the row without
    /// event ("R9000"); empty: nothing hides it. An R-9000 hides it only once it is authorized:
    /// a refused or pending exclusion leaves the event standing at the authority.
    QString tipoOculto;
    /// The event must belong to the row's own apportionment.
    bool eventoDaApuracao = false;
    /// Only hiding rows of the row's own apportionment count.
    bool ocultoDaApuracao = false;
};

/// The LEFT JOIN of the data row to its event under alias E (a line of its own, ending in "\n").
QString juncaoEventoRegistro(const JuncaoEvento& juncao);

/// SQL condition on event alias `e`: the event went to the authority and its fate is unknown,
/// still processing ("P") or posted with no answer recorded.
QString condicaoAguardaReceita(const QString& e);

/// The select-list items of the state, from event alias E: `SITUACAO_RFB` (the stored state, "NE"
/// without event), `SITUACAO_RFB_DESC` (its caption) and `AGUARDANDO_RECEITA` (1 while the row's
/// fate at the authority is unknown, else 0). No leading or trailing comma.
QString colunasSituacaoRegistro();
/// As colunasSituacaoRegistro, plus `SIT_EVENTO`, what a grid showing the bare code shows: the
/// code, or the caption of a row posted with no answer (whose code "NE" would say never sent).
QString colunasSituacaoCodigo();

/// The caption of a row posted whose answer is unknown.
QString legendaAguardandoReceita();
/// SQL condition on event alias `e`: the row reads legendaAguardandoReceita, posted with no answer
/// recorded or "P" without a protocol.
QString condicaoLegendaAguardando(const QString& e);

/// Whether the current row of a grid dataset waits for the authority (its `AGUARDANDO_RECEITA`);
/// false for an empty or closed dataset or one without the column.
bool aguardaReceita(db::Dataset& grade);

/// What a data row's buttons allow, from the apportionment state, the read-only view and the
/// row. Nothing while the row's fate at the authority is unknown.
struct RegrasLinha {
    /// "Alterar"/"Remover" of a periodic row (R-2050, R-2060): an open (AB) apportionment and a
    /// row never authorized; an empty grid allows them (they then insert).
    bool alterar = false;
    /// "Retificar Evento": an authorized row of an open apportionment.
    bool retificar = false;
    /// "Alterar"/"Remover" of a table row (R-1050): an open apportionment, whatever the row's
    /// state (an authorized row's removal excludes it at the authority first).
    bool alterarTabela = false;
};
RegrasLinha regrasLinha(const QString& situacaoApuracao, bool somenteLeitura, bool vazia, const QString& situacaoRfb,
                        bool aguardando);

/// The message that refuses a change to a row waiting for the authority.
QString textoAguardandoReceita();

/// Whether the authority accepted an exclusion of event `idEvento` (an authorized R-9000 names it).
bool exclusaoAceita(db::Database& banco, std::int64_t idEvento);

} // namespace reinf
