// The traceability export's texts through the data-access layer on the stand-in ERP database:
// every query prepares with its named binds, the orders query keeps only the customers with
// traceability, and the service password never reaches a log, a message or a dump.
#include <memory>
#include <string>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/LeitorCarnesWS.h"
#include "contracts/partners/TraceabilityExport.h"
#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"
#include "platform/soap/SoapError.h"
#include "platform/soap/SoapMessage.h"

namespace {

// Distinctive enough that finding it in a log, message or dump can only mean that the password got
// there.
const char* const marker = "Marcador-Senha-7Q2x";

// Lets unique_ptr close the SQLite handle through the data-access layer. unique_ptr does not call
// it for a null pointer.
struct HandleCloser {
    void operator()(sqlite3* h) const { db::closeNativeHandle(h); }
};

// Two companies' customers, one shipment of three orders (two customers with traceability),
// boxes from two plants of which one has a database link.
const char* const fixture = R"(
INSERT INTO KAVRO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_ENTIDADE) VALUES
  (901, 901, 'Açougue Bom Corte', '11222333000181', 'J'),
  (902, 902, 'Mercado Sem Rastro', '22333444000190', 'J'),
  (903, 903, 'Churrascaria Brasa', '33444555000102', 'J');
INSERT INTO KAVRO_VEN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, RASTREABILIDADE) VALUES
  (1, 901, 1), (2, 902, 0), (3, 903, 1);
INSERT INTO KAVRO_VEN.ROMANEIO (CODIGO_EMPRESA, NUMERO_ROMANEIO, DATA_INICIO, DATA_FIM) VALUES (1, 500, '2024-03-04 00:00:00', '2024-03-05 00:00:00');
INSERT INTO KAVRO_VEN.PEDIDO (CODIGO_EMPRESA, NUMERO_PEDIDO, CODIGO_CLIENTE, NUMERO_ROMANEIO, DATA_PEDIDO) VALUES
  (1, 10, 1, 500, '2024-03-01 00:00:00'),
  (1, 11, 2, 500, '2024-03-01 00:00:00'),
  (1, 12, 3, 500, '2024-03-02 00:00:00'),
  (1, 13, 1, NULL, '2024-03-02 00:00:00');
INSERT INTO KAVRO_PEC.PECUARISTA (CODIGO_PECUARISTA, ID_ENTIDADE) VALUES (70, 901);
INSERT INTO KAVRO_PEC.PLANTA VALUES (1, 'Frigorífico Norte', '1234', 'LK_PLANTA_NORTE'), (2, 'Frigorífico Sul', '5678', NULL);
INSERT INTO KAVRO_PEC.FAZENDA VALUES (80, 70, 'Fazenda Boa Vista', 'Barretos', 'SP', 'BR123');
INSERT INTO KAVRO_PEC.LOTE_ABATE VALUES
  (1, 1, 1, 80, '2024-02-28 00:00:00', 2), (2, 1, 2, 80, '2024-02-29 00:00:00', 1);
INSERT INTO KAVRO_PEC.CARCACA VALUES (1, 1, 2, 250.5, 'M', 'A'), (2, 1, 1, 240.0, 'F', 'B'), (3, 2, 1, 230, 'M', 'A');
INSERT INTO KAVRO_PCP.DESOSSA VALUES (1, 1, 1, '2024-03-01 00:00:00'), (2, 1, 2, '2024-03-01 00:00:00');
INSERT INTO KAVRO_PCP.CAIXA VALUES
  (100, 1, 10, 1, 5001, 20.5, '2024-03-01 00:00:00', NULL),
  (101, 1, 10, 2, 5001, 19.75, '2024-03-01 00:00:00', NULL),
  (102, 1, 12, 1, 5002, 18, '2024-03-01 00:00:00', NULL);
INSERT INTO KAVRO_PCP.MATERIA_PRIMA_CAIXA VALUES (1, 100, '2024-02-28 00:00:00', '1234');
)";

// Gives each test its own in-memory database with the rows above, so nothing a test inserts is
// seen by another.
class TraceabilityExportTest : public testing::Test {
protected:
    void SetUp() override
    {
        handle.reset(erpdb::openMemoryDatabase());
        erpdb::executeScript(handle.get(), fixture);
        // The settings row is kept out of the script so that the password is bound as ?1 and not
        // written into SQL text.
        erpdb::execute(handle.get(),
                       "INSERT INTO KAVRO_VEN.PARAMETRO_RASTREABILIDADE VALUES (1, 1, 'rastro.example.com', "
                       "'/leitor', 'kavro', ?1, 'sif@example.com', 'Segue o lote')",
                       {std::string(marker)});
        database = std::make_unique<db::Database>("Data_Base");
        // The database works on the fixture's handle, so the tables and rows put in through the
        // handle above are the ones its queries see.
        database->attachHandle(handle.get());
    }

