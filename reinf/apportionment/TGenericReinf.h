#pragma once
// The apportionment's event kinds and its event store: the rows of KAVRO_FIS.REINF_EVENTO, one per
// event instance the apportionment computes, sends, queries or excludes.
#include <cstdint>
#include <memory>

#include <QString>

#include "platform/core/TDateTime.h"

namespace db {
class Query;
}

namespace reinf {

/// The engine's event kind, stored in `tipo_evento` as "R" and the four digits. R-2030, R-2040,
/// R-2070 and R-3010 have no stored code.
enum class EnumTipoEvento {
    teR1000,
    teR1050,
    teR1070,
    teR2010,
    teR2020,
    teR2030,
    teR2040,
    teR2050,
    teR2055,
    teR2060,
    teR2070,
    teR2098,
    teR2099,
    teR3010,
    teR4010,
    teR4020,
    teR4040,
    teR4080,
    teR4099,
    teR9000
};

/// The event store. Holds no data: every operation runs on transient queries of "data_base" in
/// the current library context, freed before it returns, every value bound; the caller's
/// transaction is joined, never started, committed or rolled back. Database errors reach the
/// caller unchanged.
class TGenericReinf {
public:
    /// The one store of the current library context (core::Error when the library is not started).
    static TGenericReinf& getInstance();

    /// "R1000" ... "R9000"; empty for the kinds without a stored code.
    QString tipoEventoStr(EnumTipoEvento evento) const;
    /// The kind whose digits the text carries ("R-2010", "R2010" and "2010" alike). Throws
    /// core::Error "Não foi possivel converter o texto do tipo de evento" when the digits name no
    /// kind.
    EnumTipoEvento tipoEvento(const QString& pEventoStr) const;

    /// Inserts a row of the kind in state "NE" (situacao_evento "N") with an identifier from
    /// KAVRO_FIS.SQ_REINF_EVENTO and returns it; an empty reference text gives an empty column.
    std::int64_t novoEvento(std::int64_t pIdApuracaoReinf, EnumTipoEvento pTipoEvento, const QString& pReferencia,
                            const QString& pIdEventoReferencia);
    /// Records a send or query result on row `pIdEvento`: an empty protocol or receipt keeps the
    /// stored one, a date of 0 or less stores today at midnight, state and message are always
    /// written, an empty XML leaves its column as it was.
    void atualizarEvento(std::int64_t pIdEvento, const QString& pProtocolo, const QString& pMsgRetorno,
                         core::TDateTime pDhProcesso, const QString& pXMLEnvio, const QString& pXMLRetorno,
                         const QString& pSituacao, const QString& pNumeroRecibo);
    /// Records, before a batch is posted, the batch as it will travel: the row keeps its state
    /// ("NE"), loses the protocol and answer of any earlier send and takes the message and date.
    /// A row so left, a document with neither protocol nor answer, was posted with its answer
    /// unknown.
    void registrarEnvio(std::int64_t pIdEvento, const QString& pXMLEnvio, const QString& pMsgEnvio,
                        core::TDateTime pDhEnvio);
    /// Replaces the row's message alone (a post whose answer stays unknown says what came back).
    void registrarMensagem(std::int64_t pIdEvento, const QString& pMensagem);
    /// SQL condition on the REINF_EVENTO row of alias `a` (empty: the bare columns): its batch was
    /// posted and no answer was recorded (a document, neither protocol nor answer).
    static QString condicaoSemResposta(const QString& a);
    /// The batch a row posted whose answer was never recorded (state "NE", a stored document, no
    /// protocol and no answer); empty for any other row.
    QString envioSemResposta(std::int64_t pIdEvento);
    /// The lowest identifier of an authorized ("A") row of the kind in the apportionment that no row
    /// references; 0 when there is none.
    std::int64_t eventoAutorizadoNaReceita(std::int64_t pIdApuracaoReinf, EnumTipoEvento pTipoEvento);
    /// Deletes the rows of the kind in the apportionment that are in state "NE", but for a row whose
    /// batch went out with no answer recorded (the authority may hold it).
    void excluirEventoNaoEnviado(std::int64_t pIdReinfApuracao, EnumTipoEvento pTipoEvento);
    /// A new, unopened query on "data_base" holding `pSql`; the caller binds, opens and owns it.
    std::unique_ptr<db::Query> getDataSet(const QString& pSql);
};

} // namespace reinf
