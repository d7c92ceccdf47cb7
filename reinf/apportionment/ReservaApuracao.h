#pragma once
// The claim of an apportionment in the database while one session exchanges it with the authority:
// a second session is refused at once instead of posting the same declarations again.
#include <cstdint>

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
/// Re-entrant within the library context: a nested claim of the same apportionment only counts,
/// and the outermost one releases it. A row left by a holder that is gone is taken over: on this
/// machine when its process no longer exists (or its number now belongs to another process), from
/// another machine, or when the process cannot be checked, once the holder has not renewed it for
/// longer than the lease (Settings::reinfReservaMinutos). A take-over names the old holder's values
/// in its update, so of two sessions taking over at once only one succeeds.
class ReservaApuracao {
public:
    /// Claims the apportionment for `pAcao` ("Enviar Eventos", "Reabrir", "Excluir", "Consultar").
    /// Throws core::Error "A apuração <id> está em uso por <user> em <machine> (processo <pid>)
    /// desde <dd/mm/yyyy hh:nn:ss> (<action>); aguarde o término e tente de novo." when another
    /// session holds it, and what the database throws.
    ReservaApuracao(std::int64_t pIdApuracao, const QString& pAcao);
    /// Releases the claim when this is the outermost one. Never throws: a row that cannot be
    /// removed is taken over by this process's next claim, by others as a holder gone.
    ~ReservaApuracao();
    ReservaApuracao(const ReservaApuracao&) = delete;
    ReservaApuracao& operator=(const ReservaApuracao&) = delete;

    /// Renews the time of the claim this library context holds on the apportionment (one update of
    /// its row); a no-op without such a claim. Throws core::Error, naming the new holder, when
    /// another session took the claim over meanwhile: the action must not go on.
    static void renovar(std::int64_t pIdApuracao);

private:
    std::int64_t m_idApuracao;
};

} // namespace reinf
