// KAVRO_FIS.PKG_REINF_APURACAO: the apportionment's package. Every name is registered. The version
// and contributor functions, the exclusion generators and the releases are computed here; the
// procedures that compute the events arrive with the engine and, until then, raise "not yet
// computed". The rules are listed in erpdb/README.md.
#include <cmath>
#include <string>

#include "erpdb/OraDate.h"
#include "erpdb/Routines.h"

namespace erpdb {

namespace {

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
    auto rows = select(call.handle(),
                       "SELECT VERSAO, CODIGO FROM KAVRO_FIS.REINF_VERSAO WHERE DATA_INICIO <= ?1"
                       " ORDER BY DATA_INICIO DESC LIMIT 1",
                       {at});
    if (rows.empty())
        rows = select(call.handle(), "SELECT VERSAO, CODIGO FROM KAVRO_FIS.REINF_VERSAO ORDER BY DATA_INICIO LIMIT 1");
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
void contributorOpen(Call& call)
{
    sqlite3* h = call.handle();
    if (firstR1000(h, companyArgument(call))) {
        call.resultInteger(1);
        return;
    }
    const auto apuracao = call.number(1);
    if (!apuracao) {
        call.resultInteger(0);
        return;
    }
    const std::int64_t id = std::llround(*apuracao);
    const auto changed =
        select(h, "SELECT DATA_ALTERACAO FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = ?1", {id});
    if (changed.empty() || isNull(changed[0][0])) {
        call.resultInteger(0);
        return;
    }
    const bool sentSince = count(h,
                                 "SELECT COUNT(*) FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = ?1"
                                 " AND TIPO_EVENTO = 'R1000' AND SITUACAO_RFB = 'A' AND DATA_TRANSMISSAO >= ?2",
                                 {id, changed[0][0]})
        > 0;
    call.resultInteger(sentSince ? 0 : 1);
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
    for (const SqlRow& row : select(h, sql, binds)) {
        const auto next = select(h, "SELECT \"NEXTVAL\"('KAVRO_FIS.SQ_REINF_EVENTO')");
        execute(h,
                "INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO,"
                " SITUACAO_EVENTO, SITUACAO_RFB, REFERENCIA, ID_REINF_EVENTO_REFERENCIA)"
                " VALUES (?1, ?2, 'R9000', 'N', 'NE', ?3, ?4)",
                {next.at(0).at(0), apuracao, "Exclusão do evento " + tipo + " " + asText(row[0]), row[0]});
    }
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

struct Signature {
    const char* name;
    RoutineKind kind;
    int argCount;
    void (*body)(Call&) = nullptr; // null: not yet computed
};

// Procedures take P_ID_REINF_APURACAO first; the exclusions add P_ID_REINF_EVENTO, GERAREVENTOEXCLUSAO
// P_TIPO_EVENTO; the releases take only P_ID_REINF_EVENTO.
constexpr Signature signatures[] = {
    {"GERAREVENTOR1000", RoutineKind::Procedure, 1},
    {"APURARENTIDADESLIGADAS", RoutineKind::Procedure, 1},
    {"APURARPROCESSOSJUDICIAIS", RoutineKind::Procedure, 1},
    {"APURARSERVICOSTOMADOS", RoutineKind::Procedure, 1},
    {"GERAREVENTOR2050", RoutineKind::Procedure, 1},
    {"APURARPRODUCAORURAL", RoutineKind::Procedure, 1},
    {"GERAREVENTOR2060", RoutineKind::Procedure, 1},
    {"APURARCREDITOPESSOAFISICA", RoutineKind::Procedure, 1},
    {"APURARCREDITOPESSOAJURIDICA", RoutineKind::Procedure, 1},
    {"GERAREVENTOR4040", RoutineKind::Procedure, 1},
    {"GERAREVENTOR4080", RoutineKind::Procedure, 1},
    {"GERAREVENTOR2098", RoutineKind::Procedure, 1},
    {"GERAREVENTOR2099", RoutineKind::Procedure, 1},
    {"GERAREVENTOR4099", RoutineKind::Procedure, 1},
    {"REABRIRAPURACAO", RoutineKind::Procedure, 1},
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
