// The trip-monitoring export's texts through the data-access layer on the stand-in ERP database
// (server clock pinned): every query prepares with its named binds; the load set of a load with
// transshipment loads; deliveries grouped per delivery place; the invoices of a delivery place
// and of the customer's own address; the gross weight of items in each of its branches; every
// alias names an element of the contract type the query fills.
#include <cctype>
#include <memory>
#include <string>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

#include <gtest/gtest.h>

#include "ContractFixture.h"
#include "contracts/gen/Ravex.h"
#include "contracts/partners/TripExportQueries.h"
#include "erpdb/Database.h"
#include "erpdb/Sql.h"
#include "platform/core/TDateTime.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

namespace {

// Password stored in the settings row. It is a text that occurs nowhere else in the data, so
// finding it in a log proves the row's content got there.
const char* const marker = "Marcador-Senha-Ravex-31";

// Deleter that lets a unique_ptr own the raw SQLite handle; the close goes through the db layer's
// own function and not through sqlite3_close called here.
struct HandleCloser {
    void operator()(sqlite3* h) const { db::closeNativeHandle(h); }
};

// Load 1000 alone; load 2000 carried by its transshipment loads 2001 and 2002 (2003 names it as
// master but is no transshipment load). Customer 1 has orders at its delivery place 500 and at
// its own address; customer 2 only at its own address.
const char* const fixture = R"(
INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF, CEP)
  VALUES (1, 'Kavro Alimentos', '12345678000190', 'SP', '01001-000');
INSERT INTO KAVRO_FIN.CIDADE VALUES (7, 'São Paulo', 'SP', 3550308), (8, 'Campinas', 'SP', 3509502);
INSERT INTO KAVRO_FIN.CEP VALUES ('01001-000', 7);
INSERT INTO KAVRO_VEN.REGIAO_VENDA VALUES (30, 'Grande Campinas');
INSERT INTO KAVRO_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, CPF_CNPJ, TIPO_ENTIDADE, TELEFONE) VALUES
  (950, 950, 'João Motorista', '12345678909', 'F', '11 99999-0000'),
  (951, 951, 'Mercado Bom Preço', '11222333000181', 'J', NULL),
  (952, 952, 'Padaria Estrela', '22333444000190', 'J', NULL);
INSERT INTO KAVRO_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, ID_ENTIDADE) VALUES (40, 950);
INSERT INTO KAVRO_MAT.PESAGEM VALUES (60, 12500.5, 12000);
INSERT INTO KAVRO_VEN.ROMANEIO (CODIGO_EMPRESA, NUMERO_ROMANEIO, DATA_INICIO, DATA_FIM, SEQUENCIAL_ROMANEIO,
    CODIGO_REGIAO_VENDA, CODIGO_MOTORISTA, PLACA, CODIGO_TRANSPORTADORA, SEQUENCIAL_PESAGEM,
    POSSUI_ROMANEIO_TRANSBORDO, SEQUENCIAL_ROMANEIO_MESTRE, TRANSBORDO_CARGA) VALUES
  (1, 700, '2024-03-04 00:00:00', '2024-03-05 00:00:00', 1000, 30, 40, 'ABC1D23', 77, 60, 0, NULL, 0),
  (1, 800, '2024-03-04 00:00:00', '2024-03-05 00:00:00', 2000, 30, NULL, 'XYZ9A88', 77, NULL, 1, NULL, 0),
  (1, 801, '2024-03-04 00:00:00', '2024-03-05 00:00:00', 2001, 30, NULL, 'XYZ9A88', 77, NULL, 0, 2000, 1),
  (1, 802, '2024-03-04 00:00:00', '2024-03-05 00:00:00', 2002, 30, NULL, 'XYZ9A88', 77, NULL, 0, 2000, 1),
  (1, 803, '2024-03-04 00:00:00', '2024-03-05 00:00:00', 2003, 30, NULL, 'XYZ9A88', 77, NULL, 0, 2000, 0);
INSERT INTO KAVRO_VEN.CLIENTE (CODIGO_CLIENTE, ID_ENTIDADE, ENDERECO, NUMERO, BAIRRO, CODIGO_MUNICIPIO, LATITUDE,
    LONGITUDE) VALUES
  (1, 951, 'Rua das Flores', '10', 'Centro', 8, -22.9, -47.06),
  (2, 952, 'Rua do Porto', '5', 'Cambuí', 8, NULL, NULL);
