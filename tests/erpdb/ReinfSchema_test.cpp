// The apportionment's tables in the ERP database: every column the library reads or writes, on a
// fresh database and on one made before these tables existed; the code tables against the
// authority's schemas; sequences and the indexes of the pending-row queries.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <set>

#include "ErpFixture.h"
#include "erpdb/SchemaFiles.h"

namespace {

using namespace erpdb::testing;

// Compares the database built by the numbered schema files with what the library's statements
// expect of it. The static list of tables and columns is the yardstick: missingColumns asks SQLite
// what is really there and returns the differences, and the tests of a fresh, an upgraded and a
// rewound database all pass it through the same check. The upgrade tests first build an older
// state by hand, close it, and only then let erpdb::openDatabase apply the later files. The
// remaining tests work on in-memory databases of their own, so no test depends on the rows or
// counters of another.
struct TableColumns {
    const char* table; // SCHEMA.TABLE
    // The lists below are adjacent string literals that the language joins without a separator, so
    // a piece followed by another must end in a blank. Without it the last name of one piece and
    // the first of the next fuse into a single column that no table has.
    const char* columns; // blank-separated
};

// Named by the library's statements, then (last lines of some tables) the keys and links chosen
// for what the statements leave unnamed (erpdb/README.md).
const TableColumns tableColumns[] = {
    {"KAVRO_FIS.REINF_APURACAO",
     "ID_REINF_APURACAO CODIGO_EMPRESA DATA_INICIAL USUARIO_APURACAO DATA_APURACAO USUARIO_FECHAMENTO DATA_FECHAMENTO "
     "USUARIO_TRANSMISSAO DATA_TRANSMISSAO SITUACAO AMBIENTE CLASSIFICACAO_TRIBUTARIA INDICATIVO_ESCRITURACAO_ECD "
     "INDICATIVO_DESONERACAO_FOLHA POSSUI_ACORDO_ISENCAO_MULTA SITUACAO_PESSOA_JURIDICA CONTATO_NOME CONTATO_CPF "
     "CONTATO_TEL_FIXO CONTATO_TEL_CELULAR CONTATO_EMAIL USUARIO_ALTERACAO DATA_ALTERACAO "
     "VALIDADE_INICIAL_CONTRIBUINTE VALIDADE_FINAL_CONTRIBUINTE VALIDADE_INICIAL_AUTORIZADA "
     "VALIDADE_FINAL_AUTORIZADA ID_RESONSAVEL_BLOCO_4000"},
    {"KAVRO_FIS.REINF_EVENTO",
     "ID_REINF_EVENTO ID_REINF_APURACAO TIPO_EVENTO SITUACAO_EVENTO SITUACAO_RFB REFERENCIA "
     "ID_REINF_EVENTO_REFERENCIA NUMERO_PROTOCOLO NUMERO_RECIBO DATA_TRANSMISSAO MENSAGEM XML_ENVIO XML_RETORNO"},
    {"KAVRO_FIS.REINF_SERVICOS_TOMADOS",
     "ID_REINF_EVENTO SEQUENCIAL_ITEM_ENTRADA ID_REINF_APURACAO ID_REINF_SERVICOS_TOMADOS"},
    {"KAVRO_FIS.REINF_1050",
     "ID_REINF_1050 ID_REINF_APURACAO ID_REINF_EVENTO DATA_INICIO_VIGENCIA DATA_FIM_VIGENCIA CLASSIFICACAO OPERACAO "
     "CNPJ"},
    {"KAVRO_FIS.REINF_APURACAO_PROCESSO",
     "ID_REINF_EVENTO ID_REINF_PROCESSO_SUSPENSAO TIPO_OPERACAO ID_REINF_APURACAO ID_REINF_APURACAO_PROCESSO"},
    {"KAVRO_FIS.REINF_PROCESSO",
     "ID_REINF_PROCESSO CODIGO_TIPO_PROCESSO NUMERO_PROCESSO INICIO_VALIDADE FIM_VALIDADE CODIGO_AUTORIA_DA_ACAO "
     "UF_VARA CODIGO_MUNICIPIO ID_VARA"},
    {"KAVRO_FIS.REINF_PROCESSO_SUSPENSAO",
     "ID_REINF_PROCESSO_SUSPENSAO ID_REINF_PROCESSO CODIGO_SUSPENSAO CODIGO_INDICATIVO_SUSPENSAO DATA_DECISAO "
     "CODIGO_INDICATIVO_DEPOSITO"},
    {"KAVRO_FIS.REINF_2050",
     "ID_REINF_2050 ID_REINF_APURACAO ID_REINF_EVENTO TIPO_INSCRICAO NUMERO_INSCRICAO VALOR_CONTRIBUICAO "
     "VALOR_CONTRIBUICAO_GILRAT VALOR_CONTRIBUICAO_SENAR CODIGO_EMPRESA"},
    {"KAVRO_FIS.REINF_2050_COMERCIALIZACAO",
     "ID_REINF_2050_COMERCIALIZACAO ID_REINF_2050 INDICATIVO_COMERCIALIZACAO VALOR_RECEITA_BRUTA"},
    {"KAVRO_FIS.REINF_2050_PROCESSO",
     "ID_REINF_2050_PROCESSO ID_REINF_2050_COMERCIALIZACAO ID_REINF_PROCESSO_SUSPENSAO VALOR_CONTRIB_SUSPENSA "
     "VALOR_CONTRIB_SUSPENSA_GILRAT VALOR_CONTRIB_SUSPENSA_SENAR"},
    {"KAVRO_FIS.REINF_2055",
     "ID_REINF_2055 ID_REINF_APURACAO ID_REINF_EVENTO TIPO_INSCRICAO NUMERO_INSCRICAO CODIGO_EMPRESA"},
    {"KAVRO_FIS.REINF_2055_AQUISICAO",
     "ID_REINF_2055 IND_AQUISICAO INDOPCCP VALOR_RECEITA_BRUTA VALOR_CONTRIBUICAO VALOR_CONTRIBUICAO_GILRAT "
     "VALOR_CONTRIBUICAO_SENAR ID_REINF_2055_AQUISICAO"},
    {"KAVRO_FIS.REINF_2055_PROCESSO",
     "ID_REINF_2055_AQUISICAO ID_REINF_2055_PROCESSO ID_REINF_PROCESSO_SUSPENSAO VALOR_CONTRIB_SUSPENSA "
     "VALOR_CONTRIB_SUSPENSA_GILRAT VALOR_CONTRIB_SUSPENSA_SENAR"},
    {"KAVRO_FIS.REINF_2060", "ID_REINF_2060 ID_REINF_APURACAO ID_REINF_EVENTO TIPO_INSCRICAO CODIGO_EMPRESA"},
    {"KAVRO_FIS.REINF_2060_ATIVIDADE",
     "ID_REINF_2060_ATIVIDADE ID_REINF_2060 CODIGO_ATIVIDADE_ECONOMICA VALOR_RECEITA_ATIVIDADE "
     "VALOR_CONTRIB_RECEITA_BRUTA"},
    {"KAVRO_FIS.REINF_2060_AJUSTE",
     "ID_REINF_2060_AJUSTE ID_REINF_2060_ATIVIDADE TIPO_AJUSTE CODIGO_AJUSTE VALOR_AJUSTE DESCRICAO_AJUSTE "
     "DATA_AJUSTE"},
    {"KAVRO_FIS.REINF_2060_PROCESSO",
     "ID_REINF_2060_PROCESSO ID_REINF_2060_ATIVIDADE ID_REINF_PROCESSO_SUSPENSAO VALOR_CONTRIBUICAO_SUSPENSA"},
    {"KAVRO_FIS.REINF_4010",
     "ID_REINF_4010 ID_REINF_APURACAO ID_REINF_EVENTO CODIGO_EMPRESA CODIGO_TIPO_IMPOSTO SEQUENCIAL_NOTA_ENTRADA DATA "
     "CODIGO_FORNECEDOR CODIGO_NATUREZA_RENDIMENTO VALOR_BRUTO RENDIMENTO_TRIBUTAVEL VALOR_IR DATA_ENCERRAMENTO "
     "OBSERVACAO"},
    {"KAVRO_FIS.REINF_4020",
     "ID_REINF_4020 ID_REINF_APURACAO ID_REINF_EVENTO CODIGO_EMPRESA CODIGO_TIPO_IMPOSTO SEQUENCIAL_NOTA_ENTRADA DATA "
     "CODIGO_FORNECEDOR CODIGO_NATUREZA_RENDIMENTO VALOR_BRUTO BASE_IR VALOR_IR BASE_AGREGADO VALOR_AGREGADO "
     "BASE_CSLL VALOR_CSLL BASE_COFINS VALOR_COFINS BASE_PIS_PASEP VALOR_PIS_PASEP DATA_ENCERRAMENTO OBSERVACAO"},
    {"KAVRO_FIS.REINF_4040",
     "ID_REINF_4040 ID_REINF_APURACAO ID_REINF_EVENTO CODIGO_EMPRESA DATA_FATO_GERADOR DESCRICAO_PAGAMENTO "
     "CODIGO_NATUREZA_RENDIMENTO VALOR_LIQUIDO VALOR_BASE_IR VALOR_IR DATA_ENCERRAMENTO"},
    {"KAVRO_FIS.REINF_4080",
     "ID_REINF_4080 ID_REINF_APURACAO ID_REINF_EVENTO CODIGO_EMPRESA DATA_RECEBIMENTO ID_ENTIDADE_FONTE_PAGADORA "
     "CODIGO_NATUREZA_RENDIMENTO VALOR_BRUTO VALOR_BASE_IR VALOR_IR OBSERVACAO"},
    {"KAVRO_FIS.V_CLASSIFICACAO_TRIBUTARIA", "CODIGO DESCRICAO"},
    {"KAVRO_FIS.V_REINF_CLASSIFICACAO_SERVICOS", "CODIGO DESCRICAO"},
    {"KAVRO_FIS.V_INDICATIVO_COMERCIALIZACAO", "CODIGO DESCRICAO"},
    {"KAVRO_FIS.V_REINF_INDICATIVO_SUSPENSAO", "CODIGO DESCRICAO"},
    {"KAVRO_FIS.V_REINF_2060_AJUSTE", "CODIGO DESCRICAO"},
    {"KAVRO_FIS.NATUREZA_RENDIMENTOS",
     "CODIGO_NATUREZA_RENDIMENTO DESCRICAO GRUPO DECIMO_TERCEIRO FCI OBSERVACAO TRIBUTO ATIVA DECLARANTE"},
    {"KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS", "CODIGO_NATUREZA_RENDIMENTO CODIGO_TIPO_IMPOSTO"},
    {"KAVRO_FIS.TIPO_IMPOSTO", "CODIGO_TIPO_IMPOSTO DESCRICAO RETENCAO_FONTE"},
    {"KAVRO_FIS.PAIS", "CODIGO_SISCOMEX CODIGO_PAIS NOME"},
    {"KAVRO_FIS.REINF_VERSAO", "DATA_INICIO CODIGO VERSAO"},
    {"KAVRO_FIS.REINF_APURACAO_RESERVA",
     "ID_REINF_APURACAO USUARIO MAQUINA ID_MAQUINA ID_BOOT NAMESPACE_PROCESSO PROCESSO INICIO_PROCESSO INICIO "
     "RENOVACAO RENOVACOES ACAO"},
    {"KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA", "ID_REINF_APURACAO ID_MAQUINA ID_BOOT NAMESPACE_TEMPO RESERVA DESDE"},
    {"KAVRO_FIS.EMPRESA", "CODIGO_EMPRESA RAZAO_SOCIAL CGC UF LOGOTIPO"},
    {"KAVRO_FIS.FILIAL", "CODIGO_EMPRESA COLIGADA CODIGO_FILIAL"},
    {"KAVRO_NFE.PARAMETROS", "CODIGO_EMPRESA CAMINHO_CERTIFICADO SENHA_CERTIFICADO NUMERO_SERIE_CERTIFICADO"},
    {"KAVRO_MAT.NOTA_ENTRADA",
     "SEQUENCIAL_NOTA_ENTRADA CODIGO_EMPRESA CODIGO_FORNECEDOR SERIE VALOR_TOTAL "
     "NUMERO_NOTA ESPECIE DATA_EMISSAO DATA_ENTRADA CODIGO_CATEGORIA"},
    {"KAVRO_MAT.ITEM_ENTRADA",
     "SEQUENCIAL_ITEM_ENTRADA SEQUENCIAL_NOTA_ENTRADA VALOR_TOTAL PREV_POSSUI_CONTRIBUICAO CODIGO_TIPO_SERVICO "
     "PREV_BASE_CALCULO PREV_RETENCAO_PRINCIPAL PREV_RETENCAO_SUBCONTRATADO PREV_RETENCAO_ADICIONAL PREV_BASE_15_ANOS "
     "PREV_BASE_20_ANOS PREV_BASE_25_ANOS "
     "CODIGO_MATERIAL PREV_ALIQUOTA PREV_ALIQUOTA_15_ANOS PREV_ALIQUOTA_20_ANOS PREV_ALIQUOTA_25_ANOS"},
    {"KAVRO_MAT.ITEM_ENTRADA_PROCESSO",
     "TIPO VALOR ID_ITEM_ENTRADA_PROCESSO SEQUENCIAL_ITEM_ENTRADA ID_REINF_PROCESSO_SUSPENSAO"},
    {"KAVRO_MAT.FORNECEDOR",
     "CODIGO_FORNECEDOR CGC RAZAO_SOCIAL PREVIDENCIA_SOBRE_RECEITA_BRU ID_ENTIDADE CODIGO_NATUREZA_RENDIMENTO"},
    {"KAVRO_MAT.CATEGORIA_NOTA_ENTRADA", "CODIGO_CATEGORIA DESCRICAO IND_AQUISICAO"},
    {"KAVRO_MAT.MATERIAL", "CODIGO_MATERIAL DESCRICAO"},
    {"KAVRO_MAT.TRIBUTACAO_ENTRADA",
     "SEQUENCIAL_NOTA_ENTRADA CODIGO_TIPO_IMPOSTO BASE_CALCULO IMPOSTO_CREDITADO ALIQUOTA"},
    {"KAVRO_VEN.ENTIDADE",
     "ID_ENTIDADE CODIGO_ENTIDADE NOME NOME_FANTASIA CPF_CNPJ ATIVA TIPO_ENTIDADE UF CODIGO_PAIS"},
    {"KAVRO_FIN.CIDADE", "CODIGO_MUNICIPIO CODIGO_MUNICIPIO_IBGE NOME UF"},
    {"KAVRO_RH.FUNCIONARIO", "ID_ENTIDADE SITUACAO CODIGO_FUNCIONARIO"},
    {"KAVRO_PEC.PECUARISTA", "ID_ENTIDADE CODIGO_PECUARISTA"},
};

// The columns of every table that lacks one, "SCHEMA.TABLE.COLUMN" each.
std::vector<std::string> missingColumns(sqlite3* h)
{
    // An empty result means that nothing is missing. Only absences are reported: a column that the
    // database has and the list lacks goes unnoticed, so a new column has to be added to the list
    // by hand to be covered.
    std::vector<std::string> missing;
    for (const TableColumns& t : tableColumns) {
        const std::string name = t.table;
        const auto dot = name.find('.');
        std::set<std::string> present;
        for (const auto& row :
             erpdb::select(h, "PRAGMA " + name.substr(0, dot) + ".table_info(" + name.substr(dot + 1) + ")"))
            present.insert(erpdb::asText(row[1]));
        // The comparison is by exact text, case included, so the list must spell a column as the
        // schema file declares it, although SQL itself would accept either case.
        for (const QString& column : QString::fromLatin1(t.columns).split(u' ', Qt::SkipEmptyParts))
            if (!present.count(column.toStdString()))
                missing.push_back(name + "." + column.toStdString());
    }
    return missing;
}

// Takes the version from the three digits that open the last file's name, so a name starting "013"
// gives 13. This holds only while the list is in ascending order, which
// SchemaFilesAreNumberedOnceEach checks.
int lastSchemaVersion() { return std::stoi(std::string(erpdb::schemaFiles().back().name.substr(0, 3))); }

TEST(ReinfSchema, EveryColumnOnAFreshDatabase)
{
    Handle h(erpdb::openMemoryDatabase());
    // Compared with an empty vector instead of asking for emptiness, so that a failure prints the
    // names of the missing columns.
    EXPECT_EQ(missingColumns(h.get()), std::vector<std::string>{});
}

TEST(ReinfSchema, SchemaFilesAreNumberedOnceEach)
{
    // Starting from 0 demands that the first file be number 1. A gap, a repeated number and a
    // wrong order all break the step of one: 1, 2, 4 fails at 4, where 3 is expected.
    int previous = 0;
    for (const erpdb::SchemaFile& file : erpdb::schemaFiles()) {
        SCOPED_TRACE(std::string(file.name));
        const int version = std::stoi(std::string(file.name.substr(0, 3)));
        EXPECT_EQ(version, previous + 1);
        // Goes on from the number found, not the one expected, so a single gap is reported once
        // and the files after it are still checked against their neighbour.
        previous = version;
    }
}

// A folder as the first schema file made it (the host's demo folder of an earlier build), opened
// now: the later files are applied and the data stay.
TEST(ReinfSchema, ADatabaseOfTheFirstSchemaFileIsUpgradedWhenOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The earlier layout: erp.db and one file per schema.
        Handle h(db::openNativeHandle(QDir(dir.path()).filePath("erp.db")));
        // One file per schema, attached under the schema's name, so that the first file's dotted
        // names resolve. ATTACH creates a file that does not exist yet.
        for (const std::string& schema : erpdb::schemaNames())
            erpdb::execute(h.get(), "ATTACH DATABASE ?1 AS " + schema,
                           {QDir(dir.path()).filePath(QString::fromStdString(schema) + ".db").toStdString()});
        // This ledger is written by hand because nothing here goes through openDatabase. Its
        // single row, version 1, is what tells the later opening which files are still to be
        // applied.
        erpdb::executeScript(h.get(),
                             "CREATE TABLE main.SCHEMA_VERSION (VERSAO NUMBER(6) PRIMARY KEY, ARQUIVO "
                             "VARCHAR2(100) NOT NULL, APLICADO_EM DATE NOT NULL)");
        erpdb::executeScript(h.get(), erpdb::schemaFiles().front().sql);
        erpdb::execute(h.get(), "INSERT INTO main.SCHEMA_VERSION VALUES (1, ?1, '2026-01-05 10:00:00')",
                       {std::string(erpdb::schemaFiles().front().name)});
        erpdb::registerRoutines(h.get());
        erpdb::fillDemoData(h.get());
        // Confirms the starting point: if the prepared folder already counted as a later version,
        // the checks after the opening would prove nothing about upgrading.
        EXPECT_EQ(erpdb::schemaVersion(h.get()), 1);
        EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM sqlite_master WHERE name = 'REINF_EVENTO'"), "0");
    }
    // The inner block has ended by now, so the handle that built the old layout is gone before the
    // folder is opened again.
    Handle h(erpdb::openDatabase(dir.path()));
    EXPECT_EQ(erpdb::schemaVersion(h.get()), lastSchemaVersion());
    EXPECT_EQ(missingColumns(h.get()), std::vector<std::string>{});
    // This and the next two values come from the demo data written under version 1: rows in two
    // schemas and a sequence counter kept in main. Together they show that the upgrade carried
    // over the rows as well as the structure.
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");
    EXPECT_EQ(scalar(h.get(), "SELECT NOME FROM KAVRO.USUARIO WHERE USUARIO = 'FISCAL'"), "Marina Duarte (Fiscal)");
    EXPECT_EQ(scalar(h.get(), "SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_EMPRESA'"), "3");
    // Opened again: nothing left to apply.
    h.reset(erpdb::openDatabase(dir.path()));
    // With versions running from 1 without gaps and VERSAO as the primary key, the number of rows
    // equals the last version exactly when each file is recorded once. The second opening was made
    // before the first handle was released, since the argument of reset is evaluated first.
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM main.SCHEMA_VERSION"), std::to_string(lastSchemaVersion()));
}

