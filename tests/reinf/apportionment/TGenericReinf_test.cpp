// The event store on an in-memory ERP database through the library context's "data_base".
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/core/Errors.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "reinf/apportionment/TGenericReinf.h"
#include "support/LibraryFixture.h"

namespace {

using reinf::EnumTipoEvento;
using reinf::TGenericReinf;

class TGenericReinfTest : public testing_support::LibraryFixture {
protected:
    void SetUp() override
    {
        attached();
        sql("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (1, 'Kavro', "
            "'11.222.333/0001-81', 'SP')");
        sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL) VALUES "
            "(7, 1, '2026-11-01 00:00:00'), (8, 1, '2026-12-01 00:00:00')");
    }
    void evento(std::int64_t id, std::int64_t apuracao, const char* tipo, const char* situacao,
                erpdb::SqlValue referencia = {})
    {
        sql("INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO, "
            "SITUACAO_RFB, ID_REINF_EVENTO_REFERENCIA) VALUES (?1, ?2, ?3, 'N', ?4, ?5)",
            {id, apuracao, tipo, situacao, referencia});
    }
    // The stored columns of one row, "<NULL>" for NULL, joined by "|".
    std::string row(std::int64_t id, const char* columns)
    {
        const auto r =
            rows(std::string("SELECT ") + columns + " FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = ?1", {id});
        if (r.size() != 1)
            return "<" + std::to_string(r.size()) + " rows>";
        std::string text;
        for (const auto& v : r[0])
            text += (text.empty() ? "" : "|") + (erpdb::isNull(v) ? std::string("<NULL>") : erpdb::asText(v));
        return text;
    }
    int openStatements()
    {
        int n = 0;
        for (sqlite3_stmt* s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
            ++n;
        return n;
    }
    TGenericReinf& store() { return TGenericReinf::getInstance(); }
};