INSERT INTO KAVRO_VEN.LOCAL_ENTREGA VALUES (500, 1, 'LJ-02', 'Av. Paulista', '200', 'Bela Vista', 7, -23.56, -46.65);
INSERT INTO KAVRO_VEN.REPRESENTANTE VALUES (5, 'Rita Vendas', '11 3333-0000', 'rita@example.com');
INSERT INTO KAVRO_VEN.PEDIDO (CODIGO_EMPRESA, NUMERO_PEDIDO, CODIGO_CLIENTE, DATA_PEDIDO, SEQUENCIAL_ROMANEIO,
    SEQUENCIAL_LOCAL_ENTREGA, ORDEM_CARREGAMENTO, DATA_ENTREGA, CODIGO_REPRESENTANTE) VALUES
  (1, 101, 1, '2024-03-01 00:00:00', 1000, NULL, 2, '2024-03-10 00:00:00', 5),
  (1, 102, 1, '2024-03-01 00:00:00', 1000, 500, 1, '2024-03-12 00:00:00', 5),
  (1, 103, 2, '2024-03-01 00:00:00', 1000, NULL, 3, NULL, NULL),
  (1, 104, 1, '2024-03-01 00:00:00', 1000, NULL, 4, '2024-03-11 00:00:00', 5),
  (1, 201, 2, '2024-03-01 00:00:00', 2000, NULL, 1, '2024-03-20 00:00:00', NULL),
  (1, 202, 2, '2024-03-01 00:00:00', 2001, NULL, 2, '2024-03-21 00:00:00', NULL),
  (1, 203, 1, '2024-03-01 00:00:00', 2002, NULL, 3, '2024-03-22 00:00:00', NULL),
  (1, 204, 1, '2024-03-01 00:00:00', 2003, 500, 4, '2024-03-23 00:00:00', NULL);
INSERT INTO KAVRO_FIS.NOTA_SAIDA VALUES
  (9001, 1, 101, 1000, 'I', 5001, 1, 510, 500, 1500, 'Entregar pela manhã', 'Frágil', '2024-03-08 00:00:00'),
  (9002, 1, 102, 1000, 'I', 5002, 1, 210, 200, 700, NULL, NULL, '2024-03-08 00:00:00'),
  (9003, 1, 103, 1000, 'I', 5003, 1, 110, 100, 300, NULL, NULL, '2024-03-15 00:00:00'),
  (9004, 1, 104, 1000, 'I', 5004, 1, 60, 50, 90, NULL, NULL, '2024-03-08 00:00:00'),
  (9005, 1, 101, 1000, 'C', 5005, 1, 60, 50, 90, NULL, NULL, '2024-03-30 00:00:00'),
  (9101, 1, 201, 2000, 'I', 6001, 1, 10, 9, 50, NULL, NULL, '2024-03-08 00:00:00'),
  (9102, 1, 202, 2001, 'I', 6002, 1, 10, 9, 50, NULL, NULL, '2024-03-08 00:00:00'),
  (9103, 1, 203, 2002, 'I', 6003, 1, 10, 9, 50, NULL, NULL, '2024-03-08 00:00:00'),
  (9104, 1, 204, 2003, 'I', 6004, 1, 10, 9, 50, NULL, NULL, '2024-03-08 00:00:00');
INSERT INTO KAVRO_MAT.UNIDADE_MEDIDA VALUES ('CX', 'Caixa'), ('KG', 'Quilograma');
INSERT INTO KAVRO_VEN.EMBALAGEM VALUES (1, 'Caixa de papelão', 0.02, 12, 0.5), (2, 'Saco', 0.01, 10, 0.2);
INSERT INTO KAVRO_VEN.PRODUTO VALUES
  (300, 'Frango inteiro', 'KG', 1, 0.1, NULL),
  (301, 'Coxa congelada', 'KG', 1, 0.1, NULL),
  (302, 'Asa temperada', 'KG', 2, 0.3, NULL),
  (303, 'Carcaça', 'KG', 2, 0.3, 'CCO');