// Runs `sql` on the one database file of a folder as a build of an earlier schema version would:
// without the database's routines, the schemas' tables read by their dotted names.
void writeOneFile(const QString& folder, const std::string& sql)
{
    db::OwnedHandle h(db::openNativeHandle(erpdb::mainFilePath(folder), db::OpenMode::ExistingOnly));
    // Has to come before the script, whose statements say KAVRO_FIS.something although there is
    // only one file and no attached database of that name.
    db::setSchemas(h.get(), erpdb::schemaNames());
    erpdb::executeScript(h.get(), sql);
}

// A claim written before the boot id was kept (a session of that build holding a month when the
// folder is opened by this one) stays, its boot unknown: the claim's lease then applies to it.
TEST(ReinfSchema, AClaimOfTheBuildBeforeTheBootIdReadsAsAnUnknownBoot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = copyDemoDatabase(dir.filePath("demo"));
    // Rewinds a current copy to version 12. The dropped table and column and the deleted ledger
    // rows belong together: the ledger must stop just before the file that brings those objects
    // back. The claim is taken for the lowest existing apportionment, and MIN without grouping
    // yields exactly one row to insert.
    writeOneFile(folder,
                 "DROP TABLE KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA;"
                 " ALTER TABLE KAVRO_FIS.REINF_APURACAO_RESERVA DROP COLUMN ID_BOOT;"
                 " DELETE FROM main.SCHEMA_VERSION WHERE VERSAO >= 13;"
                 " INSERT INTO KAVRO_FIS.REINF_APURACAO_RESERVA (ID_REINF_APURACAO, USUARIO, MAQUINA, ID_MAQUINA,"
                 " NAMESPACE_PROCESSO, PROCESSO, INICIO_PROCESSO, INICIO, RENOVACAO, RENOVACOES, ACAO)"
                 " SELECT MIN(ID_REINF_APURACAO), 'FISCAL', 'estacao', 'm1', 'pid:[1]', 4711, 'b/1',"
                 " '2026-12-15 11:38:07', '2026-12-15 11:59:00', 3, 'Enviar Eventos' FROM KAVRO_FIS.REINF_APURACAO");
    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(erpdb::schemaVersion(h.get()), lastSchemaVersion());
    EXPECT_EQ(missingColumns(h.get()), std::vector<std::string>{});
    // COALESCE is needed because joining NULL with || makes the whole text NULL. The visible
    // '(nulo)' proves that the column came back without an invented value, and the 3 that the
    // count of renewals survived.
    EXPECT_EQ(scalar(h.get(),
                     "SELECT MAQUINA || '|' || ID_MAQUINA || '|' || COALESCE(ID_BOOT, '(nulo)') || '|' || RENOVACOES"
                     " FROM KAVRO_FIS.REINF_APURACAO_RESERVA"),
              "estacao|m1|(nulo)|3");
    // The table was dropped above, so the query works only if the upgrade made it again, and made
    // it empty.
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO_RESERVA_VISTA"), "0");
}

