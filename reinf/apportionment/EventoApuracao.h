#pragma once
// What the event classes of the apportionment share: the package procedures, the header columns
// of their loaders, reading typed values from the loaders' rows and the loop that sends every
// pending row through the transmitter.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "platform/core/TDateTime.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "reinf/model/TReinfEvento.h"

namespace reinf {
class TReinfEventos;
}

namespace reinf::apuracao {

/// The event set of the transmitter's component, which the loaders fill.
TReinfEventos& eventosDoComponente();

/// Runs `KAVRO_FIS.PKG_REINF_APURACAO.<procedimento>` on "data_base" with P_ID_REINF_APURACAO
/// and, when given, P_ID_REINF_EVENTO (floating parameters). Errors reach the caller unchanged.
void executarPacote(const char* procedimento, std::int64_t pIdReinfApuracao,
                    std::optional<std::int64_t> pIdReinfEvento = std::nullopt);

/// The header columns of a loader's SELECT: `id` from `colunaId`, then (periodic events)
/// `ind_Retif` and `per_Apur`, `proc_emi`, `ver_proc`, `tp_insc`, `nr_insc` and `tp_amb`. The
/// apportionment is `a` (KAVRO_FIS.REINF_APURACAO) and its company `em` (KAVRO_FIS.EMPRESA).
QString colunasCabecalho(const QString& colunaId, bool periodico);
/// The apportionment `a` and its company `em`, for the FROM of a loader.
QString juncaoApuracao();

/// A new query on "data_base" holding `sql`, the caller binds and opens it.
std::unique_ptr<db::Query> consulta(const QString& sql);

/// The columns of a query's current row by name.
class Colunas {
public:
    explicit Colunas(db::Query& query) : m_query(query) {}
    /// A loader asks for the same names on every row: where each name was found is kept (and
    /// checked, should the query have been opened again with other columns).
    const db::Field& operator()(const char* nome) const;

private:
    db::Query& m_query;
    mutable std::vector<std::pair<const char*, int>> m_achadas;
};

/// Opens the query again with the parameter `parametro` set to `valor` (the per-item queries of
/// a loader).
void reabrir(db::Query& query, const char* parametro, std::int64_t valor);

/// Fills the header of a table event (R-1050, R-1070) from the current row.
void lerCabecalho(db::Query& q, TReinf& evento, TIdeEvento& ideEvento, TideContri& ideContri);
/// Fills the header of a periodic event from the current row.
void lerCabecalhoPeriodico(db::Query& q, TReinf& evento, TIdeEvento2& ideEvento, TideContri& ideContri);

/// A column's text; a whole number without decimals ("0012" stays as stored when it is text). A
/// text the database held as bytes that are not UTF-8 stays not UTF-8, for the writer to refuse.
std::string texto(const db::Field& campo);
/// A column's amount; empty counts 0.
double valor(const db::Field& campo);
/// A column's date; empty gives no date.
core::TDateTime data(const db::Field& campo);
/// A column's whole number; empty counts 0.
std::int64_t inteiro(const db::Field& campo);

/// Raises that the loader has no value of the event for a stored code: names the table (and
/// column), the row and the value.
[[noreturn]] void codigoSemCorrespondencia(const std::string& tabela, std::int64_t registro, const std::string& valor);

/// The enumeration of `quantidade` values at the position a column gives (empty counts 0).
/// A position outside the enumeration stops the load (codigoSemCorrespondencia).
template <class E> E posicao(const db::Field& campo, int quantidade, const std::string& tabela, std::int64_t registro)
{
    const std::int64_t p = inteiro(campo);
    if (p < 0 || p >= quantidade)
        codigoSemCorrespondencia(tabela, registro, std::to_string(p));
    return static_cast<E>(p);
}

/// The keys of the rows a selection of pending rows returns (its columns named in `colunas`),
/// read whole before anything is sent.
using Chave = std::vector<std::int64_t>;
std::vector<Chave> lerChaves(db::Query& selecao, const std::vector<QString>& colunas);

/// Per key, in order: the transmitter is emptied, `carregar` loads the row's event(s) and returns
/// the row the result goes to, and the transmitter sends them. The send's result is not used;
/// the first exception ends the loop and reaches the caller.
void enviarChaves(const std::vector<Chave>& chaves, const std::function<std::int64_t(const Chave&)>& carregar);

/// The pending rows of a kind in the apportionment, ordered by kind and identifier (the keys
/// of R-1050 and R-1070: the event's identifier).
std::vector<Chave> eventosPendentes(std::int64_t pIdReinfApuracao, const QString& tipoEvento);

/// The pending rows of a kind joined to its data table on `id_reinf_evento`, grouped by the data
/// table's `coluna` and the event: keys (the column's value, the event). Ordered by the event,
/// then the column, or (`porColuna`) by the column, then the event.
std::vector<Chave> dadosPendentes(std::int64_t pIdReinfApuracao, const QString& tipoEvento, const QString& tabela,
                                  const QString& coluna, bool porColuna = false);

// ---- payments to a beneficiary (R-4010, R-4020) -------------------------------------------------

/// The beneficiary of the rows of `tabela` (REINF_4010 or REINF_4020) with the event and supplier:
/// the header, `tp_InscEstab`, `nr_InscEstab` (the highest company of the rows), `ide_EvtAdic`
/// (that company's code) and `nr_InscProd` (the digits of the supplier's entity). Opened.
std::unique_ptr<db::Query> beneficiario(const QString& tabela, std::int64_t pIdEvento, std::int64_t pCodigoFornecedor,
                                        std::int64_t pIdApuracao);
/// The rows themselves, ordered by nature, date, company, supplier, invoice number and tax type (the rows of
/// one payment next to each other): `nat_Rend`, `observ_Nat`, `dt_FG`, `comp_FP`, `ind_DecTerc`, `vlr_Bruto`
/// (the invoice's total), `ind_FciScp`, `pais_ResidExt`, `dt_EscrCont`, `observ`, the payment's `pg_Empresa`
/// and `pg_Nota` and the columns `colunas` adds (alias `r`). Opened.
std::unique_ptr<db::Query> pagamentosDoBeneficiario(const QString& tabela, const QString& colunas,
                                                    std::int64_t pIdEvento, std::int64_t pCodigoFornecedor,
                                                    std::int64_t pIdApuracao);

/// `total` plus `parcela`, in cents: the amounts are stored with two decimals, and a sum of them should
/// not carry a binary remainder into the event.
void somarCentavos(double& total, double parcela);
/// A per-payment text or date that the payment's first rows left empty takes the value of a later row.
void completar(std::string& campo, const std::string& valor);
void completar(core::TDateTime& campo, core::TDateTime valor);

/// One payment group per nature of income (consecutive rows of one `nat_Rend`) and in it one payment per
/// company, invoice and date (consecutive rows of one `pg_Empresa`, `pg_Nota` and `dt_FG`): the package
/// keeps a row per invoice and tax type, the authority takes each payment once. `preencher(payment, row)`
/// fills what a payment carries once from its first row; `somar(payment, row)` then takes every row of
/// the payment, the first included (the withheld amounts).
template <class Lista, class Preencher, class Somar>
void porNatureza(db::Query& linhas, Lista& idePgto, Preencher preencher, Somar somar)
{
    idePgto.Clear();
    const Colunas c(linhas);
    typename Lista::Item* grupo = nullptr;
    decltype(&idePgto.Add().infoPgto.Add()) pagamento = nullptr;
    std::int64_t empresa = 0, nota = 0;
    core::TDateTime dia;
    for (; !linhas.Eof(); linhas.Next()) {
        const std::string natureza = texto(c("nat_Rend"));
        if (!grupo || grupo->natRend != natureza) {
            grupo = &idePgto.Add();
            grupo->natRend = natureza;
            grupo->observ = texto(c("observ_Nat"));
            pagamento = nullptr;
        }
        const std::int64_t e = inteiro(c("pg_Empresa")), n = inteiro(c("pg_Nota"));
        const core::TDateTime d = data(c("dt_FG"));
        if (!pagamento || e != empresa || n != nota || d != dia) {
            pagamento = &grupo->infoPgto.Add();
            empresa = e;
            nota = n;
            dia = d;
            preencher(*pagamento, c);
        }
        somar(*pagamento, c);
    }
}

} // namespace reinf::apuracao
