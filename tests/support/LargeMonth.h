#pragma once
// The demo's March with its invoices copied day for day to a large month, and the whole recompute
// of a month as one write of a data folder: the large month of the benchmarks and tests; a copy
// of a data folder that sessions have open.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <QString>

#include <sqlite3.h>

#include "erpdb/Database.h"
#include "erpdb/DemoDatabase.h"
#include "erpdb/Sql.h"
#include "platform/db/NativeHandle.h"

namespace bench {

inline constexpr const char* inMarch =
    "N.DATA_ENTRADA >= '2024-03-01 00:00:00' AND N.DATA_ENTRADA < '2024-04-01 00:00:00'";

// The demo month's March invoices (with their items, taxes and suspended retentions) copied day
// for day, each copy a day later than the one before within March, until the month has at least
// `items` items; returns the items it has.
inline int copyMarch(sqlite3* h, int items)
{
    const std::string march = std::string(" FROM KAVRO_MAT.NOTA_ENTRADA N WHERE ") + inMarch;
    const auto own =
        erpdb::select(h,
                      "SELECT COUNT(*), (SELECT MAX(SEQUENCIAL_ITEM_ENTRADA) + 1 FROM KAVRO_MAT.ITEM_ENTRADA)"
                      " FROM KAVRO_MAT.ITEM_ENTRADA I JOIN KAVRO_MAT.NOTA_ENTRADA N"
                      " ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA WHERE "
                          + std::string(inMarch));
    const std::int64_t perCopy = std::get<std::int64_t>(own.at(0).at(0));
    // Every key of a copy is the original's plus a multiple of a step above every key there is.
    const std::int64_t step = std::max<std::int64_t>(1000, std::get<std::int64_t>(own.at(0).at(1)));
    const std::int64_t copies = (items + perCopy - 1) / perCopy - 1;
    const std::string numbered = "WITH RECURSIVE C(K) AS (SELECT 1 UNION ALL SELECT K + 1 FROM C WHERE K < ?1) ";
    const std::string day = "printf('2024-03-%02d', (CAST(SUBSTR(N.DATA_ENTRADA, 9, 2) AS INTEGER) - 1 + C.K) % 31 + 1)"
                            " || SUBSTR(N.DATA_ENTRADA, 11)";
    erpdb::executeScript(h, "BEGIN");
    erpdb::execute(
        h,
        numbered
            + "INSERT INTO KAVRO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA,"
              " CODIGO_FORNECEDOR, CODIGO_CATEGORIA, ESPECIE, SERIE, NUMERO_NOTA, DATA_EMISSAO, DATA_ENTRADA,"
              " VALOR_TOTAL) SELECT N.SEQUENCIAL_NOTA_ENTRADA + C.K * ?2, N.CODIGO_EMPRESA,"
              " N.CODIGO_FORNECEDOR, N.CODIGO_CATEGORIA, N.ESPECIE, N.SERIE, N.NUMERO_NOTA + C.K * ?2, "
            + day + ", " + day + ", N.VALOR_TOTAL FROM C, KAVRO_MAT.NOTA_ENTRADA N WHERE " + inMarch,
        {copies, step});
    erpdb::execute(h,
                   numbered
                       + "INSERT INTO KAVRO_MAT.ITEM_ENTRADA SELECT I.SEQUENCIAL_ITEM_ENTRADA + C.K * ?2,"
                         " I.SEQUENCIAL_NOTA_ENTRADA + C.K * ?2, I.CODIGO_MATERIAL, I.VALOR_TOTAL,"
                         " I.PREV_POSSUI_CONTRIBUICAO, I.CODIGO_TIPO_SERVICO, I.PREV_BASE_CALCULO, I.PREV_ALIQUOTA,"
                         " I.PREV_RETENCAO_PRINCIPAL, I.PREV_RETENCAO_SUBCONTRATADO, I.PREV_BASE_15_ANOS,"
                         " I.PREV_ALIQUOTA_15_ANOS, I.PREV_BASE_20_ANOS, I.PREV_ALIQUOTA_20_ANOS, I.PREV_BASE_25_ANOS,"
                         " I.PREV_ALIQUOTA_25_ANOS, I.PREV_RETENCAO_ADICIONAL FROM C, KAVRO_MAT.ITEM_ENTRADA I"
                         " JOIN KAVRO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA"
                         " WHERE "
                       + inMarch,
                   {copies, step});
    erpdb::execute(h,
                   numbered
                       + "INSERT INTO KAVRO_MAT.TRIBUTACAO_ENTRADA SELECT T.SEQUENCIAL_NOTA_ENTRADA + C.K * ?2,"
                         " T.CODIGO_TIPO_IMPOSTO, T.BASE_CALCULO, T.ALIQUOTA, T.IMPOSTO_CREDITADO FROM C,"
                         " KAVRO_MAT.TRIBUTACAO_ENTRADA T JOIN KAVRO_MAT.NOTA_ENTRADA N"
                         " ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA WHERE "
                       + inMarch,
                   {copies, step});
    erpdb::execute(h,
                   numbered
                       + "INSERT INTO KAVRO_MAT.ITEM_ENTRADA_PROCESSO SELECT P.ID_ITEM_ENTRADA_PROCESSO + C.K * ?2,"
                         " P.SEQUENCIAL_ITEM_ENTRADA + C.K * ?2, P.ID_REINF_PROCESSO_SUSPENSAO, P.TIPO, P.VALOR FROM C,"
                         " KAVRO_MAT.ITEM_ENTRADA_PROCESSO P JOIN KAVRO_MAT.ITEM_ENTRADA I"
                         " ON I.SEQUENCIAL_ITEM_ENTRADA = P.SEQUENCIAL_ITEM_ENTRADA JOIN KAVRO_MAT.NOTA_ENTRADA N"
                         " ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA WHERE "
                       + inMarch,
                   {copies, step});
    erpdb::executeScript(h, "COMMIT");
    return int(perCopy * (copies + 1));
}

inline std::int64_t marchOf(sqlite3* h)
{
    return std::get<std::int64_t>(erpdb::select(h,
                                                "SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO"
                                                " WHERE CODIGO_EMPRESA = 1 AND DATA_INICIAL = '2024-03-01 00:00:00'")
                                      .at(0)
                                      .at(0));
}

// The recompute of a month, as "Apurar" of every family and the closing run it: one write
// transaction, which holds the folder's write lock from its first statement to its commit.
inline void recomputeMonth(sqlite3* h, std::int64_t month)
{
    erpdb::executeScript(h, "BEGIN IMMEDIATE");
    for (const char* p : {"APURARSERVICOSTOMADOS", "APURARPRODUCAORURAL", "APURARCREDITOPESSOAFISICA",
                          "APURARCREDITOPESSOAJURIDICA", "GERAREVENTOR1000", "APURARENTIDADESLIGADAS",
                          "APURARPROCESSOSJUDICIAIS", "GERAREVENTOR2050", "GERAREVENTOR4040", "GERAREVENTOR4080",
                          "GERAREVENTOR2060", "GERAREVENTOR2099", "GERAREVENTOR4099"})
        erpdb::select(h, std::string("SELECT \"KAVRO_FIS.PKG_REINF_APURACAO.") + p + "\"(?1)", {month});
    erpdb::executeScript(h, "COMMIT");
}

/// A data folder holding the demo with its March copied to at least `items` items and computed.
struct LargeMonthFolder {
    std::int64_t march = 0;
    int items = 0;
};

inline LargeMonthFolder makeLargeMonthFolder(const std::filesystem::path& folder, int items)
{
    const QString path = QString::fromStdString(folder.string());
    erpdb::createDemoDatabase(path);
    db::OwnedHandle h(erpdb::openDatabase(path));
    LargeMonthFolder month;
    month.items = copyMarch(h.get(), items);
    month.march = marchOf(h.get());
    recomputeMonth(h.get(), month.march);
    return month;
}

/// `to` made afresh as a copy of the data folder `from`, which sessions may have open: its database
/// file copied page for page by SQLite's backup from what the last commit left (a copy of the
/// files could take a WAL half written, or miss what is still in it), in WAL mode as the folder is;
/// the folder's other files as they are.
inline void copyFolder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    struct Closer {
        void operator()(sqlite3* h) const noexcept { sqlite3_close_v2(h); }
    };
    using Connection = std::unique_ptr<sqlite3, Closer>;
    const auto fail = [&](const std::string& what, sqlite3* h) {
        throw std::runtime_error("copying " + from.string() + " to " + to.string() + ": " + what + ": "
                                 + (h ? sqlite3_errmsg(h) : "out of memory"));
    };
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    const auto file = [](const std::filesystem::path& folder) {
        return erpdb::mainFilePath(QString::fromStdString(folder.string())).toStdString();
    };
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(file(from).c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const Connection source(raw);
    if (opened != SQLITE_OK)
        fail("opening", source.get());
    sqlite3_busy_timeout(source.get(), 10000); // a reader waits only while another session recovers the WAL
    const int created = sqlite3_open_v2(file(to).c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const Connection copy(raw);
    if (created != SQLITE_OK)
        fail("creating", copy.get());
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    if (!backup)
        fail("backup", copy.get());
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        fail("backup", copy.get());
    // The backup leaves the copy in the journal mode of a new file.
    sqlite3_stmt* wal = nullptr;
    if (sqlite3_prepare_v2(copy.get(), "PRAGMA journal_mode = WAL", -1, &wal, nullptr) != SQLITE_OK)
        fail("WAL mode", copy.get());
    const bool inWal = sqlite3_step(wal) == SQLITE_ROW
        && std::string(reinterpret_cast<const char*>(sqlite3_column_text(wal, 0))) == "wal";
    sqlite3_finalize(wal);
    if (!inWal)
        fail("WAL mode", copy.get());
    // What else the folder holds beside its database is never written while it is open.
    const std::string database = std::filesystem::path(file(from)).filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind(database, 0) != 0)
            std::filesystem::copy_file(entry.path(), to / name);
    }
}

} // namespace bench