    // Returns a query with its text set but not yet prepared, bound or opened. It holds a plain
    // pointer to the database, so it must not outlive the fixture.
    std::unique_ptr<db::Query> query(const std::string& sql)
    {
        auto q = std::make_unique<db::Query>(database.get());
        q->SQL().setText(QString::fromStdString(sql));
        return q;
    }

    // Declared before database on purpose of lifetime: members are destroyed in reverse order, so
    // the database object goes before the handle it works on is closed.
    std::unique_ptr<sqlite3, HandleCloser> handle;
    std::unique_ptr<db::Database> database;
};

// Checks each text twice, once as plain text for its bind names and once against the tables.
TEST_F(TraceabilityExportTest, EveryQueryPreparesWithItsNamedBinds)
{
    // sql is a reference, so the rows use the texts of TraceabilityExport themselves. The bind
    // names are listed in the order in which the parser must return them.
    const struct {
        const char* name;
        const std::string& sql;
        QStringList binds;
    } rows[] = {
        {"companySettings", TraceabilityExport::companySettings, {"codigo_empresa"}},
        {"shipmentDates", TraceabilityExport::shipmentDates, {"codigo_empresa", "numero_romaneio"}},
        {"shipmentOrders", TraceabilityExport::shipmentOrders, {"codigo_empresa", "numero_romaneio"}},
        {"orderBoxes", TraceabilityExport::orderBoxes, {"codigo_empresa", "numero_pedido"}},
        {"slaughterLots", TraceabilityExport::slaughterLots, {"id_lote_abate"}},
        {"boxRawMaterial", TraceabilityExport::boxRawMaterial, {"id_caixa"}},
        {"slaughterCount", TraceabilityExport::slaughterCount, {"codigo_planta", "data_inicio", "data_fim"}},
        {"plantLinks", TraceabilityExport::plantLinks, {"codigo_empresa", "numero_romaneio"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(db::parseParamNames(QString::fromStdString(row.sql)), row.binds);
        auto q = query(row.sql);
        // SQLite resolves table and column names while preparing, so a text can be checked this
        // way without any values bound.
        EXPECT_NO_THROW(q->Prepare());
    }
    EXPECT_TRUE(TraceabilityExport::emptyText.empty());
    EXPECT_TRUE(TraceabilityExport::workText.empty());
}

// Shipment 500 has the orders 10, 11 and 12. Order 11 belongs to customer 2, whose RASTREABILIDADE
// is 0, and order 13 has no shipment, so 10 and 12 remain.
TEST_F(TraceabilityExportTest, OrdersOfTheShipmentOnlyForTraceableCustomers)
{
    auto q = query(TraceabilityExport::shipmentOrders);
    q->ParamByName("codigo_empresa").setAsInteger(1);
    q->ParamByName("numero_romaneio").setAsInteger(500);
    q->Open();
    QStringList seen;
    for (q->First(); !q->Eof(); q->Next())
        seen << q->FieldByName("NUMERO_PEDIDO").AsString() + " " + q->FieldByName("NOME").AsString();
    // The order of the rows counts as well. The extra parentheses keep the macro from splitting
    // the braces at their comma.
    EXPECT_EQ(seen, (QStringList{"10 Açougue Bom Corte", "12 Churrascaria Brasa"}));
}

// Runs the remaining data queries one after the other, each with values chosen so that rows of
// another order, lot or plant would change the result.
TEST_F(TraceabilityExportTest, BoxesLotsRawMaterialCountAndPlantLinks)
{
    // Order 10 has the boxes 100 and 101; box 102 belongs to order 12 and must stay out.
    auto boxes = query(TraceabilityExport::orderBoxes);
    boxes->ParamByName("codigo_empresa").setAsInteger(1);
    boxes->ParamByName("numero_pedido").setAsInteger(10);
    boxes->Open();
    EXPECT_EQ(boxes->RecordCount(), 2);
    // No First is needed: an opened query stands on its first row.
    EXPECT_EQ(boxes->FieldByName("ID_LOTE_ABATE").AsInteger(), 1);

    // Lot 1 has two carcasses, and number 2 was inserted before number 1. Reading 1 first
    // therefore shows that the query sorts and does not just follow the insertion.
    auto lots = query(TraceabilityExport::slaughterLots);
    lots->ParamByName("id_lote_abate").setAsInteger(1);
    lots->Open();
    EXPECT_EQ(lots->RecordCount(), 2);
    EXPECT_EQ(lots->FieldByName("NUMERO_CARCACA").AsInteger(), 1); // in carcass order
    EXPECT_EQ(lots->FieldByName("NOME_PLANTA").AsString(), "Frigorífico Norte");
    EXPECT_EQ(lots->FieldByName("NOME_FAZENDA").AsString(), "Fazenda Boa Vista");

    auto raw = query(TraceabilityExport::boxRawMaterial);
    raw->ParamByName("id_caixa").setAsInteger(100);
    raw->Open();
    EXPECT_EQ(raw->FieldByName("NUMERO_INSPECAO").AsString(), "1234");

    // Both lots fall within these dates, but only lot 1 is from plant 1. The result is 1 although
    // that lot has two carcasses, so lots are counted and not carcasses.
    auto count = query(TraceabilityExport::slaughterCount);
    count->ParamByName("codigo_planta").setAsInteger(1);
    count->ParamByName("data_inicio").setAsDate(core::EncodeDate(2024, 2, 1));
    count->ParamByName("data_fim").setAsDate(core::EncodeDate(2024, 2, 29));
    count->Open();
    EXPECT_EQ(count->FieldByName("QUANTIDADE").AsInteger(), 1);

    auto links = query(TraceabilityExport::plantLinks);
    links->ParamByName("codigo_empresa").setAsInteger(1);
    links->ParamByName("numero_romaneio").setAsInteger(500);
    links->Open();
    ASSERT_EQ(links->RecordCount(), 1); // the southern plant has no link
    EXPECT_EQ(links->FieldByName("LINK_BANCO").AsString(), "LK_PLANTA_NORTE");
}

// The password read by the settings query goes to the peer only: not into a log, an error
// message or a masked dump of the call.
TEST_F(TraceabilityExportTest, ThePasswordIsInNoLogOrMessage)
{
    // Capturing starts before the first query, so that anything logged while the password is read,
    // bound or sent is included.
    contractstest::CapturedLogs logs;
    std::string messages;

    auto settings = query(TraceabilityExport::companySettings);
    settings->ParamByName("codigo_empresa").setAsInteger(1);
    settings->Open();
    const std::string password = settings->FieldByName("SENHA").AsString().toStdString();
    // Proves that the password was really read; with any other text the searches below would pass
    // without meaning.
    EXPECT_EQ(password, marker);
    // The password is a bound value of the failing statement, which gives the error text a chance
    // to carry it.
    try { // a second settings row for the company fails
        auto insert = query("INSERT INTO KAVRO_VEN.PARAMETRO_RASTREABILIDADE (CODIGO_EMPRESA, ATIVO, SENHA) "
                            "VALUES (:codigo_empresa, 1, :senha)");
        insert->ParamByName("codigo_empresa").setAsInteger(1);
        insert->ParamByName("senha").setAsString(QString::fromStdString(password));
        insert->ExecSQL();
        // ADD_FAILURE records the failure without throwing, so the catch below cannot hide it.
        ADD_FAILURE() << "duplicate settings accepted";
    } catch (const std::exception& e) {
        messages += e.what();
    }

    // The proxy and the interface lookup below need the registries, which this fixture does not
    // fill.
    contractstest::registerAll();
    // Keeps the body it was sent and answers with status 500 and a SOAP fault, so that the call
    // must end in soap::Fault.
    class FaultTransport : public soap::ISoapTransport {
    public:
        soap::SoapResponse exchange(const soap::SoapRequest& request) override
        {
            sent = request.body;
            return {500, soap::writeFault("SOAP-ENV:Client", "Senha inválida")};
        }
        std::string sent;
    } peer;
    try {
        contracts::WSIntegracaoSafeTrace::LeitorCarnesWSProxy(peer).xml("<lote/>", "1", password);
        ADD_FAILURE() << "no fault";
    } catch (const soap::Fault& f) {
        messages += f.what();
    }
    // The counterpart to the searches below: the real request carries the password in clear, and
    // masking belongs to dumps alone.
    EXPECT_NE(peer.sent.find(marker), std::string::npos); // the peer does get it
    const soap::InterfaceRegistration& iface = *soap::InvRegistry().find("LeitorCarnesWS");
    soap::WriteOptions dump;
    dump.maskSecrets = true;
    // writeRequest takes the addresses of the values, so they need names. Their order is that of
    // the operation's parameters: text, company, password.
    const std::string xmlText = "<lote/>", company = "1";
    const std::string masked =
        soap::writeRequest(iface, iface.info->operations[0], {&xmlText, &company, &password}, {}, dump);

    // Capturing ends before the texts are read, so the output of a failing check does not mix with
    // them.
    logs.stop();
    EXPECT_EQ(logs.qtMessages().find(marker), std::string::npos) << logs.qtMessages();
    EXPECT_EQ(logs.standardError().find(marker), std::string::npos);
    EXPECT_EQ(messages.find(marker), std::string::npos) << messages;
    // Had neither failure left a message, the search above would pass on an empty text.
    EXPECT_FALSE(messages.empty());
    EXPECT_EQ(masked.find(marker), std::string::npos) << masked;
    // Absence alone would also hold if the element had been dropped; it must be there, with its
    // value masked.
    EXPECT_NE(masked.find("<ns1:senha>****</ns1:senha>"), std::string::npos) << masked;
}

} // namespace