// Every table of the apportionment that gets rows has its sequence SQ_ + table name.
TEST(ReinfSchema, TablesThatGetRowsHaveTheirSequence)
{
    Handle h(erpdb::openMemoryDatabase());
    // Reads the table names from the schema's own catalogue, so a new REINF table is picked up
    // without editing this test. The four names left out are not expected to have a sequence.
    const auto tables = erpdb::select(h.get(),
                                      "SELECT name FROM KAVRO_FIS.sqlite_master WHERE type = 'table' AND name "
                                      "LIKE 'REINF%' AND name NOT IN ('REINF_TABELA_CODIGO', 'REINF_VERSAO',"
                                      " 'REINF_APURACAO_RESERVA', 'REINF_APURACAO_RESERVA_VISTA')");
    // Keeps the loop from passing over an empty or shortened list. Adding a REINF table changes
    // this number, and then the table needs either a sequence or a place among the exclusions.
    EXPECT_EQ(tables.size(), 22u);
    for (const auto& t : tables) {
        const std::string sequence = "SQ_" + erpdb::asText(t[0]);
        SCOPED_TRACE(sequence);
        // A fresh database gives 1 as the first number. That draw also prepares the check after
        // the loop: the lower-case name gets 2 only if both spellings reach the same counter.
        EXPECT_EQ(scalar(h.get(), "SELECT \"NEXTVAL\"(?1)", {"KAVRO_FIS." + sequence}), "1");
    }
    // Named as the forms name it, in lower case.
    EXPECT_EQ(scalar(h.get(), "SELECT \"NEXTVAL\"('kavro_fis.sq_reinf_apuracao')"), "2");
}