INSERT INTO KAVRO_VEN.ITEM_PEDIDO VALUES
  (1, 1, 101, 300, 'L', 10, 170, 150),
  (2, 1, 101, 301, 'B', 8, 80, 70),
  (3, 1, 101, 302, 'L', 5, 45, 40),
  (4, 1, 101, 303, 'L', 6, 35, 30);
INSERT INTO KAVRO_PCP.LOTE_ENTRADA VALUES
  (1, 300, '2024-03-01 00:00:00', '2024-04-04 00:00:00', 100, 5),
  (2, 300, '2024-02-28 00:00:00', '2024-04-10 00:00:00', 50, NULL),
  (3, 302, '2024-03-02 00:00:00', '2024-03-20 00:00:00', NULL, NULL);
INSERT INTO KAVRO_VEN.ITEM_PEDIDO_LOTE VALUES (1, 1, 1, 4), (2, 1, 2, 10), (3, 3, 3, 5);
INSERT INTO KAVRO_FIS.ITEM_SAIDA_PRODUTO VALUES
  (1, 9001, 300, 'CX', 10, 15.5, 150),
  (2, 9001, 301, NULL, 8, 9.9, 70),
  (3, 9001, 302, NULL, 5, 4.25, 40),
  (4, 9001, 303, NULL, 6, 2.5, 30),
  (5, 9005, 300, NULL, 1, 1, 1);
)";

// The element an alias names: the element's name in upper case with an underscore between words.
std::string upperSnake(const std::string& name)
{
    // Works on each character with its two neighbours, so an underscore is put in before a capital
    // and never at the start. A run of capitals stays one word: CNPJUnidade gives CNPJ_UNIDADE.
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const bool upper = std::isupper(static_cast<unsigned char>(name[i]));
        // First kind of word start: a capital right after a small letter, as the T in PesoTotal. A
        // digit is neither, so a capital after a digit gets no underscore from this test.
        const bool afterLower = i > 0 && std::islower(static_cast<unsigned char>(name[i - 1]));
        // Second kind of word start: the last capital of a run when a small letter follows, as the
        // U in CNPJUnidade. The bounds on i keep both neighbour reads inside the name.
        const bool acronymEnd = i > 0 && i + 1 < name.size() && std::isupper(static_cast<unsigned char>(name[i - 1]))
            && std::islower(static_cast<unsigned char>(name[i + 1]));
        if (upper && (afterLower || acronymEnd))
            out += '_';
        // The cast to unsigned char is needed here and above, because the cctype functions have
        // undefined behaviour for a negative char.
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    }
    return out;
}

// Gives each test its own in-memory database, filled anew, so no test sees rows or settings of
// another. Tests reach the data through open() and column(); the erpdb calls serve the setup
// alone.
class TripExportQueriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        erpdb::SessionOptions options;
        // The trip's two estimates are expected to equal this moment, and an item's remaining days
        // are counted from its day, so changing it changes the expected values in those tests.
        options.clock = std::make_shared<core::FixedClock>(core::EncodeDateTime(2024, 3, 5, 10, 20, 30));
        handle.reset(erpdb::openMemoryDatabase(options));
        // The script has to run before the settings row goes in and before a query is opened,
        // since all of them work on this one handle.
        erpdb::executeScript(handle.get(), fixture);
        // Inserted apart from the script so that the password can be bound from the marker
        // constant and the row and the assertions cannot drift apart. The closing -18 and -12 come
        // back as the trip's lowest and highest temperature.
        erpdb::execute(handle.get(),
                       "INSERT INTO KAVRO_VEN.PARAMETROS VALUES (1, 1, 'monitor.example.com', '/SiviraFullWebService', "
                       "'kavro', ?1, '/srv/xml', '99', 'R', 'V2', -18, -12)",
                       {std::string(marker)});
        // The Database works on the handle it is lent; the unique_ptr in this fixture remains the
        // owner and closes it.
        database = std::make_unique<db::Database>("Data_Base");
        database->attachHandle(handle.get());
    }

    // Runs one query with its binds and returns it open. The query keeps a pointer to the
    // fixture's database, so it must not outlive the test body.
    std::unique_ptr<db::Query> open(const std::string& sql, const std::vector<std::pair<QString, QVariant>>& binds)
    {
        auto q = std::make_unique<db::Query>(database.get());
        q->SQL().setText(QString::fromStdString(sql));
        for (const auto& [name, value] : binds) {
            // The type of the variant picks the kind of bind. Text is bound as text, which the
            // splicing test needs to send a code that is no number; everything else goes through
            // toLongLong, so a fractional value would not arrive intact.
            if (value.typeId() == QMetaType::QString)
                q->ParamByName(name).setAsString(value.toString());
            else
                q->ParamByName(name).setAsInteger(value.toLongLong());
        }
        q->Open();
        return q;
    }

    // Collects one field over all rows as text, which lets a test compare a whole column, order
    // included. It leaves the cursor past the last row, so a caller must call First() again before
    // reading a field.
    QStringList column(db::Query& q, const QString& field)
    {
        QStringList out;
        for (q.First(); !q.Eof(); q.Next())
            out << q.FieldByName(field).AsString();
        return out;
    }

    // Declared before the database on purpose of destruction order: members go in reverse, so the
    // Database is destroyed first and the handle it uses is closed after it.
    std::unique_ptr<sqlite3, HandleCloser> handle;
    std::unique_ptr<db::Database> database;
};

