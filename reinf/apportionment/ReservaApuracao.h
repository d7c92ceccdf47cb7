#pragma once
// The claim of an apportionment in the database while one session exchanges it with the authority:
// a second session is refused at once instead of posting the same declarations again.
#include <cstdint>
#include <functional>

#include <QString>

namespace db {
class Database;
}

namespace reinf {

/// Holds apportionment `pIdApuracao` for one action (send, reopening, exclusion, consultation) from
/// construction to destruction, as a row of KAVRO_FIS.REINF_APURACAO_RESERVA naming the database
/// user, machine, process and action. The row is written and removed outside any transaction the
/// caller holds, so other sessions see it at once: a caller's transaction is committed before the
/// claim is written (as before an exchange) and a new one is opened for the caller when the claim
/// ends. A refused claim leaves the caller's transaction as it was.
///
/// Once a write refused for the lock has run out its wait while the claim lasts, the other writes
/// on the database, its release included, wait only a tenth of the wait more between them
/// (db::OneWaitForWriteLock): an action the lock stops ends about one wait after that write began.
///
/// Re-entrant within the library context: a nested claim of the same apportionment only counts,
/// and the outermost one releases it. The holder is named by its host name, the machine's identity,
/// its boot id and its process namespace. A row left by a holder that is gone is taken over: at once
/// when all four are this process's and its process no longer exists (or its number now belongs to
/// another process); in every other case (another machine, a cloned one, a live holder that stopped
/// renewing, a claim of an older version) once this machine has seen the row unchanged, its count
/// of renewals included, for a whole lease (Settings::reinfReservaMinutos) on the clock of its own
/// boot, since the machines' clocks may differ by more than the lease. The first sight is kept in
/// KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA under this machine, boot and time namespace, so a program
/// closed and opened again watches on from it; it is written with the refusal, in the caller's
/// transaction when one is open (its rollback leaves the watch to this context alone). A take-over
/// names the old holder's values in its update, so of two sessions taking over at once only one
/// succeeds, and none while the holder renews.
class ReservaApuracao {
public:
    /// Claims the apportionment for `pAcao` ("Enviar Eventos", "Reabrir", "Excluir", "Consultar").
    /// Throws core::Error "A apuração <id> está em uso por <user> em <machine> (processo <pid>)
    /// desde <dd/mm/yyyy hh:nn:ss> (<action>); aguarde o término e tente de novo. Se a reserva
    /// continuar sem mudança, ela será tida como abandonada a partir de <dd/mm/yyyy hh:nn:ss>
    /// (horário desta máquina)." when another session holds it, core::Error naming KAVRO_REINF_RESERVA_MINUTOS and its value when the
    /// lease is not a whole number of minutes from 1 to 1439, and what the database throws.
    ReservaApuracao(std::int64_t pIdApuracao, const QString& pAcao);
    /// Releases the claim when this is the outermost one (unless liberar did). Never throws: a row
    /// that cannot be removed is removed by this context's next claim, and taken over by others
    /// after the lease.
    ~ReservaApuracao();
    ReservaApuracao(const ReservaApuracao&) = delete;
    ReservaApuracao& operator=(const ReservaApuracao&) = delete;

    /// Renews the claim this library context holds on the apportionment (one update of its row,
    /// moving its count); a no-op without such a claim. Throws EReservaPerdida, naming the new
    /// holder, when another session took the claim over meanwhile: the action must not go on.
    static void renovar(std::int64_t pIdApuracao);
    /// Runs `gravar` in one transaction with a renewal of the claim, the renewal first: what it
    /// records stands only while the claim is still this context's. When it is not, nothing of
    /// `gravar` runs or stays and EReservaPerdida names the new holder. Without a claim of the
    /// apportionment in this context, runs `gravar` alone.
    static void gravarComReserva(std::int64_t pIdApuracao, const std::function<void()>& gravar);

    /// Ends the claim now, as its destruction would, for an action that stops on a failure whose
    /// message is to say what became of the claim. "" when its row was removed (or an outer claim
    /// of this context still holds it); else "A apuração <id> continua reservada por esta sessão: a
    /// reserva não pôde ser desfeita, e a próxima ação desta sessão a desfaz. Se a reserva continuar
    /// sem mudança, ela será tida como abandonada a partir de <dd/mm/yyyy hh:nn:ss> (horário desta
    /// máquina)." Never throws.
    QString liberar() noexcept;

private:
    QString terminar() noexcept;

    std::int64_t m_idApuracao;
    bool m_terminada = false;
};

} // namespace reinf
