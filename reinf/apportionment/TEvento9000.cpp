// R-9000: the exclusion of an authorized row, by its kind and receipt.
#include "reinf/apportionment/TEvento9000.h"

#include "platform/db/Database.h"
#include "platform/db/StoredProc.h"
#include "reinf/apportionment/EReservaPerdida.h"
#include "reinf/apportionment/EventoApuracao.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "reinf/apportionment/TTransmissor.h"
#include "reinf/model/TReinfEventos.h"
#include "shell/LibraryContext.h"

namespace reinf {

using namespace apuracao;

namespace {

// Sends an apportionment's pending exclusions and, after each accepted one, has the database
// release what it excluded. enviar lists the pending rows, then takes each through the shared
// transmitter: clear, load with carregarDados, send, and on result 0 call liberar. Refusals and
// errors gather in m_recusas, which keeps them until the next enviar or esquecerRecusas. The
// package calls run on the data_base connection, the same one gravarJa commits once a release was
// tried.
db::Database& baseDeDados()
{
    return shell::LibraryContext::instance().session().database(QStringLiteral("data_base"));
}

/// KAVRO_FIS.PKG_REINF_APURACAO.<procedimento> with the given parameters.
class Pacote {
public:
    explicit Pacote(const char* procedimento) : m_proc(&baseDeDados())
    {
        m_proc.setStoredProcName(QStringLiteral("KAVRO_FIS.PKG_REINF_APURACAO.") + QLatin1String(procedimento));
    }
    // Returns the object itself so that calls chain on a temporary, which lives until the end of
    // the full statement and so still exists when executar runs.
    Pacote& numero(const char* nome, std::int64_t valor)
    {
        // The parameter has to be created before ParamByName can find it. The identifier travels
        // as a double, which holds whole numbers exactly up to 2^53.
        m_proc.params().CreateParam(db::FieldType::Float, QLatin1String(nome));
        m_proc.ParamByName(QLatin1String(nome)).setAsFloat(static_cast<double>(valor));
        return *this;
    }
    Pacote& texto(const char* nome, const QString& valor)
    {
        m_proc.params().CreateParam(db::FieldType::String, QLatin1String(nome));
        m_proc.ParamByName(QLatin1String(nome)).setAsString(valor);
        return *this;
    }
    void executar() { m_proc.ExecProc(); }

private:
    db::StoredProc m_proc;
};

/// A recorded result that a caller's transaction must not take back: what the transmitter
/// committed before the exchange stays together with what follows it here.
void gravarJa()
{
    db::Database& base = baseDeDados();
    // Outside a transaction there is nothing to commit here. Inside one, a new transaction starts
    // right after the commit, so the caller's later commit or rollback still finds one open and
    // reaches only the work done after this point.
    if (!base.InTransaction())
        return;
    base.Commit();
    base.StartTransaction();
}

// A null result tells liberar to stop before any package call, so a kind that gains a release
// procedure needs its own case here.
const char* liberacao(EnumTipoEvento tipo)
{
    switch (tipo) {
    case EnumTipoEvento::teR2010: return "LIBERARR2010EXCLUIDO";
    case EnumTipoEvento::teR2050: return "LIBERARR2050EXCLUIDO";
    case EnumTipoEvento::teR2055: return "LIBERARR2055EXCLUIDO";
    case EnumTipoEvento::teR2060: return "LIBERARR2060EXCLUIDO";
    case EnumTipoEvento::teR4010: return "LIBERARR4010EXCLUIDO";
    case EnumTipoEvento::teR4020: return "LIBERARR4020EXCLUIDO";
    case EnumTipoEvento::teR4040: return "LIBERARR4040EXCLUIDO";
    case EnumTipoEvento::teR4080: return "LIBERARR4080EXCLUIDO";
    default: return nullptr; // table events and closings: nothing to release
    }
}

} // namespace

TEvento9000::TEvento9000(std::int64_t pIdApuracaoReinf) : TEventoApuracao(pIdApuracaoReinf) {}

void TEvento9000::apurarEvento(std::int64_t, const QString& pTipoEvento)
{
    Pacote("GERAREVENTOEXCLUSAO")
        .numero("P_ID_REINF_APURACAO", FIdReinfApuracao)
        .texto("P_TIPO_EVENTO", pTipoEvento)
        .executar();
}

void TEvento9000::enviar()
{
    // The LEFT JOIN keeps a pending exclusion in the list even when its referenced row is not
    // found; its tipo_excluido is then null.
    auto q = consulta(
        QStringLiteral("SELECT e.id_reinf_evento, x.tipo_evento tipo_excluido"
                       " FROM KAVRO_FIS.REINF_EVENTO e"
                       " LEFT JOIN KAVRO_FIS.REINF_EVENTO x ON x.id_reinf_evento = e.id_reinf_evento_referencia"
                       " WHERE e.id_reinf_apuracao = :ID_REINF_APURACAO AND e.situacao_rfb = 'NE'"
                       "   AND e.tipo_evento = 'R9000'"
                       " ORDER BY e.id_reinf_evento"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    // The rows are read into memory and the query closed before the first send, so no cursor stays
    // open while the loop updates these same rows and commits.
    std::vector<std::pair<std::int64_t, QString>> linhas;
    q->Open();
    for (; !q->Eof(); q->Next())
        linhas.emplace_back(inteiro(q->FieldByName(QStringLiteral("id_reinf_evento"))),
                            q->FieldByName(QStringLiteral("tipo_excluido")).AsString());
    q->Close();

    TTransmissor& transmissor = TTransmissor::getInstance();
    m_recusas.clear();
    for (const auto& [id, tipoExcluido] : linhas) {
        // The stored code has no hyphen, so it is put in for the reader: "R4020" splits into "R"
        // and "4020" and becomes "R-4020".
        const QString linha = QStringLiteral("R-9000 (registro %1, exclusão do %2): ")
                                  .arg(id)
                                  .arg(tipoExcluido.left(1) + QStringLiteral("-") + tipoExcluido.mid(1));
        try {
            // The transmitter is shared, so it is cleared before each load; what the previous row
            // left must not mix with this one.
            transmissor.limparTransmissor();
            carregarDados(id);
            // Result 0 is the accepted exclusion and goes on to liberar. Results 1 and 3 or more
            // are noted as refusals with the row's stored message. Result 2 is skipped without a
            // note, since it is still open.
            const int resultado = transmissor.enviarEvento(id);
            if (resultado == 1 || resultado > 2)
                m_recusas.push_back(linha + mensagemGravada(id));
            if (resultado != 0)
                continue; // rejected or still open: sent again by a later action
            // Receives the identifier of the R-9000 row, not of the row it excludes; the kind of
            // the excluded row only picks the procedure.
            liberar(id, tipoExcluido);
        } catch (const EReservaPerdida&) {
            // Handlers are tried in order, so this one has to stand before the general ones.
            // Otherwise the lost reservation would be noted as one more refusal and the loop would
            // go on.
            throw; // the month is another session's: no further exclusion goes
        } catch (const std::exception& erro) {
            // each exclusion on its own: the next one still goes, and the caller says what failed
            m_recusas.push_back(linha + QString::fromUtf8(erro.what()));
        } catch (...) {
            m_recusas.push_back(linha + QStringLiteral("erro desconhecido"));
        }
    }
}

QString TEvento9000::mensagemGravada(std::int64_t pIdEvento) const
{
    // The send returns only a number, so the text for the refusal line is read back from the row;
    // a row not found gives an empty text.
    auto q = consulta(QStringLiteral("SELECT mensagem FROM KAVRO_FIS.REINF_EVENTO WHERE id_reinf_evento = :id"));
    q->ParamByName(QStringLiteral("id")).setAsInteger(pIdEvento);
    q->Open();
    return q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("mensagem")).AsString();
}

void TEvento9000::liberar(std::int64_t pIdEvento, const QString& pTipoExcluido)
{
    const char* procedimento = liberacao(TGenericReinf::getInstance().tipoEvento(pTipoExcluido));
    if (!procedimento)
        return;
    // A failing release does not undo the exclusion, which the authority has already accepted: the
    // error goes to the row's mensagem instead of the caller. Either way gravarJa then commits, so
    // a later rollback by the caller cannot take back the release or the error text.
    try {
        Pacote(procedimento).numero("P_ID_REINF_EVENTO", pIdEvento).executar();
    } catch (const std::exception& erro) {
        auto u = consulta(QStringLiteral("UPDATE KAVRO_FIS.REINF_EVENTO SET mensagem = :mensagem"
                                         " WHERE id_reinf_evento = :id_reinf_evento"));
        u->ParamByName(QStringLiteral("mensagem")).setAsString(QString::fromStdString(erro.what()));
        u->ParamByName(QStringLiteral("id_reinf_evento")).setAsInteger(pIdEvento);
        u->ExecSQL();
    }
    gravarJa();
}

void TEvento9000::carregarDados(std::int64_t pIdEvento)
{
    // Unlike the list in enviar, this join is an inner one, and the row must still be pending and
    // belong to this apportionment. If one of these fails, no event is loaded.
    auto q =
        consulta(QStringLiteral("SELECT ") + colunasCabecalho(QStringLiteral("e.id_reinf_evento"), true)
                 + QStringLiteral(", x.tipo_evento tipo_excluido, x.numero_recibo, x.numero_protocolo"
                                  " FROM KAVRO_FIS.REINF_EVENTO e"
                                  " JOIN KAVRO_FIS.REINF_EVENTO x ON x.id_reinf_evento = e.id_reinf_evento_referencia")
                 + juncaoApuracao()
                 + QStringLiteral(" WHERE e.id_reinf_evento = :ID_REINF_EVENTO"
                                  "   AND e.id_reinf_apuracao = a.id_reinf_apuracao"
                                  "   AND e.tipo_evento = 'R9000' AND e.situacao_rfb = 'NE'"));
    q->ParamByName(QStringLiteral("ID_REINF_APURACAO")).setAsInteger(FIdReinfApuracao);
    q->ParamByName(QStringLiteral("ID_REINF_EVENTO")).setAsInteger(pIdEvento);
    q->Open();
    auto& colecao = eventosDoComponente().R9000();
    // Cleared before the emptiness test, so a row that is not found leaves an empty collection and
    // not the event of an earlier load.
    colecao.Clear();
    if (q->IsEmpty())
        return;
    const Colunas c(*q);
    auto& e = colecao.Add().evtExclusao();
    lerCabecalho(*q, e, e.ideEvento, e.ideContri);
    const QString tipo = c("tipo_excluido").AsString();
    e.infoExclusao.tpEvento = (tipo.left(1) + QStringLiteral("-") + tipo.mid(1)).toStdString();
    QString recibo = c("numero_recibo").AsString().trimmed();
    // The receipt comes first; only when it is blank after trimming does the protocol number take
    // its place in nrRecEvt.
    if (recibo.isEmpty())
        recibo = c("numero_protocolo").AsString().trimmed();
    e.infoExclusao.nrRecEvt = recibo.toStdString();
    e.infoExclusao.perApur = texto(c("per_Apur"));
}

} // namespace reinf