TEST_F(TripExportQueriesTest, EveryQueryPreparesWithItsNamedBinds)
{
    // The structure keeps references to the query texts and copies none of them, which is fine
    // because they are named objects that outlive the test.
    const struct {
        const char* name;
        const std::string& sql;
        QStringList binds;
    } rows[] = {
        {"settings", TripExportQueries::settings, {"codigo_empresa"}},
        {"trip", TripExportQueries::trip, {"sequencial_romaneio"}},
        {"deliveries", TripExportQueries::deliveries, {"sequencial_romaneio"}},
        {"invoices",
         TripExportQueries::invoices,
         {"sequencial_romaneio", "sequencial_local_entrega", "codigo_cliente"}},
        {"items", TripExportQueries::items, {"SEQUENCIAL_NOTA_SAIDA"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares names, letter case and order together. A renamed, added or dropped bind shows
        // up here, before a caller's ParamByName would meet it.
        EXPECT_EQ(db::parseParamNames(QString::fromStdString(row.sql)), row.binds);
        auto q = std::make_unique<db::Query>(database.get());
        q->SQL().setText(QString::fromStdString(row.sql));
        EXPECT_NO_THROW(q->Prepare());
    }
}

TEST_F(TripExportQueriesTest, SettingsRowStaysOutOfTheLog)
{
    // Static because a Qt message handler is a plain function pointer: the lambda may capture
    // nothing, yet it can reach a static local. A static also survives a repeated run of the test,
    // hence the clear.
    static std::string logged;
    logged.clear();
    // Installed before the query is opened so that whatever preparing, binding and fetching write
    // to the Qt log is gathered.
    qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged += text.toStdString() + "\n"; });
    auto q = open(TripExportQueries::settings, {{"codigo_empresa", 1}});
    // Puts Qt's default handler back before the first assertion, because a failing ASSERT leaves
    // the function at once and would leave the lambda installed for later tests.
    qInstallMessageHandler(nullptr);
    ASSERT_EQ(q->RecordCount(), 1);
    // The caller must still get the real password from the row; keeping it out of the log may not
    // be done by masking the value itself.
    EXPECT_EQ(q->FieldByName("web_service_senha").AsString().toStdString(), marker);
    EXPECT_EQ(q->FieldByName("tipo_monitoramento").AsString(), "R");
    // The field count is pinned too, so a column added to the settings text has to be noted here.
    EXPECT_EQ(q->FieldCount(), 9);
    EXPECT_EQ(logged.find(marker), std::string::npos) << logged;
}

