#pragma once
// The demo's March with its invoices copied day for day to a large month, and the whole recompute
// of a month as one write of a data folder: the large month of the benchmarks and tests.
#include <algorithm>
#include <cstdint>
#include <string>

#include <sqlite3.h>

#include "erpdb/Sql.h"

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

} // namespace bench