TEST(ReinfSchema, PendingRowsAndExclusionReferencesAreFoundByIndex)
{
    Handle h(erpdb::openMemoryDatabase());
    // Field 3 of an EXPLAIN QUERY PLAN row is the readable step, which names the index it uses.
    // The steps are joined into one text because a query with a subquery has several. The
    // statement is planned, not run, so empty tables do no harm.
    const auto plan = [&](const std::string& sql) {
        std::string text;
        for (const auto& row : erpdb::select(h.get(), "EXPLAIN QUERY PLAN " + sql))
            text += erpdb::asText(row[3]) + "\n";
        return text;
    };
    EXPECT_NE(plan("SELECT * FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_APURACAO = 1 AND TIPO_EVENTO = 'R2010' AND "
                   "SITUACAO_RFB = 'NE'")
                  .find("REINF_EVENTO_PENDENTES"),
              std::string::npos);
    // The inner SELECT is looked up for each event of the outer one, so this is the place where a
    // search by index matters most.
    EXPECT_NE(plan("SELECT * FROM KAVRO_FIS.REINF_EVENTO E WHERE NOT EXISTS (SELECT 1 FROM KAVRO_FIS.REINF_EVENTO R "
                   "WHERE R.ID_REINF_EVENTO_REFERENCIA = E.ID_REINF_EVENTO)")
                  .find("REINF_EVENTO_REFERENCIA"),
              std::string::npos);
}