TEST_F(TripExportQueriesTest, TripOfALoad)
{
    // Load 1000 is the complete case: it has a driver, a region, a weighing and a carrier, so each
    // join of the trip has a row to find.
    auto q = open(TripExportQueries::trip, {{"sequencial_romaneio", 1000}});
    ASSERT_EQ(q->RecordCount(), 1);
    // Expected values as text. For the origin, company 1 has a postal code that the fixture ties
    // to city 7, and 3550308 stands in that city's row; destination 30 is the load's sales region.
    const struct {
        const char* field;
        const char* value;
    } rows[] = {
        {"CNPJ_UNIDADE", "12345678000190"},
        {"CODIGO_ORIGEM", "3550308"},
        {"CODIGO_DESTINO", "30"},
        {"DESTINO", "Grande Campinas"},
        {"MOTORISTA", "João Motorista"},
        {"FONE_MOTORISTA", "11 99999-0000"},
        {"IDENTIFICADOR", "700"},
        {"ID_TRANSPORTADORA", "77"},
        {"PLACA", "ABC1D23"},
        {"TEMPERATURA_MINIMA", "-18"},
        {"TEMPERATURA_MAXIMA", "-12"},
        {"TIPO", "R"},
        {"VIAGEM_PRIORITARIA", "0"},
        {"ID_UNIDADE", "0"},
        {"ORIGEM", " "},
        {"QTDE_REG", "1"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(q->FieldByName(row.field).AsString(), QString::fromUtf8(row.value)) << row.field;
    // Weighing 60 holds 12500.5 and 12000; the trip takes the first of them.
    EXPECT_DOUBLE_EQ(q->FieldByName("PESO").AsFloat(), 12500.5);
    // Both estimates follow the server clock. The load's own dates, 4 and 5 March at midnight,
    // must not appear here.
    EXPECT_EQ(q->FieldByName("ESTIMATIVA_INICIO").AsDateTime(), core::EncodeDateTime(2024, 3, 5, 10, 20, 30));
    EXPECT_EQ(q->FieldByName("ESTIMATIVA_FIM").AsDateTime(), core::EncodeDateTime(2024, 3, 5, 10, 20, 30));
    // A load without driver or weighing still makes its trip.
    auto other = open(TripExportQueries::trip, {{"sequencial_romaneio", 2000}});
    // Load 2000 has NULL for both codes. Were the driver or the weighing joined so that a match is
    // required, the row would vanish and this count would be 0.
    ASSERT_EQ(other->RecordCount(), 1);
    EXPECT_TRUE(other->FieldByName("MOTORISTA").IsNull());
    EXPECT_TRUE(other->FieldByName("PESO").IsNull());
}

TEST_F(TripExportQueriesTest, DeliveriesGroupedPerPlaceInLoadingOrder)
{
    // Four orders make three deliveries: 102 goes to place 500, 103 to customer 2's address, and
    // 101 and 104 fall together at customer 1's address.
    auto q = open(TripExportQueries::deliveries, {{"sequencial_romaneio", 1000}});
    ASSERT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(column(*q, "SEQUENCIA"), (QStringList{"1", "3", "4"})); // customer 1's address: MAX of 2 and 4
    // A delivery place is known by its own code, while a customer's own address goes by the
    // customer's CNPJ.
    EXPECT_EQ(column(*q, "CODIGO"), (QStringList{"LJ-02", "22333444000190", "11222333000181"}));
    // Zero stands for the customer's own address. The invoices query takes the same zero back as
    // its bind, together with the customer code, so the two queries have to agree on it.
    EXPECT_EQ(column(*q, "SEQUENCIAL_LOCAL_ENTREGA"), (QStringList{"500", "0", "0"}));
    EXPECT_EQ(column(*q, "CODIGO_CLIENTE"), (QStringList{"1", "2", "1"}));
    EXPECT_EQ(column(*q, "ENDERECO"), (QStringList{"Av. Paulista 200", "Rua do Porto 5", "Rua das Flores 10"}));
    // Place 500 lies in city 7 although its customer is registered in city 8, which shows that the
    // city follows the address delivered to.
    EXPECT_EQ(column(*q, "CIDADE"), (QStringList{"São Paulo", "Campinas", "Campinas"}));
    // Read as numbers, since the text form of a coordinate is not what is being tested.
    std::vector<double> latitudes;
    for (q->First(); !q->Eof(); q->Next())
        latitudes.push_back(q->FieldByName("LATITUDE").AsFloat());
    EXPECT_EQ(latitudes, (std::vector<double>{-23.56, 0, -22.9})); // 0: the address has none
    EXPECT_EQ(column(*q, "REFERENCIA"), (QStringList{"Mercado Bom Preço", "Padaria Estrela", "Mercado Bom Preço"}));
    // Each row repeats the number of rows in the whole answer, so a reader knows the total from
    // the first one.
    EXPECT_EQ(column(*q, "QTDE_REG"), (QStringList{"3", "3", "3"}));
    // Every delivery takes the latest date of the whole load set (a departure date standing in).
    for (q->First(); !q->Eof(); q->Next()) {
        // Order 103 has no delivery date, so the departure date of its invoice, 15 March, stands
        // in. It is later than the 10th, 11th and 12th of the other orders and therefore goes to
        // all three deliveries.
        EXPECT_EQ(q->FieldByName("ESTIMATIVA_INICIO").AsDateTime(), core::EncodeDate(2024, 3, 15));
        EXPECT_EQ(q->FieldByName("ESTIMATIVA_FIM").AsDateTime(), core::EncodeDate(2024, 3, 15));
        EXPECT_EQ(q->FieldByName("PESO").AsInteger(), 0);
    }
}

TEST_F(TripExportQueriesTest, LoadWithTransshipmentsTakesOnlyTheirs)
{
    // A row for order 204 would add a third delivery with sequence 4. The master's own order 201
    // would not show here, because it would share customer 2's group with 202 and MAX of 1 and 2
    // is still 2; the invoices below settle that case.
    auto deliveries = open(TripExportQueries::deliveries, {{"sequencial_romaneio", 2000}});
    EXPECT_EQ(column(*deliveries, "SEQUENCIA"), (QStringList{"2", "3"})); // orders 202 and 203
    EXPECT_EQ(column(*deliveries, "QTDE_REG"), (QStringList{"2", "2"}));
    // Customer 2 has order 201 on the master and 202 on load 2001, both for the own address, so
    // this answer tells whether the master's own orders are left out.
    auto invoices = open(TripExportQueries::invoices,
                         {{"sequencial_romaneio", 2000}, {"sequencial_local_entrega", 0}, {"codigo_cliente", 2}});
    EXPECT_EQ(column(*invoices, "NUMERO"), QStringList{"6002"}); // not the master's own 6001
    auto place = open(TripExportQueries::invoices,
                      {{"sequencial_romaneio", 2000}, {"sequencial_local_entrega", 500}, {"codigo_cliente", 1}});
    EXPECT_EQ(place->RecordCount(), 0); // 6004 went on 2003, no transshipment load
    // Opened by itself, load 2001 is not flagged as having transshipments and so answers with its
    // own order 202, not with those of its master or of 2002.
    auto alone = open(TripExportQueries::deliveries, {{"sequencial_romaneio", 2001}});
    EXPECT_EQ(column(*alone, "SEQUENCIA"), QStringList{"2"});
}

TEST_F(TripExportQueriesTest, InvoicesOfADeliveryPlaceAndOfTheCustomersAddress)
{
    // Place and customer select together. Place 0 means the customer's own address, so customer 1
    // gets 5001 and 5004 there and 5002 under place 500. Invoice 5005 also belongs to order 101,
    // but its type is C and it must not appear.
    const struct {
        const char* name;
        int place;
        int customer;
        QStringList numbers;
    } cases[] = {
        {"the customer's own address", 0, 1, {"5001", "5004"}},
        {"the delivery place", 500, 1, {"5002"}},
        {"the other customer's address", 0, 2, {"5003"}},
        {"a place of nobody", 999, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = open(TripExportQueries::invoices,
                      {{"sequencial_romaneio", 1000},
                       {"sequencial_local_entrega", c.place},
                       {"codigo_cliente", c.customer}});
        // The order of the numbers is checked as well. For the place of nobody both lists are
        // empty, and the loop after this line then has nothing to check.
        EXPECT_EQ(column(*q, "NUMERO"), c.numbers);
        for (q->First(); !q->Eof(); q->Next())
            EXPECT_EQ(q->FieldByName("QTDE_REG").AsInteger(), c.numbers.size());
    }
    auto q = open(TripExportQueries::invoices,
                  {{"sequencial_romaneio", 1000}, {"sequencial_local_entrega", 0}, {"codigo_cliente", 1}});
    // Moves to invoice 5001, the one row of the fixture whose two remark columns are both filled.
    q->First();
    // The two remarks are joined by a single space.
    EXPECT_EQ(q->FieldByName("OBSERVACOES").AsString(), "Entregar pela manhã Frágil");
    EXPECT_EQ(q->FieldByName("NOME_VENDEDOR").AsString(), "Rita Vendas");
    EXPECT_EQ(q->FieldByName("EMAIL_VENDEDOR").AsString(), "rita@example.com");
    EXPECT_EQ(q->FieldByName("TIPO_OPERACAO").AsString(), "E");
    EXPECT_EQ(q->FieldByName("DIVISAO_EMPRESARIAL").AsInteger(), 1);
    // A single space, not an empty text and not NULL.
    EXPECT_EQ(q->FieldByName("NOME_GERENTE").AsString(), " ");
    // This key is what the items query takes as its bind, so it has to be returned beside the
    // contract's elements.
    EXPECT_EQ(q->FieldByName("sequencial_nota_saida").AsInteger(), 9001);
    EXPECT_DOUBLE_EQ(q->FieldByName("PESO").AsFloat(), 510);
    // The latest delivery date among this delivery's invoices.
    EXPECT_EQ(q->FieldByName("ESTIMATIVA_INICIO").AsDateTime(), core::EncodeDate(2024, 3, 11));
}

TEST_F(TripExportQueriesTest, ItemsWithTheirGrossWeightInEachBranch)
{
    // The four lines of invoice 9001 are built so that each product leads to another way of
    // finding the gross weight. Invoice 9005, asked for at the end, does have an item row, so its
    // empty answer comes from its type C.
    auto q = open(TripExportQueries::items, {{"SEQUENCIAL_NOTA_SAIDA", 9001}});
    ASSERT_EQ(q->RecordCount(), 4);
    EXPECT_EQ(column(*q, "SEQUENCIA"), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(column(*q, "QTDE_REG"), (QStringList{"4", "4", "4", "4"}));
    EXPECT_EQ(column(*q, "UNIDADE"), (QStringList{"Caixa", "Quilograma", "Quilograma", "Quilograma"}));
    EXPECT_EQ(column(*q, "CODIGO"), (QStringList{"300", "301", "302", "303"}));
    std::vector<double> gross;
    for (q->First(); !q->Eof(); q->Next())
        gross.push_back(q->FieldByName("PESO_TOTAL_BRUTO").AsFloat());
    ASSERT_EQ(gross.size(), 4u);
    // lots with weight: 100 + 50 plus tare 5 and, for the lot without one, 10 packings of
    // 0.02 x 12 + 0.5 + 0.1
    EXPECT_NEAR(gross[0], 163.4, 1e-9);
    // The order item is marked B and has the weights 80 and 70; the first is taken as it stands,
    // with no packing added.
    EXPECT_NEAR(gross[1], 80, 1e-9); // shipped by gross weight
    // a lot without weight: net 40 + 5 to invoice x (0.01 x 10 + 0.2 + 0.3)
    EXPECT_NEAR(gross[2], 43, 1e-9);
    // The packing of product 303 would have added weight as it did for 302, which has the same
    // packing and the same 0.3; the code turns that off.
    EXPECT_NEAR(gross[3], 30, 1e-9); // "CCO": net weight alone
    q->First();
    // The two dates come from different lots: the earliest production is that of lot 2, the
    // earliest expiry, checked next, that of lot 1.
    EXPECT_EQ(q->FieldByName("FABRICADO_EM").AsDateTime(), core::EncodeDate(2024, 2, 28));
    EXPECT_EQ(q->FieldByName("VALIDO_ATE").AsDateTime(), core::EncodeDate(2024, 4, 4));
    // Counted from the pinned 5 March to 4 April, which is 30 days. Counting from the production
    // date would give 36.
    EXPECT_EQ(q->FieldByName("DIAS_VALIDADE").AsInteger(), 30);
    EXPECT_DOUBLE_EQ(q->FieldByName("PESO_UNITARIO").AsFloat(), 150);
    EXPECT_DOUBLE_EQ(q->FieldByName("PESO_TOTAL_LIQUIDO").AsFloat(), 150);
    EXPECT_EQ(q->FieldByName("LOTE").AsString(), " ");
    q->Next();
    EXPECT_TRUE(q->FieldByName("VALIDO_ATE").IsNull()); // no lots
    // A cancelled invoice has no items to export.
    EXPECT_EQ(open(TripExportQueries::items, {{"SEQUENCIAL_NOTA_SAIDA", 9005}})->RecordCount(), 0);
}

TEST_F(TripExportQueriesTest, EveryAliasNamesAnElementOfItsType)
{
    namespace R = partners::Ravex;
    // The extra list names the columns that serve the caller, such as counts and keys, and have no
    // element in the contract type.
    const struct {
        const char* name;
        const std::string& sql;
        std::vector<std::pair<QString, QVariant>> binds;
        const soap::ClassInfo& type;
        QStringList extra;
    } rows[] = {
        {"trip", TripExportQueries::trip, {{"sequencial_romaneio", 1000}}, R::Viagem_info, {"QTDE_REG"}},
        {"deliveries",
         TripExportQueries::deliveries,
         {{"sequencial_romaneio", 1000}},
         R::Entrega_info,
         {"QTDE_REG", "CODIGO_CLIENTE", "SEQUENCIAL_LOCAL_ENTREGA"}},
        {"invoices",
         TripExportQueries::invoices,
         {{"sequencial_romaneio", 1000}, {"sequencial_local_entrega", 0}, {"codigo_cliente", 1}},
         R::NotaFiscal_info,
         {"QTDE_REG", "sequencial_nota_saida"}},
        {"items", TripExportQueries::items, {{"SEQUENCIAL_NOTA_SAIDA", 9001}}, R::Item_info, {"QTDE_REG"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto q = open(row.sql, row.binds);
        QStringList elements;
        // The element names come from the generated type description, so a regenerated contract
        // changes what is accepted here without an edit to the test.
        for (int i = 0; i < row.type.memberCount; ++i)
            elements << QString::fromStdString(upperSnake(row.type.members[i].name));
        // Descriptors are single objects, so comparing addresses identifies the type. The replaced
        // name must be present in the list, since its index is used unchecked.
        if (&row.type == &R::Item_info)
            elements.replace(elements.indexOf("CUBAGEM_UNITARIA"), "CUBAGEM_UNITARIO"); // as the export names it
        // Checks one direction: a column must match an element or an extra. An element that no
        // column fills is not reported.
        for (const QString& field : q->fieldNames())
            EXPECT_TRUE(elements.contains(field) || row.extra.contains(field)) << field.toStdString();
        // The other direction for the extras, so that a name cannot stay in the list after the
        // query has stopped returning it.
        for (const QString& field : row.extra)
            EXPECT_TRUE(q->fieldNames().contains(field)) << field.toStdString();
    }
    // Tests the helper itself on its two kinds of word start; an error in it would otherwise look
    // like a wrong alias.
    EXPECT_EQ(upperSnake("CNPJUnidade"), "CNPJ_UNIDADE");
    EXPECT_EQ(upperSnake("PesoTotalBruto"), "PESO_TOTAL_BRUTO");
}

TEST_F(TripExportQueriesTest, CodesAreBoundNeverSpliced)
{
    // Spliced into the text, this value would make the condition true for every load. Bound, it is
    // one text that equals no load number, so no row comes back.
    auto trip = open(TripExportQueries::trip, {{"sequencial_romaneio", QString("1000 OR 1=1")}});
    EXPECT_EQ(trip->RecordCount(), 0);
    // The load and the place are valid here, and customer 1 has two invoices for them, so the
    // empty answer is due to the customer value alone.
    auto invoices =
        open(TripExportQueries::invoices,
             {{"sequencial_romaneio", 1000}, {"sequencial_local_entrega", 0}, {"codigo_cliente", QString("1 OR 1=1")}});
    EXPECT_EQ(invoices->RecordCount(), 0);
    // Invoice 9001 by its plain number gives four items; as part of a longer text it gives none.
    auto items = open(TripExportQueries::items, {{"SEQUENCIAL_NOTA_SAIDA", QString("9001 OR 1=1")}});
    EXPECT_EQ(items->RecordCount(), 0);
}

} // namespace
