// KAVRO_FIS.PKG_REINF_APURACAO: the apportionment's package: the version and contributor
// functions, the computations of the month's events, the exclusion generators and the releases.
// The rules are listed in erpdb/README.md.
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "erpdb/OraDate.h"
#include "erpdb/Routines.h"
#include "erpdb/Session.h"
#include "reinf/apportionment/RetencoesR4020.h"

namespace erpdb {

namespace {

using reinf::RetencoesR4020;
using reinf::retencoesR4020;

constexpr const char* packageName = "KAVRO_FIS.PKG_REINF_APURACAO.";

// ---------------------------------------------------------------------------------------------
// Arguments and shared queries

std::int64_t idArgument(const Call& call, int i, const char* name)
{
    const auto value = call.number(i);
    if (!value)
        throw RoutineError(std::string("ORA-20001: Parâmetro ") + name + " não informado.");
    return std::llround(*value);
}

std::int64_t count(sqlite3* h, std::string_view sql, const std::vector<SqlValue>& binds)
{
    const auto rows = select(h, sql, binds);
    return rows.empty() ? 0 : std::get<std::int64_t>(rows[0][0]);
}

// The first 8 digits of a company's CNPJ: companies of one root are one contributor.
constexpr const char* rootOfCompany =
    "(SELECT SUBSTR(\"KAVRO.SO_NUMERO\"(CGC), 1, 8) FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = ?1)";

// A row counts as authorized while it is "A" and no row references it.
constexpr const char* notReferenced = " AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO R"
                                      " WHERE R.ID_REINF_EVENTO_REFERENCIA = E.ID_REINF_EVENTO)";

// ---------------------------------------------------------------------------------------------
// Layout versions

// The row of REINF_VERSAO in force at the date of argument 0: the latest start on or before it,
// the earliest row for a date before every start. NULL date: no row.
std::vector<SqlRow> versionAt(Call& call)
{
    const auto date = call.date(0);
    if (!date)
        return {};
    const std::string at = formatIso(fromDateTime(*date));
    // Every header query of a send calls it: its statements stay prepared on the connection.
    KeptStatements& kept = call.session().statements;
    auto rows = kept.select(call.handle(),
                            "SELECT VERSAO, CODIGO FROM KAVRO_FIS.REINF_VERSAO WHERE DATA_INICIO <= ?1"
                            " ORDER BY DATA_INICIO DESC LIMIT 1",
                            {at});
    if (rows.empty())
        rows = kept.select(call.handle(),
                           "SELECT VERSAO, CODIGO FROM KAVRO_FIS.REINF_VERSAO ORDER BY DATA_INICIO LIMIT 1");
    return rows;
}

void buscaVersaoReinf(Call& call)
{
    const auto rows = versionAt(call);
    if (rows.empty())
        call.resultNull();
    else
        call.resultText(asText(rows[0][0]));
}

void buscaCodigoVersaoReinf(Call& call)
{
    const auto rows = versionAt(call);
    if (rows.empty())
        call.resultNull();
    else
        call.resultInteger(std::get<std::int64_t>(rows[0][1]));
}

// ---------------------------------------------------------------------------------------------
// Contributor

// 1 when no apportionment of the company's root has an authorized R-1000.
bool firstR1000(sqlite3* h, const SqlValue& empresa)
{
    return count(h,
                 std::string("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO E"
                             " JOIN KAVRO_FIS.REINF_APURACAO A ON A.ID_REINF_APURACAO = E.ID_REINF_APURACAO"
                             " JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = A.CODIGO_EMPRESA"
                             " WHERE E.TIPO_EVENTO = 'R1000' AND E.SITUACAO_RFB = 'A'"
                             " AND SUBSTR(\"KAVRO.SO_NUMERO\"(EM.CGC), 1, 8) = ")
                     + rootOfCompany,
                 {empresa})
        == 0;
}

SqlValue companyArgument(const Call& call)
{
    const auto empresa = call.number(0);
    return empresa ? SqlValue(std::llround(*empresa)) : SqlValue();
}

void primeiraTransmissaoR1000(Call& call)
{
    call.resultInteger(firstR1000(call.handle(), companyArgument(call)) ? 1 : 0);
}

// The contributor data may change on the first transmission, and after "Alterar dados na Receita"
// until an R-1000 of this apportionment sent after that change is authorized.
bool contributorChangeOpen(sqlite3* h, const SqlValue& empresa, const SqlValue& apuracao)
{
    if (firstR1000(h, empresa))
        return true;
    if (isNull(apuracao))
        return false;
    const auto changed =
        select(h, "SELECT DATA_ALTERACAO FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1", {apuracao});
    if (changed.empty() || isNull(changed[0][0]))
        return false;
    return count(h,
                 "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                 " AND TIPO_EVENTO = 'R1000' AND SITUACAO_RFB = 'A' AND DATA_TRANSMISSAO >= ?2",
                 {apuracao, changed[0][0]})
        == 0;
}

void contributorOpen(Call& call)
{
    const auto apuracao = call.number(1);
    call.resultInteger(contributorChangeOpen(call.handle(), companyArgument(call),
                                             apuracao ? SqlValue(std::llround(*apuracao)) : SqlValue())
                           ? 1
                           : 0);
}

// The first month of the unbroken run of months without movement that ends at this apportionment:
// going back month by month while the root's apportionment of the previous month has an
// authorized R-2099 and no authorized R-2010, R-2020, R-2050 or R-2060.
void primeiraApuracaoSemMovto(Call& call)
{
    sqlite3* h = call.handle();
    const std::int64_t id = idArgument(call, 0, "P_ID_REINF_APURACAO");
    const auto own = select(h,
                            "SELECT A.DATA_INICIAL, A.CODIGO_EMPRESA FROM KAVRO_FIS.REINF_APURACAO A"
                            " WHERE A.ID_REINF_APURACAO = ?1",
                            {id});
    if (own.empty())
        throw RoutineError("ORA-20003: Apuração " + std::to_string(id) + " não cadastrada.");
    const auto start = parseIsoDate(asText(own[0][0]));
    if (!start)
        throw RoutineError("ORA-20003: Apuração " + std::to_string(id) + " sem período.");
    int year = start->year, month = start->month;
    const std::string quiet = std::string("SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO A"
                                          " JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = A.CODIGO_EMPRESA"
                                          " WHERE SUBSTR(A.DATA_INICIAL, 1, 7) = ?2"
                                          " AND SUBSTR(\"KAVRO.SO_NUMERO\"(EM.CGC), 1, 8) = ")
        + rootOfCompany
        + " AND EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO E WHERE E.ID_REINF_APURACAO = A.ID_REINF_APURACAO"
          " AND E.TIPO_EVENTO = 'R2099' AND E.SITUACAO_RFB = 'A'"
        + notReferenced
        + ") AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO E WHERE E.ID_REINF_APURACAO = A.ID_REINF_APURACAO"
          " AND E.TIPO_EVENTO IN ('R2010', 'R2020', 'R2050', 'R2060') AND E.SITUACAO_RFB = 'A'"
        + notReferenced + ")";
    auto text = [](int y, int m) {
        const OraDate first{y, m, 1};
        return formatIso(first).substr(0, 7);
    };
    for (int guard = 0; guard < 12 * 100; ++guard) {
        const int y = month == 1 ? year - 1 : year;
        const int m = month == 1 ? 12 : month - 1;
        if (count(h, quiet, {own[0][1], text(y, m)}) == 0)
            break;
        year = y;
        month = m;
    }
    call.resultText(text(year, month));
}

// ---------------------------------------------------------------------------------------------
// The event store

std::int64_t integer(const SqlValue& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return *i;
    if (const auto* d = std::get_if<double>(&value))
        return std::llround(*d);
    return isNull(value) ? 0 : std::stoll(asText(value));
}

std::int64_t nextId(sqlite3* h, const char* sequence)
{
    return integer(select(h, "SELECT \"NEXTVAL\"(?1)", {std::string(sequence)}).at(0).at(0));
}

// A new pending row: ?1 its id, ?2 the apportionment, ?3 its kind, ?4 its text, ?5 the row an
// exclusion excludes.
constexpr const char* insertEvent = "INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO,"
                                    " TIPO_EVENTO, SITUACAO_EVENTO, SITUACAO_RFB, REFERENCIA,"
                                    " ID_REINF_EVENTO_REFERENCIA) VALUES (?1, ?2, ?3, 'N', 'NE', ?4, ?5)";

// A new pending row of the apportionment; `referencia` names the row an exclusion excludes.
std::int64_t newEvent(sqlite3* h, std::int64_t apuracao, const char* tipo, const std::string& texto,
                      const SqlValue& referencia = {})
{
    const std::int64_t id = nextId(h, "KAVRO_FIS.SQ_REINF_EVENTO");
    execute(h, insertEvent, {id, apuracao, std::string(tipo), texto, referencia});
    return id;
}

// ---------------------------------------------------------------------------------------------
// Exclusions

constexpr const char* storedCodes[] = {"R1000", "R1050", "R1070", "R2010", "R2020", "R2050", "R2055", "R2060",
                                       "R2098", "R2099", "R4010", "R4020", "R4040", "R4080", "R4099", "R9000"};

// One pending R-9000 for each authorized, unreferenced row of `tipo` in the apportionment (only
// row `onlyEvento` when given); a row already referenced gets none, so a second run adds nothing.
void generateExclusions(sqlite3* h, std::int64_t apuracao, const std::string& tipo, const SqlValue& onlyEvento)
{
    std::string sql = "SELECT E.ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO E"
                      " WHERE E.ID_REINF_APURACAO = ?1 AND E.TIPO_EVENTO = ?2 AND E.SITUACAO_RFB = 'A'";
    std::vector<SqlValue> binds = {apuracao, tipo};
    if (!isNull(onlyEvento)) {
        sql += " AND E.ID_REINF_EVENTO = ?3";
        binds.push_back(onlyEvento);
    }
    sql += std::string(notReferenced) + " ORDER BY E.ID_REINF_EVENTO";
    for (const SqlRow& row : select(h, sql, binds))
        newEvent(h, apuracao, "R9000", "Exclusão do evento " + tipo + " " + asText(row[0]), row[0]);
}

template <const char* Tipo> void exclusionOfOne(Call& call)
{
    generateExclusions(call.handle(), idArgument(call, 0, "P_ID_REINF_APURACAO"), Tipo,
                       idArgument(call, 1, "P_ID_REINF_EVENTO"));
}

void exclusionOfAllR2010(Call& call)
{
    generateExclusions(call.handle(), idArgument(call, 0, "P_ID_REINF_APURACAO"), "R2010", SqlValue());
}

// P_TIPO_EVENTO as stored ("R2010") or with its hyphen ("R-2010"): the digits decide.
void exclusionOfKind(Call& call)
{
    const std::int64_t apuracao = idArgument(call, 0, "P_ID_REINF_APURACAO");
    const std::string given = call.text(1).value_or(std::string());
    std::string tipo = "R";
    for (char c : given)
        if (c >= '0' && c <= '9')
            tipo += c;
    bool known = false;
    for (const char* code : storedCodes)
        known = known || tipo == code;
    if (!known || tipo == "R9000")
        throw RoutineError("ORA-20004: Tipo de evento inválido para exclusão: " + given + ".");
    generateExclusions(call.handle(), apuracao, tipo, SqlValue());
}

// ---------------------------------------------------------------------------------------------
// Releases of excluded data

enum class Release {
    DeleteLinks, ///< computed link rows go: their sources become candidates again
    DeleteRows, ///< computed rows go (with their children): the next apportionment makes them again
    Unlink, ///< user-entered rows stay, without event, for the next closing
};

// P_ID_REINF_EVENTO is the accepted R-9000 row; its reference, of kind `tipo`, names the excluded
// row X whose data are released from `table`. Running it twice finds nothing more to do.
void release(Call& call, const std::string& tipo, const std::string& table, Release how)
{
    sqlite3* h = call.handle();
    const std::int64_t id = idArgument(call, 0, "P_ID_REINF_EVENTO");
    const auto rows = select(h,
                             "SELECT E.TIPO_EVENTO, X.ID_REINF_EVENTO, X.TIPO_EVENTO FROM KAVRO_FIS.REINF_EVENTO E"
                             " LEFT JOIN KAVRO_FIS.REINF_EVENTO X ON X.ID_REINF_EVENTO = E.ID_REINF_EVENTO_REFERENCIA"
                             " WHERE E.ID_REINF_EVENTO = ?1",
                             {id});
    if (rows.empty() || asText(rows[0][0]) != "R9000")
        throw RoutineError("ORA-20002: O evento " + std::to_string(id) + " não é uma exclusão (R9000).");
    if (isNull(rows[0][1]) || asText(rows[0][2]) != tipo)
        throw RoutineError("ORA-20002: A exclusão " + std::to_string(id) + " não se refere a um evento " + tipo + ".");
    const SqlValue excluded = rows[0][1];
    switch (how) {
    case Release::DeleteLinks:
    case Release::DeleteRows:
        execute(h, "DELETE FROM KAVRO_FIS." + table + " WHERE ID_REINF_EVENTO = ?1", {excluded});
        break;
    case Release::Unlink:
        execute(h, "UPDATE KAVRO_FIS." + table + " SET ID_REINF_EVENTO = NULL WHERE ID_REINF_EVENTO = ?1", {excluded});
        break;
    }
}

void releaseR2010(Call& call) { release(call, "R2010", "REINF_SERVICOS_TOMADOS", Release::DeleteLinks); }
void releaseR2050(Call& call) { release(call, "R2050", "REINF_2050", Release::Unlink); }
void releaseR2055(Call& call) { release(call, "R2055", "REINF_2055", Release::DeleteRows); }
void releaseR2060(Call& call) { release(call, "R2060", "REINF_2060", Release::Unlink); }
void releaseR4010(Call& call) { release(call, "R4010", "REINF_4010", Release::DeleteRows); }
void releaseR4020(Call& call) { release(call, "R4020", "REINF_4020", Release::DeleteRows); }
void releaseR4040(Call& call) { release(call, "R4040", "REINF_4040", Release::Unlink); }
void releaseR4080(Call& call) { release(call, "R4080", "REINF_4080", Release::Unlink); }

constexpr char R1050[] = "R1050", R2050[] = "R2050", R2055[] = "R2055", R2060[] = "R2060", R4010[] = "R4010",
               R4020[] = "R4020", R4040[] = "R4040", R4080[] = "R4080";

// ---------------------------------------------------------------------------------------------
// Computations of the month's events

// Money as the ERP rounds it: to cents, halves away from zero, so that a product's binary error
// does not turn a half cent down.
double roundMoney(double value)
{
    const double cents = std::fabs(value) * 100.0;
    double whole = std::floor(cents);
    if (cents - whole >= 0.5 - 1e-7)
        whole += 1;
    return std::copysign(whole / 100.0, value);
}

double amount(const SqlValue& value)
{
    if (const auto* d = std::get_if<double>(&value))
        return *d;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return double(*i);
    return isNull(value) ? 0.0 : numberFromText(asText(value));
}

// The apportionment, its month [inicio, fim) and the companies of its root (its establishments).
struct Apuracao {
    std::int64_t id = 0;
    SqlValue empresa;
    std::string root, inicio, fim;
    std::string estabelecimentos; ///< "1, 2": codes read from the database, for an IN list
};

Apuracao apuracaoOf(sqlite3* h, std::int64_t id)
{
    const auto rows = select(h,
                             "SELECT A.CODIGO_EMPRESA, A.DATA_INICIAL, SUBSTR(\"KAVRO.SO_NUMERO\"(EM.CGC), 1, 8)"
                             " FROM KAVRO_FIS.REINF_APURACAO A"
                             " JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = A.CODIGO_EMPRESA"
                             " WHERE A.ID_REINF_APURACAO = ?1",
                             {id});
    if (rows.empty())
        throw RoutineError("ORA-20003: Apuração " + std::to_string(id) + " não cadastrada.");
    const auto start = parseIsoDate(asText(rows[0][1]));
    if (!start)
        throw RoutineError("ORA-20003: Apuração " + std::to_string(id) + " sem período.");
    Apuracao a;
    a.id = id;
    a.empresa = rows[0][0];
    a.root = asText(rows[0][2]);
    a.inicio = formatIso(OraDate{start->year, start->month, 1});
    a.fim = formatIso(start->month == 12 ? OraDate{start->year + 1, 1, 1} : OraDate{start->year, start->month + 1, 1});
    for (const SqlRow& r : select(h,
                                  "SELECT CODIGO_EMPRESA FROM KAVRO_FIS.EMPRESA"
                                  " WHERE SUBSTR(\"KAVRO.SO_NUMERO\"(CGC), 1, 8) = ?1 ORDER BY 1",
                                  {a.root}))
        a.estabelecimentos += (a.estabelecimentos.empty() ? "" : ", ") + std::to_string(integer(r[0]));
    if (a.estabelecimentos.empty())
        a.estabelecimentos = std::to_string(integer(a.empresa));
    return a;
}

// A row whose batch was posted with no answer recorded: the authority may hold its event.
std::string postedUnanswered(const std::string& alias)
{
    return "(" + alias + ".XML_ENVIO IS NOT NULL AND " + alias + ".NUMERO_PROTOCOLO IS NULL AND " + alias
        + ".XML_RETORNO IS NULL)";
}

// The event `column` names stands at the authority (processing, authorized, posted with its
// answer unknown, or of unknown state) or an exclusion names it: its data are never recomputed.
std::string keptEvent(const std::string& column)
{
    return "EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO K WHERE K.ID_REINF_EVENTO = " + column
        + " AND (K.SITUACAO_RFB IS NULL OR K.SITUACAO_RFB <> 'NE' OR " + postedUnanswered("K")
        + " OR EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO KR WHERE KR.ID_REINF_EVENTO_REFERENCIA = "
          "K.ID_REINF_EVENTO)))";
}

// The unsent rows of kind ?2 in apportionment ?1 that no exclusion names.
std::string freeEvents()
{
    return std::string("SELECT E.ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO E WHERE E.ID_REINF_APURACAO = ?1"
                       " AND E.TIPO_EVENTO = ?2 AND E.SITUACAO_RFB = 'NE' AND NOT ")
        + postedUnanswered("E") + notReferenced;
}

void deleteFreeEvents(sqlite3* h, std::int64_t apuracao, const char* tipo)
{
    execute(h, "DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO IN (" + freeEvents() + ")",
            {apuracao, std::string(tipo)});
}

// Computed rows of `table` whose event is free go (children with them); so do their events.
void deleteFreeRows(sqlite3* h, std::int64_t apuracao, const char* tipo, const std::string& table,
                    const std::string& key)
{
    execute(h,
            "DELETE FROM KAVRO_FIS." + table + " WHERE " + key + " IN (SELECT D." + key + " FROM KAVRO_FIS." + table
                + " D WHERE D.ID_REINF_APURACAO = ?1 AND NOT " + keptEvent("D.ID_REINF_EVENTO") + ")",
            {apuracao});
    deleteFreeEvents(h, apuracao, tipo);
}

// The month's invoices of the root's establishments (alias N).
std::string invoicesOfMonth(const Apuracao& a)
{
    return " N.CODIGO_EMPRESA IN (" + a.estabelecimentos + ") AND N.DATA_ENTRADA >= ?1 AND N.DATA_ENTRADA < ?2";
}

// Ids for `n` new rows: the k-th (from 1) is first + k * step.
struct IdBlock {
    std::int64_t first = 0, step = 1;
};

IdBlock reserveIds(sqlite3* h, const char* sequence, std::int64_t n)
{
    const auto rows = select(h,
                             "SELECT LAST_NUMBER, INCREMENT_BY FROM main.ORA_SEQUENCE"
                             " WHERE SEQUENCE_OWNER = 'KAVRO_FIS' AND SEQUENCE_NAME = ?1",
                             {std::string(sequence)});
    if (rows.empty())
        throw RoutineError(std::string("ORA-02289: a sequência ") + sequence + " não existe");
    const IdBlock block{integer(rows[0][0]), integer(rows[0][1])};
    execute(h,
            "UPDATE main.ORA_SEQUENCE SET LAST_NUMBER = LAST_NUMBER + ?2 * INCREMENT_BY"
            " WHERE SEQUENCE_OWNER = 'KAVRO_FIS' AND SEQUENCE_NAME = ?1",
            {std::string(sequence), n});
    return block;
}

// R-1000: a pending row when the root has no authorized one, when the contributor data were
// changed after the last authorized send of this apportionment, or, before this apportionment has
// an authorized one, when the contributor validity differs from the root's latest authorized one.
bool validityChanged(sqlite3* h, const Apuracao& a)
{
    const auto own =
        select(h,
               "SELECT SUBSTR(VALIDADE_INICIAL_CONTRIBUINTE, 1, 7), SUBSTR(VALIDADE_FINAL_CONTRIBUINTE, 1, 7)"
               " FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1",
               {a.id});
    if (own.empty() || isNull(own[0][0]))
        return false;
    // Once this apportionment's R-1000 is authorized, only "Alterar dados na Receita" sends another:
    // an authorization recorded by a later query leaves the authorized validity unwritten.
    if (count(h,
              std::string("SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO E WHERE E.ID_REINF_APURACAO = ?1"
                          " AND E.TIPO_EVENTO = 'R1000' AND E.SITUACAO_RFB = 'A'")
                  + notReferenced,
              {a.id})
        > 0)
        return false;
    const auto last =
        select(h,
               std::string(
                   "SELECT SUBSTR(A.VALIDADE_INICIAL_AUTORIZADA, 1, 7), SUBSTR(A.VALIDADE_FINAL_AUTORIZADA, 1, 7)"
                   " FROM KAVRO_FIS.REINF_APURACAO A JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = A.CODIGO_EMPRESA"
                   " WHERE A.ID_REINF_APURACAO <= ?1 AND SUBSTR(\"KAVRO.SO_NUMERO\"(EM.CGC), 1, 8) = ?2"
                   " AND A.VALIDADE_INICIAL_AUTORIZADA IS NOT NULL AND EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO E"
                   " WHERE E.ID_REINF_APURACAO = A.ID_REINF_APURACAO AND E.TIPO_EVENTO = 'R1000'"
                   " AND E.SITUACAO_RFB = 'A'")
                   + notReferenced + ") ORDER BY A.ID_REINF_APURACAO DESC LIMIT 1",
               {a.id, a.root});
    return !last.empty() && (asText(last[0][0]) != asText(own[0][0]) || asText(last[0][1]) != asText(own[0][1]));
}

void gerarEventoR1000(Call& call)
{
    sqlite3* h = call.handle();
    const Apuracao a = apuracaoOf(h, idArgument(call, 0, "P_ID_REINF_APURACAO"));
    deleteFreeEvents(h, a.id, "R1000");
    if (count(h,
              "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1 AND TIPO_EVENTO = 'R1000'"
              " AND SITUACAO_RFB = 'P'",
              {a.id})
        > 0)
        return;
    if (contributorChangeOpen(h, a.empresa, a.id) || validityChanged(h, a))
        newEvent(h, a.id, "R1000", "Informações do contribuinte");
}

// User-entered rows get their events: the free rows of one group share one pending event (one a
// row of the group already has, else a new one); unsent events no row uses go.
void eventsPerGroup(sqlite3* h, std::int64_t apuracao, const char* tipo, const std::string& table,
                    const std::string& key, const std::string& group, const std::string& referencia)
{
    const auto rows =
        select(h,
               "SELECT D." + key + ", " + group + ", " + referencia
                   + ", CASE WHEN EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO E"
                     " WHERE E.ID_REINF_EVENTO = D.ID_REINF_EVENTO AND E.ID_REINF_APURACAO = ?1"
                     " AND E.TIPO_EVENTO = ?2 AND E.SITUACAO_RFB = 'NE'"
                   + notReferenced + ") THEN D.ID_REINF_EVENTO END, D.ID_REINF_EVENTO FROM KAVRO_FIS." + table
                   + " D WHERE D.ID_REINF_APURACAO = ?1 AND NOT " + keptEvent("D.ID_REINF_EVENTO") + " ORDER BY 2, 1",
               {apuracao, std::string(tipo)});
    // An event is reusable by a group when no row of another group has it.
    std::map<std::int64_t, std::set<std::string>> groupsOfEvent;
    for (const SqlRow& r : rows)
        if (!isNull(r[3]))
            groupsOfEvent[integer(r[3])].insert(asText(r[1]));
    for (std::size_t i = 0; i < rows.size();) {
        const std::string g = asText(rows[i][1]);
        std::size_t end = i;
        std::optional<std::int64_t> evento;
        while (end < rows.size() && asText(rows[end][1]) == g) {
            if (!isNull(rows[end][3])) {
                const std::int64_t e = integer(rows[end][3]);
                if (groupsOfEvent[e].size() == 1 && (!evento || e < *evento))
                    evento = e;
            }
            ++end;
        }
        if (!evento)
            evento = newEvent(h, apuracao, tipo, asText(rows[i][2]));
        for (; i < end; ++i)
            if (isNull(rows[i][4]) || integer(rows[i][4]) != *evento)
                execute(h, "UPDATE KAVRO_FIS." + table + " SET ID_REINF_EVENTO = ?1 WHERE " + key + " = ?2",
                        {*evento, rows[i][0]});
    }
    execute(h,
            "DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO IN (" + freeEvents()
                + " AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS." + table
                + " D WHERE D.ID_REINF_EVENTO = E.ID_REINF_EVENTO))",
            {apuracao, std::string(tipo)});
}

// The user-entered kinds: table, key, what groups the rows under one event, the event's text.
struct UserRows {
    const char *tipo, *table, *key, *group, *referencia;
};

constexpr UserRows r1050Rows{"R1050", "REINF_1050", "ID_REINF_1050", "D.ID_REINF_1050",
                             "'Entidade ligada ' || COALESCE(D.CNPJ, D.ID_REINF_1050)"};
constexpr UserRows r2050Rows{"R2050", "REINF_2050", "ID_REINF_2050", "D.ID_REINF_2050",
                             "'Estabelecimento ' || COALESCE(D.CODIGO_EMPRESA, '')"};
constexpr UserRows r2060Rows{"R2060", "REINF_2060", "ID_REINF_2060", "D.ID_REINF_2060",
                             "'Estabelecimento ' || COALESCE(D.CODIGO_EMPRESA, '')"};
// One event per company: the loader sends every pending payment of the company with each event.
constexpr UserRows r4040Rows{"R4040", "REINF_4040", "ID_REINF_4040", "COALESCE(D.CODIGO_EMPRESA, '')",
                             "'Empresa ' || COALESCE(D.CODIGO_EMPRESA, '')"};
// One event per paying source and company, for the same reason.
constexpr UserRows r4080Rows{"R4080", "REINF_4080", "ID_REINF_4080",
                             "COALESCE(D.ID_ENTIDADE_FONTE_PAGADORA, '') || '/' || COALESCE(D.CODIGO_EMPRESA, '')",
                             "'Fonte pagadora ' || COALESCE(D.ID_ENTIDADE_FONTE_PAGADORA, '') || ' / Empresa ' || "
                             "COALESCE(D.CODIGO_EMPRESA, '')"};

template <const UserRows& Rows> void eventsOfUserRows(Call& call)
{
    sqlite3* h = call.handle();
    eventsPerGroup(h, apuracaoOf(h, idArgument(call, 0, "P_ID_REINF_APURACAO")).id, Rows.tipo, Rows.table, Rows.key,
                   Rows.group, Rows.referencia);
}

// R-2010: the month's items with contribution not yet linked anywhere; one event per invoice
// company and supplier (the engine records a group's result on its highest row only), one link per
// item. Empty bases and retentions of a candidate are completed from its value and rates.
void apurarServicosTomados(Call& call)
{
    sqlite3* h = call.handle();
    const Apuracao a = apuracaoOf(h, idArgument(call, 0, "P_ID_REINF_APURACAO"));
    deleteFreeRows(h, a.id, "R2010", "REINF_SERVICOS_TOMADOS", "ID_REINF_SERVICOS_TOMADOS");

    const std::string candidates = " FROM KAVRO_MAT.NOTA_ENTRADA N JOIN KAVRO_MAT.ITEM_ENTRADA I"
                                   " ON I.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA WHERE"
        + invoicesOfMonth(a)
        + " AND I.PREV_POSSUI_CONTRIBUICAO = 1 AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_SERVICOS_TOMADOS S"
          " WHERE S.SEQUENCIAL_ITEM_ENTRADA = I.SEQUENCIAL_ITEM_ENTRADA)";
    const std::vector<SqlValue> month = {a.inicio, a.fim};

    for (const SqlRow& r :
         select(h,
                "SELECT I.SEQUENCIAL_ITEM_ENTRADA, I.VALOR_TOTAL, I.PREV_BASE_CALCULO, I.PREV_ALIQUOTA,"
                " I.PREV_RETENCAO_PRINCIPAL, I.PREV_BASE_15_ANOS, I.PREV_ALIQUOTA_15_ANOS,"
                " I.PREV_BASE_20_ANOS, I.PREV_ALIQUOTA_20_ANOS, I.PREV_BASE_25_ANOS,"
                " I.PREV_ALIQUOTA_25_ANOS, I.PREV_RETENCAO_ADICIONAL"
                    + candidates
                    + " AND (I.PREV_BASE_CALCULO IS NULL OR I.PREV_RETENCAO_PRINCIPAL IS NULL"
                      " OR I.PREV_RETENCAO_ADICIONAL IS NULL)",
                month)) {
        const SqlValue base = isNull(r[2]) ? SqlValue(roundMoney(amount(r[1]))) : r[2];
        SqlValue principal = r[4];
        if (isNull(principal) && !isNull(r[3]))
            principal = roundMoney(amount(base) * amount(r[3]) / 100.0);
        SqlValue adicional = r[11];
        if (isNull(adicional) && !(isNull(r[5]) && isNull(r[7]) && isNull(r[9])))
            adicional = roundMoney(amount(r[5]) * amount(r[6]) / 100.0 + amount(r[7]) * amount(r[8]) / 100.0
                                   + amount(r[9]) * amount(r[10]) / 100.0);
        execute(h,
                "UPDATE KAVRO_MAT.ITEM_ENTRADA SET PREV_BASE_CALCULO = ?2, PREV_RETENCAO_PRINCIPAL = ?3,"
                " PREV_RETENCAO_ADICIONAL = ?4 WHERE SEQUENCIAL_ITEM_ENTRADA = ?1",
                {r[0], base, principal, adicional});
    }

    // Company and supplier codes are at most 4 and 8 digits: one number names the pair.
    const auto counts =
        select(h, "SELECT COUNT(*), COUNT(DISTINCT N.CODIGO_EMPRESA * 100000000 + N.CODIGO_FORNECEDOR)" + candidates,
               month);
    const std::int64_t items = integer(counts.at(0).at(0)), groups = integer(counts.at(0).at(1));
    if (groups == 0)
        return;
    const IdBlock eventos = reserveIds(h, "SQ_REINF_EVENTO", groups);
    const IdBlock links = reserveIds(h, "SQ_REINF_SERVICOS_TOMADOS", items);
    execute(h,
            "INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO,"
            " SITUACAO_RFB, REFERENCIA) SELECT ?3 + ?4 * ROW_NUMBER() OVER (ORDER BY G.EMPRESA, G.FORNECEDOR), ?5,"
            " 'R2010', 'N', 'NE', 'Empresa ' || G.EMPRESA || ' / Fornecedor ' || G.FORNECEDOR FROM (SELECT DISTINCT"
            " N.CODIGO_EMPRESA EMPRESA, N.CODIGO_FORNECEDOR FORNECEDOR"
                + candidates + ") G",
            {a.inicio, a.fim, eventos.first, eventos.step, a.id});
    // The k-th group of the same order has the k-th event.
    execute(h,
            "INSERT INTO KAVRO_FIS.REINF_SERVICOS_TOMADOS (ID_REINF_SERVICOS_TOMADOS, ID_REINF_APURACAO,"
            " ID_REINF_EVENTO, SEQUENCIAL_ITEM_ENTRADA) SELECT ?3 + ?4 * ROW_NUMBER() OVER (ORDER BY N.CODIGO_EMPRESA,"
            " N.CODIGO_FORNECEDOR, I.SEQUENCIAL_ITEM_ENTRADA), ?5, ?6 + ?7 * DENSE_RANK() OVER (ORDER BY"
            " N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR), I.SEQUENCIAL_ITEM_ENTRADA"
                + candidates,
            {a.inicio, a.fim, links.first, links.step, a.id, eventos.first, eventos.step});
}

// R-1070: the processes the apportionment's data cite (services taken, rural sales and purchases,
// revenue contributions) that no kept R-1070 of the root declares; one event per process, one row
// per suspension of it.
void apurarProcessosJudiciais(Call& call)
{
    sqlite3* h = call.handle();
    const Apuracao a = apuracaoOf(h, idArgument(call, 0, "P_ID_REINF_APURACAO"));
    deleteFreeRows(h, a.id, "R1070", "REINF_APURACAO_PROCESSO", "ID_REINF_APURACAO_PROCESSO");
    const auto processos = select(
        h,
        "SELECT P.ID_REINF_PROCESSO, P.NUMERO_PROCESSO FROM KAVRO_FIS.REINF_PROCESSO P WHERE P.ID_REINF_PROCESSO IN"
        " (SELECT PS.ID_REINF_PROCESSO FROM KAVRO_FIS.REINF_PROCESSO_SUSPENSAO PS WHERE PS.ID_REINF_PROCESSO_SUSPENSAO "
        "IN"
        " (SELECT IP.ID_REINF_PROCESSO_SUSPENSAO FROM KAVRO_MAT.ITEM_ENTRADA_PROCESSO IP"
        " JOIN KAVRO_FIS.REINF_SERVICOS_TOMADOS ST ON ST.SEQUENCIAL_ITEM_ENTRADA = IP.SEQUENCIAL_ITEM_ENTRADA"
        " WHERE ST.ID_REINF_APURACAO = ?1"
        " UNION SELECT X.ID_REINF_PROCESSO_SUSPENSAO FROM KAVRO_FIS.REINF_2050_PROCESSO X"
        " JOIN KAVRO_FIS.REINF_2050_COMERCIALIZACAO C ON C.ID_REINF_2050_COMERCIALIZACAO = "
        "X.ID_REINF_2050_COMERCIALIZACAO"
        " JOIN KAVRO_FIS.REINF_2050 R ON R.ID_REINF_2050 = C.ID_REINF_2050 WHERE R.ID_REINF_APURACAO = ?1"
        " UNION SELECT X.ID_REINF_PROCESSO_SUSPENSAO FROM KAVRO_FIS.REINF_2055_PROCESSO X"
        " JOIN KAVRO_FIS.REINF_2055_AQUISICAO C ON C.ID_REINF_2055_AQUISICAO = X.ID_REINF_2055_AQUISICAO"
        " JOIN KAVRO_FIS.REINF_2055 R ON R.ID_REINF_2055 = C.ID_REINF_2055 WHERE R.ID_REINF_APURACAO = ?1"
        " UNION SELECT X.ID_REINF_PROCESSO_SUSPENSAO FROM KAVRO_FIS.REINF_2060_PROCESSO X"
        " JOIN KAVRO_FIS.REINF_2060_ATIVIDADE C ON C.ID_REINF_2060_ATIVIDADE = X.ID_REINF_2060_ATIVIDADE"
        " JOIN KAVRO_FIS.REINF_2060 R ON R.ID_REINF_2060 = C.ID_REINF_2060 WHERE R.ID_REINF_APURACAO = ?1))"
        " AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_APURACAO_PROCESSO RAP"
        " JOIN KAVRO_FIS.REINF_PROCESSO_SUSPENSAO S2 ON S2.ID_REINF_PROCESSO_SUSPENSAO = "
        "RAP.ID_REINF_PROCESSO_SUSPENSAO"
        " JOIN KAVRO_FIS.REINF_APURACAO A2 ON A2.ID_REINF_APURACAO = RAP.ID_REINF_APURACAO"
        " JOIN KAVRO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = A2.CODIGO_EMPRESA"
        " WHERE S2.ID_REINF_PROCESSO = P.ID_REINF_PROCESSO AND SUBSTR(\"KAVRO.SO_NUMERO\"(EM.CGC), 1, 8) = ?2 AND "
            + keptEvent("RAP.ID_REINF_EVENTO") + ") ORDER BY P.ID_REINF_PROCESSO",
        {a.id, a.root});
    for (const SqlRow& p : processos) {
        const std::int64_t evento = newEvent(h, a.id, "R1070", "Processo " + asText(p[1]));
        for (const SqlRow& s : select(h,
                                      "SELECT ID_REINF_PROCESSO_SUSPENSAO FROM KAVRO_FIS.REINF_PROCESSO_SUSPENSAO"
                                      " WHERE ID_REINF_PROCESSO = ?1 ORDER BY 1",
                                      {p[0]}))
            execute(h,
                    "INSERT INTO KAVRO_FIS.REINF_APURACAO_PROCESSO (ID_REINF_APURACAO_PROCESSO, ID_REINF_APURACAO,"
                    " ID_REINF_EVENTO, ID_REINF_PROCESSO_SUSPENSAO, TIPO_OPERACAO) VALUES (?1, ?2, ?3, ?4, 'I')",
                    {nextId(h, "KAVRO_FIS.SQ_REINF_APURACAO_PROCESSO"), a.id, evento, s[0]});
    }
}

// R-2055: the month's invoices of categories marked as rural-production purchases, not yet taken;
// one row and event per company and producer, one acquisition per indicator with the gross value
// and the FUNRURAL, GILRAT and SENAR withheld on the invoices.
void apurarProducaoRural(Call& call)
{
    sqlite3* h = call.handle();
    const Apuracao a = apuracaoOf(h, idArgument(call, 0, "P_ID_REINF_APURACAO"));
    deleteFreeRows(h, a.id, "R2055", "REINF_2055", "ID_REINF_2055");
    auto tax = [](const char* word) {
        return std::string(" (SELECT SUM(T.IMPOSTO_CREDITADO) FROM KAVRO_MAT.TRIBUTACAO_ENTRADA T JOIN "
                           "KAVRO_FIS.TIPO_IMPOSTO TI"
                           " ON TI.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO WHERE T.SEQUENCIAL_NOTA_ENTRADA ="
                           " N.SEQUENCIAL_NOTA_ENTRADA AND INSTR(UPPER(TI.DESCRICAO), '")
            + word + "') > 0)";
    };
    const auto notas = select(
        h,
        "SELECT N.CODIGO_EMPRESA, COALESCE(\"KAVRO.SO_NUMERO\"(ENT.CPF_CNPJ), \"KAVRO.SO_NUMERO\"(F.CGC)),"
        " C.IND_AQUISICAO, N.SEQUENCIAL_NOTA_ENTRADA, N.VALOR_TOTAL,"
            + tax("FUNRURAL") + "," + tax("RAT") + "," + tax("SENAR")
            + " FROM KAVRO_MAT.NOTA_ENTRADA N JOIN KAVRO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.CODIGO_CATEGORIA ="
              " N.CODIGO_CATEGORIA JOIN KAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR"
              " LEFT JOIN KAVRO_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = F.ID_ENTIDADE WHERE"
            + invoicesOfMonth(a)
            + " AND C.IND_AQUISICAO IS NOT NULL AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_2055_NOTA_ENTRADA X"
              " WHERE X.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) ORDER BY 1, 2, 3, 4",
        {a.inicio, a.fim});
    std::size_t i = 0;
    while (i < notas.size()) {
        const SqlValue empresa = notas[i][0], produtor = notas[i][1];
        const std::string inscricao = asText(produtor);
        const std::int64_t evento =
            newEvent(h, a.id, "R2055", "Empresa " + asText(empresa) + " / Produtor " + inscricao);
        const std::int64_t id2055 = nextId(h, "KAVRO_FIS.SQ_REINF_2055");
        execute(h,
                "INSERT INTO KAVRO_FIS.REINF_2055 (ID_REINF_2055, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,"
                " TIPO_INSCRICAO, NUMERO_INSCRICAO) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                {id2055, a.id, evento, empresa, std::int64_t(inscricao.size() == 11 ? 1 : 0), produtor});
        auto samePair = [&](std::size_t k) {
            return k < notas.size() && asText(notas[k][0]) == asText(empresa) && asText(notas[k][1]) == inscricao;
        };
        while (samePair(i)) {
            const std::string indicador = asText(notas[i][2]);
            double bruto = 0, cp = 0, gilrat = 0, senar = 0;
            for (; samePair(i) && asText(notas[i][2]) == indicador; ++i) {
                bruto += amount(notas[i][4]);
                cp += amount(notas[i][5]);
                gilrat += amount(notas[i][6]);
                senar += amount(notas[i][7]);
                execute(h,
                        "INSERT INTO KAVRO_FIS.REINF_2055_NOTA_ENTRADA (ID_REINF_2055_NOTA_ENTRADA, ID_REINF_2055,"
                        " SEQUENCIAL_NOTA_ENTRADA) VALUES (?1, ?2, ?3)",
                        {nextId(h, "KAVRO_FIS.SQ_REINF_2055_NOTA_ENTRADA"), id2055, notas[i][3]});
            }
            execute(h,
                    "INSERT INTO KAVRO_FIS.REINF_2055_AQUISICAO (ID_REINF_2055_AQUISICAO, ID_REINF_2055, IND_AQUISICAO,"
                    " VALOR_RECEITA_BRUTA, VALOR_CONTRIBUICAO, VALOR_CONTRIBUICAO_GILRAT, VALOR_CONTRIBUICAO_SENAR)"
                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                    {nextId(h, "KAVRO_FIS.SQ_REINF_2055_AQUISICAO"), id2055, std::int64_t(std::stoll(indicador)),
                     roundMoney(bruto), roundMoney(cp), roundMoney(gilrat), roundMoney(senar)});
        }
    }
}

// R-4010 and R-4020: one row per invoice of the month and withholding tax that the event declares,
// for suppliers that are individuals ('F') or legal entities ('J'), not yet in a row; one event per
// company and supplier. R-4020's pairs follow the detail form's rule for the row's nature.
void apurarCreditos(Call& call, const char* tipo, const std::string& table, const char* pessoa)
{
    sqlite3* h = call.handle();
    const Apuracao a = apuracaoOf(h, idArgument(call, 0, "P_ID_REINF_APURACAO"));
    deleteFreeRows(h, a.id, tipo, table, "ID_" + table);
    const bool pj = std::string(pessoa) == "J";
    const auto rows = select(
        h,
        "SELECT N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, T.CODIGO_TIPO_IMPOSTO, N.SEQUENCIAL_NOTA_ENTRADA, "
        "N.DATA_ENTRADA,"
        " F.CODIGO_NATUREZA_RENDIMENTO, N.VALOR_TOTAL, T.BASE_CALCULO, T.IMPOSTO_CREDITADO, TI.DESCRICAO, NR.TRIBUTO,"
        " (SELECT COUNT(*) FROM KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS NI WHERE NI.CODIGO_NATUREZA_RENDIMENTO ="
        " F.CODIGO_NATUREZA_RENDIMENTO AND NI.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO)"
        " FROM KAVRO_MAT.NOTA_ENTRADA N JOIN KAVRO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR"
        " LEFT JOIN KAVRO_VEN.ENTIDADE ENT ON ENT.ID_ENTIDADE = F.ID_ENTIDADE"
        " JOIN KAVRO_MAT.TRIBUTACAO_ENTRADA T ON T.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA"
        " JOIN KAVRO_FIS.TIPO_IMPOSTO TI ON TI.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO AND TI.RETENCAO_FONTE = 1"
        " LEFT JOIN KAVRO_FIS.NATUREZA_RENDIMENTOS NR ON NR.CODIGO_NATUREZA_RENDIMENTO = F.CODIGO_NATUREZA_RENDIMENTO"
        " WHERE"
            + invoicesOfMonth(a)
            + " AND COALESCE(ENT.TIPO_ENTIDADE, CASE WHEN LENGTH(\"KAVRO.SO_NUMERO\"(F.CGC)) = 11 THEN 'F' ELSE 'J'"
              " END) = ?3 AND NOT EXISTS (SELECT 1 FROM KAVRO_FIS."
            + table
            + " X WHERE X.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND X.CODIGO_TIPO_IMPOSTO ="
              " T.CODIGO_TIPO_IMPOSTO) ORDER BY N.CODIGO_EMPRESA, N.CODIGO_FORNECEDOR, N.DATA_ENTRADA, N.NUMERO_NOTA,"
              " T.CODIGO_TIPO_IMPOSTO",
        {a.inicio, a.fim, std::string(pessoa)});
    // Only the taxes the event declares: IR for individuals; IR, CSLL, COFINS, PIS/PASEP and their
    // aggregated withholding for legal entities. A row that starts a company and supplier starts
    // an event.
    std::vector<std::pair<const SqlRow*, bool>> declared;
    std::int64_t groups = 0;
    std::string group;
    for (const SqlRow& r : rows) {
        const std::string descricao = asText(r[9]);
        if (pj ? !retencoesR4020(descricao, "AGREG").algum() : !retencoesR4020(descricao, "").ir)
            continue;
        const std::string g = asText(r[0]) + "/" + asText(r[1]);
        declared.emplace_back(&r, g != group);
        if (g != group) {
            group = g;
            ++groups;
        }
    }
    if (declared.empty())
        return;
    // The ids NEXTVAL would give one by one, reserved in one block per sequence, and each insert
    // prepared once for the month: preparing it per row (with the number columns' triggers it
    // compiles) took most of the step's time.
    const IdBlock eventos = reserveIds(h, "SQ_REINF_EVENTO", groups);
    const IdBlock ids = reserveIds(h, ("SQ_" + table).c_str(), std::int64_t(declared.size()));
    KeptStatements& statements = call.session().statements;
    std::int64_t evento = eventos.first, id = ids.first;
    for (const auto& [row, starts] : declared) {
        const SqlRow& r = *row;
        if (starts) {
            evento += eventos.step;
            statements.select(h, insertEvent,
                              {evento, a.id, std::string(tipo),
                               "Empresa " + asText(r[0]) + " / Fornecedor " + asText(r[1]), SqlValue()});
        }
        id += ids.step;
        const double base = roundMoney(amount(r[7])), valor = roundMoney(amount(r[8]));
        if (!pj) {
            statements.select(
                h,
                "INSERT INTO KAVRO_FIS.REINF_4010 (ID_REINF_4010, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,"
                " CODIGO_TIPO_IMPOSTO, SEQUENCIAL_NOTA_ENTRADA, DATA, CODIGO_FORNECEDOR, CODIGO_NATUREZA_RENDIMENTO,"
                " VALOR_BRUTO, RENDIMENTO_TRIBUTAVEL, VALOR_IR) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, "
                "?12)",
                {id, a.id, evento, r[0], r[2], r[3], r[4], r[1], r[5], roundMoney(amount(r[6])), base, valor});
            continue;
        }
        // The form's rule: no pair when the tax type is not one of the nature's.
        const RetencoesR4020 pares =
            integer(r[11]) > 0 ? retencoesR4020(asText(r[9]), asText(r[10])) : RetencoesR4020{};
        auto pair = [&](bool on) { return on ? std::pair{base, valor} : std::pair{0.0, 0.0}; };
        const auto ir = pair(pares.ir), agregado = pair(pares.agregado), csll = pair(pares.csll),
                   cofins = pair(pares.cofins), pis = pair(pares.pisPasep);
        statements.select(
            h,
            "INSERT INTO KAVRO_FIS.REINF_4020 (ID_REINF_4020, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA,"
            " CODIGO_TIPO_IMPOSTO, SEQUENCIAL_NOTA_ENTRADA, DATA, CODIGO_FORNECEDOR, CODIGO_NATUREZA_RENDIMENTO,"
            " VALOR_BRUTO, BASE_IR, VALOR_IR, BASE_AGREGADO, VALOR_AGREGADO, BASE_CSLL, VALOR_CSLL, BASE_COFINS,"
            " VALOR_COFINS, BASE_PIS_PASEP, VALOR_PIS_PASEP) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11,"
            " ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)",
            {id,
             a.id,
             evento,
             r[0],
             r[2],
             r[3],
             r[4],
             r[1],
             r[5],
             roundMoney(amount(r[6])),
             ir.first,
             ir.second,
             agregado.first,
             agregado.second,
             csll.first,
             csll.second,
             cofins.first,
             cofins.second,
             pis.first,
             pis.second});
    }
}

void apurarCreditoPessoaFisica(Call& call) { apurarCreditos(call, "R4010", "REINF_4010", "F"); }
void apurarCreditoPessoaJuridica(Call& call) { apurarCreditos(call, "R4020", "REINF_4020", "J"); }

// Closings and the reopening: one pending row unless one is pending or processing. The 2000
// series' closing also waits while its reopening (R2098) waits for the authority; the R-4099
// closing and reopening share their kind, so a waiting reopening holds its closing back already.
void closingEvent(Call& call, const char* tipo, const char* texto)
{
    sqlite3* h = call.handle();
    const Apuracao a = apuracaoOf(h, idArgument(call, 0, "P_ID_REINF_APURACAO"));
    const bool fechamento2000 = std::string(tipo) == "R2099";
    if (count(h,
              "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO E WHERE E.ID_REINF_APURACAO = ?1"
              " AND ((E.TIPO_EVENTO = ?2 AND E.SITUACAO_RFB IN ('NE', 'P'))"
              "   OR (?3 = 1 AND E.TIPO_EVENTO = 'R2098' AND (E.SITUACAO_RFB = 'P' OR (E.SITUACAO_RFB = 'NE' AND "
                  + postedUnanswered("E") + "))))",
              {a.id, std::string(tipo), std::int64_t(fechamento2000 ? 1 : 0)})
        == 0)
        newEvent(h, a.id, tipo, texto);
}

void gerarEventoR2098(Call& call) { closingEvent(call, "R2098", "Reabertura dos eventos periódicos"); }
void gerarEventoR2099(Call& call) { closingEvent(call, "R2099", "Fechamento dos eventos periódicos"); }
void gerarEventoR4099(Call& call) { closingEvent(call, "R4099", "Fechamento dos eventos da série 4000"); }

// The local reopening undoes what the closing generated: its unsent rows go and the user-entered
// data lose their link. What was sent, the exclusions and the families apportioned by their own
// buttons stay.
void reabrirApuracao(Call& call)
{
    sqlite3* h = call.handle();
    const Apuracao a = apuracaoOf(h, idArgument(call, 0, "P_ID_REINF_APURACAO"));
    const std::pair<const char*, const char*> generated[] = {{"R1000", nullptr},      {"R1050", "REINF_1050"},
                                                             {"R1070", nullptr},      {"R2050", "REINF_2050"},
                                                             {"R2060", "REINF_2060"}, {"R4040", "REINF_4040"},
                                                             {"R4080", "REINF_4080"}, {"R2099", nullptr},
                                                             {"R4099", nullptr}};
    for (const auto& [tipo, table] : generated) {
        const std::vector<SqlValue> binds = {a.id, std::string(tipo)};
        if (table)
            execute(h,
                    std::string("UPDATE KAVRO_FIS.") + table
                        + " SET ID_REINF_EVENTO = NULL WHERE ID_REINF_APURACAO = ?1" + " AND ID_REINF_EVENTO IN ("
                        + freeEvents() + ")",
                    binds);
        else if (std::string(tipo) == "R1070")
            execute(
                h,
                "DELETE FROM KAVRO_FIS.REINF_APURACAO_PROCESSO WHERE ID_REINF_APURACAO = ?1 AND ID_REINF_EVENTO IN ("
                    + freeEvents() + ")",
                binds);
        deleteFreeEvents(h, a.id, tipo);
    }
}

struct Signature {
    const char* name;
    RoutineKind kind;
    int argCount;
    void (*body)(Call&) = nullptr; // null: not yet computed
};

// Procedures take P_ID_REINF_APURACAO first; the exclusions add P_ID_REINF_EVENTO, GERAREVENTOEXCLUSAO
// P_TIPO_EVENTO; the releases take only P_ID_REINF_EVENTO.
constexpr Signature signatures[] = {
    {"GERAREVENTOR1000", RoutineKind::Procedure, 1, &gerarEventoR1000},
    {"APURARENTIDADESLIGADAS", RoutineKind::Procedure, 1, &eventsOfUserRows<r1050Rows>},
    {"APURARPROCESSOSJUDICIAIS", RoutineKind::Procedure, 1, &apurarProcessosJudiciais},
    {"APURARSERVICOSTOMADOS", RoutineKind::Procedure, 1, &apurarServicosTomados},
    {"GERAREVENTOR2050", RoutineKind::Procedure, 1, &eventsOfUserRows<r2050Rows>},
    {"APURARPRODUCAORURAL", RoutineKind::Procedure, 1, &apurarProducaoRural},
    {"GERAREVENTOR2060", RoutineKind::Procedure, 1, &eventsOfUserRows<r2060Rows>},
    {"APURARCREDITOPESSOAFISICA", RoutineKind::Procedure, 1, &apurarCreditoPessoaFisica},
    {"APURARCREDITOPESSOAJURIDICA", RoutineKind::Procedure, 1, &apurarCreditoPessoaJuridica},
    {"GERAREVENTOR4040", RoutineKind::Procedure, 1, &eventsOfUserRows<r4040Rows>},
    {"GERAREVENTOR4080", RoutineKind::Procedure, 1, &eventsOfUserRows<r4080Rows>},
    {"GERAREVENTOR2098", RoutineKind::Procedure, 1, &gerarEventoR2098},
    {"GERAREVENTOR2099", RoutineKind::Procedure, 1, &gerarEventoR2099},
    {"GERAREVENTOR4099", RoutineKind::Procedure, 1, &gerarEventoR4099},
    {"REABRIRAPURACAO", RoutineKind::Procedure, 1, &reabrirApuracao},
    {"GERAREVENTOEXCLUSAOR2010", RoutineKind::Procedure, 1, &exclusionOfAllR2010},
    {"GERAREVENTOEXCLUSAOR1050", RoutineKind::Procedure, 2, &exclusionOfOne<R1050>},
    {"GERAREVENTOEXCLUSAOR2050", RoutineKind::Procedure, 2, &exclusionOfOne<R2050>},
    {"GERAREVENTOEXCLUSAOR2055", RoutineKind::Procedure, 2, &exclusionOfOne<R2055>},
    {"GERAREVENTOEXCLUSAOR2060", RoutineKind::Procedure, 2, &exclusionOfOne<R2060>},
    {"GERAREVENTOEXCLUSAOR4010", RoutineKind::Procedure, 2, &exclusionOfOne<R4010>},
    {"GERAREVENTOEXCLUSAOR4020", RoutineKind::Procedure, 2, &exclusionOfOne<R4020>},
    {"GERAREVENTOEXCLUSAOR4040", RoutineKind::Procedure, 2, &exclusionOfOne<R4040>},
    {"GERAREVENTOEXCLUSAOR4080", RoutineKind::Procedure, 2, &exclusionOfOne<R4080>},
    {"GERAREVENTOEXCLUSAO", RoutineKind::Procedure, 2, &exclusionOfKind},
    {"LIBERARR2010EXCLUIDO", RoutineKind::Procedure, 1, &releaseR2010},
    {"LIBERARR2050EXCLUIDO", RoutineKind::Procedure, 1, &releaseR2050},
    {"LIBERARR2055EXCLUIDO", RoutineKind::Procedure, 1, &releaseR2055},
    {"LIBERARR2060EXCLUIDO", RoutineKind::Procedure, 1, &releaseR2060},
    {"LIBERARR4010EXCLUIDO", RoutineKind::Procedure, 1, &releaseR4010},
    {"LIBERARR4020EXCLUIDO", RoutineKind::Procedure, 1, &releaseR4020},
    {"LIBERARR4040EXCLUIDO", RoutineKind::Procedure, 1, &releaseR4040},
    {"LIBERARR4080EXCLUIDO", RoutineKind::Procedure, 1, &releaseR4080},
    {"BUSCAVERSAOREINF", RoutineKind::Function, 1, &buscaVersaoReinf},
    {"BUSCACODIGOVERSAOREINF", RoutineKind::Function, 1, &buscaCodigoVersaoReinf},
    {"PRIMEIRAAPURACAOSEMMOVTO", RoutineKind::Function, 1, &primeiraApuracaoSemMovto},
    {"PRIMEIRATRANSMISSAOR1000", RoutineKind::Function, 2, &primeiraTransmissaoR1000},
    {"HABILITARDADOSCONTRIBUINTE", RoutineKind::Function, 2, &contributorOpen},
    {"HABILITARVALIDADECONTRIBUINTE", RoutineKind::Function, 2, &contributorOpen},
};

} // namespace

std::vector<std::string> pendingReinfRoutines()
{
    std::vector<std::string> names;
    for (const Signature& s : signatures)
        if (!s.body)
            names.push_back(std::string(packageName) + s.name);
    return names;
}

std::vector<Routine> reinfApuracaoPackage()
{
    std::vector<Routine> routines;
    for (const Signature& s : signatures) {
        const std::string name = std::string(packageName) + s.name;
        if (s.body)
            routines.push_back({name, s.kind, s.argCount, s.body});
        else
            routines.push_back({name, s.kind, s.argCount, [name](Call&) {
                                    throw RoutineError("ORA-20999: " + name
                                                       + " ainda não calculado neste banco de dados.");
                                }});
    }
    return routines;
}

} // namespace erpdb
