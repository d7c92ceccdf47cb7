// The demo database folder: files, schema version, data, reopening and the sqlite3 shell.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ErpFixture.h"
#include "erpdb/SchemaFiles.h"

namespace {

using namespace erpdb::testing;

// Check digits computed apart from the builder: modulus 11 with the published weights.
bool validCnpj(const std::string& formatted)
{
    // Punctuation is dropped first, so the mask itself is not checked; the size test keeps every
    // index below, up to d[13], in range.
    std::string d;
    for (char c : formatted)
        if (c >= '0' && c <= '9')
            d += c;
    if (d.size() != 14)
        return false;
    const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second digit also covers the first, so its weights are the first set with a 6 in front
    // and its sum runs over 13 digits.
    const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int s = 0;
    for (int i = 0; i < 12; ++i)
        s += (d[i] - '0') * w1[i];
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0. For
    // 112223330001 the sum is 102, 102 % 11 = 3 and the digit is 8; the second sum is then 120,
    // 120 % 11 = 10 and the digit is 1, hence 81.
    const int d1 = s % 11 < 2 ? 0 : 11 - s % 11;
    s = 0;
    for (int i = 0; i < 13; ++i)
        s += (d[i] - '0') * w2[i];
    const int d2 = s % 11 < 2 ? 0 : 11 - s % 11;
    return d[12] - '0' == d1 && d[13] - '0' == d2;
}

TEST(DemoDatabase, CnpjCheckDigits)
{
    EXPECT_EQ(erpdb::cnpjWithCheckDigits("112223330001"), "11.222.333/0001-81");
    // Leading zeros must survive: only the final 1 counts, so the first sum is 2 and gives 9, the
    // second is 3 + 18 = 21 and gives 1.
    EXPECT_EQ(erpdb::cnpjWithCheckDigits("000000000001"), "00.000.000/0001-91");
    // Ten digits where twelve are needed must throw, not be padded.
    EXPECT_THROW(erpdb::cnpjWithCheckDigits("1122233300"), erpdb::SqlError);
}

TEST(DemoDatabase, CreatesTheFolderWithEverySchemaAndTheData)
{
    QTemporaryDir temp;
    // This subfolder does not exist yet, so creation has to make it; the reopening test starts
    // from an existing empty folder instead.
    const QString folder = temp.filePath("demo");
    erpdb::createDemoDatabase(folder);
    // One database file: no script to attach, no file per schema.
    EXPECT_TRUE(QFile::exists(erpdb::mainFilePath(folder)));
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("attach.sql")));
    for (const std::string& schema : erpdb::schemaNames())
        EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QString::fromStdString(schema) + ".db"))) << schema;
    EXPECT_EQ(erpdb::inspectFolder(folder), erpdb::FolderState::Database);

    Handle h(erpdb::openDatabase(folder));
    EXPECT_EQ(erpdb::schemaVersion(h.get()), int(erpdb::schemaFiles().size()));
    EXPECT_EQ(scalar(h.get(), "PRAGMA main.journal_mode"), "wal");
    EXPECT_EQ(scalar(h.get(), "PRAGMA main.application_id"), std::to_string(0x4B565231));
    // Every schema's tables live in that file under their dotted names.
    for (const std::string& schema : erpdb::schemaNames())
        EXPECT_NE(scalar(h.get(),
                         "SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND substr(name, 1, ?1) = ?2",
                         {std::int64_t(schema.size() + 1), schema + "."}),
                  "0")
            << schema;
    const auto empresas = erpdb::select(h.get(), "SELECT CODIGO_EMPRESA, CGC, UF FROM KAVRO_FIS.EMPRESA ORDER BY 1");
    // Fatal on a wrong count, since the loop below would pass without checking anything on an
    // empty result.
    ASSERT_EQ(empresas.size(), 3u);
    for (const auto& e : empresas)
        EXPECT_TRUE(validCnpj(erpdb::asText(e[1]))) << erpdb::asText(e[1]);
    // Two companies share a tax-number root, the entry dialogs' company filter.
    EXPECT_EQ(
        scalar(h.get(),
               "SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA WHERE substr(\"KAVRO.SO_NUMERO\"(CGC), 1, 8) = '11222333'"),
        "2");
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM KAVRO.USUARIO"), "4");
    // A folder that already holds a database is refused, not filled a second time.
    EXPECT_THROW(erpdb::createDemoDatabase(folder), erpdb::SqlError);
}

TEST(DemoDatabase, ReopeningKeepsDataAndAppliesNothingTwice)
{
    QTemporaryDir temp;
    erpdb::createDemoDatabase(temp.path());
    {
        Handle h(erpdb::openDatabase(temp.path()));
        // Draws a number and discards it, so the next session can show that the sequence's advance
        // was stored.
        scalar(h.get(), "SELECT NEXTVAL('KAVRO_FIS.SQ_EMPRESA')");
    }
    Handle h(erpdb::openDatabase(temp.path()));
    // One row per schema file: a file applied again and recorded on reopening would raise the
    // count.
    EXPECT_EQ(scalar(h.get(), "SELECT COUNT(*) FROM main.SCHEMA_VERSION"), std::to_string(erpdb::schemaFiles().size()));
    EXPECT_EQ(scalar(h.get(), "SELECT NEXTVAL('KAVRO_FIS.SQ_EMPRESA')"), "5");
    // Opening a missing folder fails.
    EXPECT_THROW(erpdb::openDatabase(temp.filePath("nada")), erpdb::SqlError);
}

TEST(DemoDatabase, SqliteShellOpensTheOneFileAndReadsTheDottedNames)
{
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty())
        GTEST_SKIP() << "sqlite3 shell not installed";
    QTemporaryDir temp;
    erpdb::createDemoDatabase(temp.path());
    QProcess process;
    // The shell gets a bare file name, which resolves against this directory.
    process.setWorkingDirectory(temp.path());
    // The dotted name is quoted as one identifier; unquoted, plain SQLite would look for a table
    // EMPRESA in an attached database KAVRO_FIS.
    process.start(shell,
                  {"-batch", erpdb::dataFileName,
                   "SELECT RAZAO_SOCIAL FROM \"KAVRO_FIS.EMPRESA\" WHERE CODIGO_EMPRESA = 2; SELECT COUNT(*) FROM "
                   "\"KAVRO.USUARIO\";"});
    // The exit code and output mean something only once the process has ended.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed().toStdString(),
              "Kavro Alimentos S.A. - Filial Goiânia\n4");
}

} // namespace