TEST_F(TGenericReinfTest, KindsConvertBothWays)
{
    // Every kind in the enumeration's order with its stored code.
    const char* codes[] = {"R1000", "R1050", "R1070", "R2010", "R2020", "",      "",      "R2050", "R2055", "R2060",
                           "",      "R2098", "R2099", "",      "R4010", "R4020", "R4040", "R4080", "R4099", "R9000"};
    for (int i = 0; i < 20; ++i) {
        const auto kind = static_cast<EnumTipoEvento>(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(store().tipoEventoStr(kind), QString::fromLatin1(codes[i]));
        if (*codes[i]) {
            EXPECT_EQ(store().tipoEvento(store().tipoEventoStr(kind)), kind);
        }
    }

    struct Case {
        const char* text;
        EnumTipoEvento kind;
    };
    const Case cases[] = {{"R-4099", EnumTipoEvento::teR4099},
                          {"R2060", EnumTipoEvento::teR2060},
                          {"2010", EnumTipoEvento::teR2010},
                          {" r-1000 ", EnumTipoEvento::teR1000},
                          {"R9000", EnumTipoEvento::teR9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(store().tipoEvento(QString::fromLatin1(c.text)), c.kind);
    }
    // No digits, too many digits, a number naming no kind, a kind without stored code.
    for (const char* text : {"", "R-", "evento", "R99999999999", "R1234", "R2070", "R-3010"}) {
        SCOPED_TRACE(text);
        try {
            store().tipoEvento(QString::fromLatin1(text));
            ADD_FAILURE() << "converted";
        } catch (const core::Error& e) {
            EXPECT_STREQ(e.what(), "Não foi possivel converter o texto do tipo de evento");
        }
    }
}

TEST_F(TGenericReinfTest, NovoEventoInsertsAPendingRow)
{
    const std::int64_t first = store().novoEvento(7, EnumTipoEvento::teR2099, QStringLiteral("Fechamento"), QString());
    const std::int64_t second = store().novoEvento(7, EnumTipoEvento::teR9000, QString(), QString::number(first));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    const char* columns = "ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_EVENTO, SITUACAO_RFB, REFERENCIA, "
                          "ID_REINF_EVENTO_REFERENCIA, NUMERO_PROTOCOLO, MENSAGEM";
    EXPECT_EQ(row(first, columns), "7|R2099|N|NE|Fechamento|<NULL>|<NULL>|<NULL>");
    EXPECT_EQ(row(second, columns), "7|R9000|N|NE|<NULL>|1|<NULL>|<NULL>");
    EXPECT_EQ(store().eventoAutorizadoNaReceita(7, EnumTipoEvento::teR2099), 0);
}

TEST_F(TGenericReinfTest, WritesJoinTheCallersTransaction)
{
    db::Database& database = context->dataModule().Database1;
    database.StartTransaction();
    const std::int64_t id = store().novoEvento(7, EnumTipoEvento::teR1000, QString(), QString());
    store().atualizarEvento(id, QStringLiteral("1.2"), QStringLiteral("ok"), serverClock->now(), QString(), QString(),
                            QStringLiteral("A"), QStringLiteral("9.9"));
    EXPECT_EQ(store().eventoAutorizadoNaReceita(7, EnumTipoEvento::teR1000), id);
    EXPECT_TRUE(database.InTransaction());
    database.Rollback();
    EXPECT_EQ(row(id, "TIPO_EVENTO"), "<0 rows>");

    // Without a transaction of the caller's, none is left open.
    store().novoEvento(7, EnumTipoEvento::teR1000, QString(), QString());
    EXPECT_FALSE(database.InTransaction());
    EXPECT_NE(sqlite3_get_autocommit(handle), 0);
}

TEST_F(TGenericReinfTest, AtualizarEventoRecordsASendOrQueryResult)
{
    evento(5, 7, "R2010", "NE");
    const QString envio = QStringLiteral("<envio>") + QString(5000, u'x') + QStringLiteral("</envio>");
    store().atualizarEvento(5, QStringLiteral("1.202612.000123"), QStringLiteral("<retorno/>"),
                            core::EncodeDateTime(2026, 12, 14, 9, 15, 30), envio, QStringLiteral("<retorno/>"),
                            QStringLiteral("P"), QStringLiteral("9.1"));
    EXPECT_EQ(row(5, "NUMERO_PROTOCOLO, NUMERO_RECIBO, DATA_TRANSMISSAO, SITUACAO_RFB, MENSAGEM, XML_RETORNO"),
              "1.202612.000123|9.1|2026-12-14 09:15:30|P|<retorno/>|<retorno/>");
    EXPECT_EQ(row(5, "LENGTH(XML_ENVIO)"), std::to_string(envio.size()));

    struct Case {
        const char* what;
        const char* protocolo;
        const char* mensagem;
        core::TDateTime data;
        const char* xmlEnvio;
        const char* xmlRetorno;
        const char* situacao;
        const char* recibo;
        const char* expected; // protocol|receipt|date|state|message|sent|returned
    };
    const Case cases[] = {
        {"a query result keeps protocol, receipt and both XML", "", "MS0001 - erro",
         core::EncodeDateTime(2026, 12, 15, 8, 0, 0), "", "", "NE", "",
         "1.202612.000123|9.1|2026-12-15 08:00:00|NE|MS0001 - erro|<envio>|<retorno/>"},
        {"date 0 stores today at midnight, empty state and message are written", "", "", core::TDateTime(0), "", "", "",
         "", "1.202612.000123|9.1|2026-12-15 00:00:00|<NULL>|<NULL>|<envio>|<retorno/>"},
        {"a negative date is no date either", "", "m", core::TDateTime(-3), "", "", "A", "",
         "1.202612.000123|9.1|2026-12-15 00:00:00|A|m|<envio>|<retorno/>"},
        {"new protocol and receipt, only the returned XML", "1.202612.000999", "ok",
         core::EncodeDateTime(2026, 12, 15, 11, 1, 2), "", "<novo/>", "A", "9.2",
         "1.202612.000999|9.2|2026-12-15 11:01:02|A|ok|<envio>|<novo/>"},
        {"only the sent XML", "", "ok", core::EncodeDateTime(2026, 12, 15, 11, 1, 2), "<outro/>", "", "A", "",
         "1.202612.000999|9.2|2026-12-15 11:01:02|A|ok|<outro/>|<novo/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store().atualizarEvento(5, QString::fromUtf8(c.protocolo), QString::fromUtf8(c.mensagem), c.data,
                                QString::fromUtf8(c.xmlEnvio), QString::fromUtf8(c.xmlRetorno),
                                QString::fromUtf8(c.situacao), QString::fromUtf8(c.recibo));
        EXPECT_EQ(row(5,
                      "NUMERO_PROTOCOLO, NUMERO_RECIBO, DATA_TRANSMISSAO, SITUACAO_RFB, MENSAGEM, "
                      "SUBSTR(XML_ENVIO, 1, INSTR(XML_ENVIO, '>')), XML_RETORNO"),
                  c.expected);
    }
}

TEST_F(TGenericReinfTest, EventoAutorizadoNaReceitaCountsOnlyUnreferencedAuthorizedRows)
{
    EXPECT_EQ(store().eventoAutorizadoNaReceita(7, EnumTipoEvento::teR2099), 0); // no rows at all
    evento(20, 7, "R2099", "A");
    evento(21, 7, "R9000", "NE", std::int64_t(20)); // the exclusion hides the row, whatever its state
    evento(22, 7, "R2099", "NE");
    evento(23, 7, "R2099", "P");
    evento(24, 8, "R2099", "A"); // another apportionment
    evento(25, 7, "R4099", "A"); // another kind
    EXPECT_EQ(store().eventoAutorizadoNaReceita(7, EnumTipoEvento::teR2099), 0);
    evento(31, 7, "R2099", "A");
    evento(30, 7, "R2099", "A");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store().eventoAutorizadoNaReceita(7, EnumTipoEvento::teR2099), 30);
    EXPECT_EQ(store().eventoAutorizadoNaReceita(8, EnumTipoEvento::teR2099), 24);
    EXPECT_EQ(store().eventoAutorizadoNaReceita(7, EnumTipoEvento::teR4099), 25);
    EXPECT_EQ(store().eventoAutorizadoNaReceita(7, EnumTipoEvento::teR2070), 0); // no stored code
}

TEST_F(TGenericReinfTest, ExcluirEventoNaoEnviadoDeletesOnlyPendingRowsOfTheKind)
{
    evento(40, 7, "R4010", "NE");
    evento(41, 7, "R4010", "P");
    evento(42, 7, "R4010", "A");
    evento(43, 7, "R4020", "NE");
    evento(44, 8, "R4010", "NE");
    store().excluirEventoNaoEnviado(7, EnumTipoEvento::teR4010);
    EXPECT_EQ(rows("SELECT ID_REINF_EVENTO FROM KAVRO_FIS.REINF_EVENTO ORDER BY 1").size(), 4u);
    EXPECT_EQ(row(40, "SITUACAO_RFB"), "<0 rows>");
}

TEST_F(TGenericReinfTest, GetDataSetGivesAnUnopenedQueryOnTheSharedDatabase)
{
    evento(50, 7, "R1050", "NE");
    std::unique_ptr<db::Query> query = store().getDataSet(
        QStringLiteral("SELECT TIPO_EVENTO FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = :id"));
    EXPECT_FALSE(query->Active());
    query->ParamByName(QStringLiteral("id")).setAsInteger(50);
    query->Open();
    EXPECT_EQ(query->FieldByName(QStringLiteral("TIPO_EVENTO")).AsString(), QStringLiteral("R1050"));
    EXPECT_EQ(&TGenericReinf::getInstance(), &store());
}

TEST_F(TGenericReinfTest, DatabaseErrorsReachTheCallerAndNoStatementStaysOpen)
{
    const int before = openStatements();
    // No such apportionment: the foreign key refuses the row.
    EXPECT_THROW(store().novoEvento(99, EnumTipoEvento::teR1000, QString(), QString()), db::EDatabaseError);
    // A kind without a stored code cannot be stored.
    EXPECT_THROW(store().novoEvento(7, EnumTipoEvento::teR2070, QString(), QString()), db::EDatabaseError);
    evento(60, 7, "R2010", "NE");
    // A state the store does not know.
    EXPECT_THROW(store().atualizarEvento(60, QString(), QString(), core::TDateTime(1), QString(), QString(),
                                         QStringLiteral("X"), QString()),
                 db::EDatabaseError);
    EXPECT_EQ(row(60, "SITUACAO_RFB"), "NE");
    store().atualizarEvento(60, QString(), QString(), core::TDateTime(1), QString(), QString(), QStringLiteral("NE"),
                            QString());
    store().eventoAutorizadoNaReceita(7, EnumTipoEvento::teR2010);
    store().excluirEventoNaoEnviado(7, EnumTipoEvento::teR2010);
    EXPECT_EQ(openStatements(), before);
}

} // namespace