// The codes of a simple type of the authority's schema, from its pattern "1|2|3" or "01|02".
std::set<int> schemaCodes(const QString& file, const QString& element)
{
    QFile xsd(QStringLiteral(KAVRO_SHARED_DIR "/reference/reinf-xsd/2_01_02/") + file);
    // A file that cannot be opened gives an empty set, like an element that is not found. The
    // caller asserts that the set is not empty, which turns both into a failure.
    if (!xsd.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(xsd.readAll());
    // Runs from the name attribute to the nearest pattern after it, across line breaks. The lazy
    // ".*?" matters: a greedy one would take the last pattern of the file. The element must carry
    // its own pattern of digits and bars, since the search would otherwise go on to the next one.
    const QRegularExpression pattern(QStringLiteral("name=\"%1\".*?<xs:pattern value=\"([0-9|]+)\"").arg(element),
                                     QRegularExpression::DotMatchesEverythingOption);
    std::set<int> codes;
    const auto match = pattern.match(text);
    // The conversion drops leading zeros, so "01|02" gives 1 and 2. Without a match the captured
    // text is empty and the loop adds nothing.
    for (const QString& code : match.captured(1).split(u'|', Qt::SkipEmptyParts))
        codes.insert(code.toInt());
    return codes;
}

std::set<int> tableCodes(sqlite3* h, const std::string& view)
{
    std::set<int> codes;
    // Turned into numbers as in schemaCodes, so both sides compare by value whatever zeros the
    // table keeps. A code that is not numeric makes std::stoi throw, which fails the test.
    for (const auto& row : erpdb::select(h, "SELECT CODIGO FROM KAVRO_FIS." + view))
        codes.insert(std::stoi(erpdb::asText(row[0])));
    return codes;
}

TEST(ReinfSchema, CodeTablesHoldTheAuthoritysCodes)
{
    Handle h(erpdb::openMemoryDatabase());
    struct Case {
        const char* view;
        const char* xsd;
        const char* element;
    };
    const Case cases[] = {
        {"V_REINF_INDICATIVO_SUSPENSAO", "R-1070-evtTabProcesso-v2_01_02d.xsd", "indSusp"},
        {"V_INDICATIVO_COMERCIALIZACAO", "R-2050-evtInfoProdRural-v2_01_02d.xsd", "indCom"},
        {"V_REINF_2060_AJUSTE", "R-2060-evtInfoCPRB-v2_01_02d.xsd", "codAjuste"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // Whole sets are compared, so a code missing from the table and one the authority does not
        // know both fail; order and repetition do not count.
        const std::set<int> expected = schemaCodes(QString::fromLatin1(c.xsd), QString::fromLatin1(c.element));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(tableCodes(h.get(), c.view), expected);
    }
    // The classification keeps two digits: the codes of the model's classification list.
    std::string codes;
    // Read as text and not through tableCodes, which would turn "00" into 0 and lose the zeros
    // under test. Each code adds a blank, hence the one at the end of the expected text.
    for (const auto& row : erpdb::select(h.get(), "SELECT CODIGO FROM KAVRO_FIS.V_CLASSIFICACAO_TRIBUTARIA ORDER BY 1"))
        codes += erpdb::asText(row[0]) + " ";
    EXPECT_EQ(codes, "00 01 02 03 04 06 07 08 09 10 11 13 14 21 22 60 70 80 85 99 ");
    // Services: the nine-digit codes 100000001 to 100000031.
    const std::set<int> services = tableCodes(h.get(), "V_REINF_CLASSIFICACAO_SERVICOS");
    // Asserted before the set's ends are read, which an empty set does not have. With 31 distinct
    // whole numbers from 100000001 to 100000031, no code in between can be missing.
    ASSERT_EQ(services.size(), 31u);
    EXPECT_EQ(*services.begin(), 100000001);
    EXPECT_EQ(*services.rbegin(), 100000031);
    // Versions 0 to 6, in the order of their start dates.
    EXPECT_EQ(scalar(h.get(),
                     "SELECT GROUP_CONCAT(CODIGO || '=' || VERSAO, ' ') FROM (SELECT * FROM "
                     "KAVRO_FIS.REINF_VERSAO ORDER BY DATA_INICIO)"),
              "0=1_03_00 1=1_03_02 2=1_04_00 3=1_05_00 4=1_05_01 5=2_01_01 6=2_01_02");
    // Every nature's tax type exists; natures of the groups the events single out are there.
    EXPECT_EQ(scalar(h.get(),
                     "SELECT COUNT(*) FROM KAVRO_FIS.NATUREZA_RENDIMENTOS_IMPOSTOS NI LEFT JOIN "
                     "KAVRO_FIS.TIPO_IMPOSTO T ON T.CODIGO_TIPO_IMPOSTO = NI.CODIGO_TIPO_IMPOSTO WHERE "
                     "T.CODIGO_TIPO_IMPOSTO IS NULL"),
              "0");
    // Group 12 can enter the result only through nature 12052, because the other condition admits
    // just 10, 19 and 20. The text therefore checks both that this nature exists and that it
    // belongs to group 12.
    EXPECT_EQ(scalar(h.get(),
                     "SELECT GROUP_CONCAT(DISTINCT GRUPO) FROM (SELECT GRUPO FROM "
                     "KAVRO_FIS.NATUREZA_RENDIMENTOS WHERE GRUPO IN (10, 19, 20) OR "
                     "CODIGO_NATUREZA_RENDIMENTO = 12052 ORDER BY GRUPO)"),
              "10,12,19,20");
}

// Child rows go with their parent; an apportionment with events cannot be deleted; an unsent event
// may go while its data stay.
TEST(ReinfSchema, ChildRowsFollowTheirParents)
{
    Handle h(erpdb::openMemoryDatabase());
    // Builds one chain, parents first so that every reference finds its row: apportionment, event,
    // the R2060 data, an activity and its adjustment.
    erpdb::executeScript(h.get(), R"sql(
        INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC, UF) VALUES (1, 'A', '11.222.333/0001-81', 'SP');
        INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL) VALUES (1, 1, '2026-11-01 00:00:00');
        INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO, SITUACAO_RFB) VALUES (1, 1, 'R2060', 'NE');
        INSERT INTO KAVRO_FIS.REINF_2060 (ID_REINF_2060, ID_REINF_APURACAO, ID_REINF_EVENTO, CODIGO_EMPRESA, TIPO_INSCRICAO) VALUES (1, 1, 1, 1, 1);
        INSERT INTO KAVRO_FIS.REINF_2060_ATIVIDADE (ID_REINF_2060_ATIVIDADE, ID_REINF_2060) VALUES (1, 1);
        INSERT INTO KAVRO_FIS.REINF_2060_AJUSTE (ID_REINF_2060_AJUSTE, ID_REINF_2060_ATIVIDADE, TIPO_AJUSTE) VALUES (1, 1, 0);
    )sql");
    // errorOf gives an empty text when the statement succeeds, so this one must be refused. The
    // refusal leaves the whole chain in place for the steps below.
    EXPECT_NE(errorOf(h.get(), "DELETE FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = 1"), "");
    EXPECT_EQ(errorOf(h.get(), "DELETE FROM KAVRO_FIS.REINF_EVENTO WHERE ID_REINF_EVENTO = 1"), "");
    // The delete names only the top row, yet the adjustment two levels down must be gone
    // afterwards: it goes with its activity, and the activity with this row.
    EXPECT_EQ(errorOf(h.get(), "DELETE FROM KAVRO_FIS.REINF_2060 WHERE ID_REINF_2060 = 1"), "");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO_FIS.REINF_2060_AJUSTE"), "0");
    // Id 2 is free and apportionment 1 still exists, its deletion having been refused above, so
    // neither the key nor the parent accounts for this refusal.
    EXPECT_NE(errorOf(h.get(),
                      "INSERT INTO KAVRO_FIS.REINF_EVENTO (ID_REINF_EVENTO, ID_REINF_APURACAO, TIPO_EVENTO) "
                      "VALUES (2, 1, 'R2070')"),
              "");
}

} // namespace
