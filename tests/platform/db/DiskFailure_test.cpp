// A write the data folder's disk refuses, full or failing, through the layer: the message says so
// in Portuguese and names the database file, SQLite's own words ("database or disk is full", "disk
// I/O error") only its technical text. A full disk is SQLite's page limit reached (its
// SQLITE_FULL); a failing one a disk that takes no more bytes of this process at the commit (its
// file size limit at 0: the WAL write fails, SQLITE_IOERR). What the refused transaction wrote is
// not stored, and once the disk takes writes again the same write goes through.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/DiskFailure.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"

using namespace db;

namespace {

/// No byte more of this process's files from here to the end of the scope: SIGXFSZ ignored, a
/// write past the limit fails (EFBIG).
class SemEspacoParaOProcesso {
public:
    SemEspacoParaOProcesso()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_antes);
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit nenhum = m_antes;
        nenhum.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &nenhum);
    }
    ~SemEspacoParaOProcesso()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }
    SemEspacoParaOProcesso(const SemEspacoParaOProcesso&) = delete;
    SemEspacoParaOProcesso& operator=(const SemEspacoParaOProcesso&) = delete;

private:
    rlimit m_antes{};
    void (*m_sinal)(int) = SIG_DFL;
};

struct Caso {
    const char* nome;
    int codigo; // SQLite's primary code
    const char* mensagem; // up to the file
    const char* fecho;
    const char* palavras; // SQLite's
};

const Caso casos[] = {
    {"full", SQLITE_FULL, "O disco da pasta de dados está cheio (", "): libere espaço e tente de novo.",
     "database or disk is full: "},
    {"failing", SQLITE_IOERR, "O disco da pasta de dados falhou ao ler ou gravar (",
     "): verifique o disco e tente de novo.", "disk I/O error: "},
};

TEST(DiskFailure, AWriteTheDiskRefusesNamesTheDataFile)
{
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string arquivo = dir.filePath("kavro-erp.db").toStdString();
        OwnedHandle handle(openNativeHandle(QString::fromStdString(arquivo)));
        for (const char* sql : {"PRAGMA journal_mode = WAL", "CREATE TABLE T (ID INTEGER, CARGA BLOB)"})
            ASSERT_EQ(sqlite3_exec(handle.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        Session session;
        Database database(QStringLiteral("Data_Base"), &session);
        database.attachHandle(handle.get());
        const auto gravar = [&] {
            database.StartTransaction();
            Query q(&database);
            q.SQL().Add(QStringLiteral("INSERT INTO T VALUES (1, randomblob(200000))"));
            q.ExecSQL();
            database.Commit();
        };
        try {
            if (c.codigo == SQLITE_FULL) {
                // No page more than the file holds now.
                ASSERT_EQ(sqlite3_exec(handle.get(), "PRAGMA max_page_count = 3", nullptr, nullptr, nullptr),
                          SQLITE_OK);
                gravar();
            } else {
                const SemEspacoParaOProcesso semEspaco;
                gravar();
            }
            FAIL() << "the write went through";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.primaryCode(), c.codigo);
            EXPECT_EQ(std::string(e.what()), c.mensagem + arquivo + c.fecho);
            EXPECT_EQ(e.technical().rfind(c.palavras + arquivo, 0), 0u) << e.technical();
        }
        if (database.InTransaction())
            database.Rollback();
        Query conta(&database);
        conta.SQL().Add(QStringLiteral("SELECT COUNT(*) N FROM T"));
        conta.Open();
        EXPECT_EQ(conta.FieldByName(QStringLiteral("N")).AsInteger(), 0);
        conta.Close();
        ASSERT_EQ(sqlite3_exec(handle.get(), "PRAGMA max_page_count = 1000000", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_NO_THROW(gravar());
        database.detachHandle();
    }
}

// The message read back from a longer text (a heading before it, what became of the action after
// it), a file whose folder has parentheses, and one without a file; SQLite's words alone are no
// message of the layer's.
TEST(DiskFailure, TheMessageIsFoundInALongerText)
{
    for (const Caso& c : casos)
        for (const std::string arquivo : {"/d/cópia (2)/kavro-erp.db", ""}) {
            SCOPED_TRACE(std::string(c.nome) + " " + arquivo);
            std::string mensagem = c.mensagem + arquivo + c.fecho;
            if (arquivo.empty())
                mensagem = std::string(c.mensagem).substr(0, std::string(c.mensagem).size() - 2) + (c.fecho + 1);
            const std::string texto = "Erro ao gravar. " + mensagem + "\nA alteração continua pendente.";
            const auto achada = DiskFailure::findIn(texto);
            ASSERT_TRUE(achada);
            EXPECT_EQ(achada->start, 16u);
            EXPECT_EQ(achada->length, mensagem.size());
            EXPECT_EQ(achada->failure.message(), mensagem);
            EXPECT_EQ(achada->failure.file(), arquivo);
            EXPECT_EQ(achada->failure.kind(),
                      c.codigo == SQLITE_FULL ? DiskFailure::Kind::Full : DiskFailure::Kind::InputOutput);
        }
    for (const char* texto : {"database or disk is full", "disk I/O error: /d/kavro-erp.db", ""})
        EXPECT_FALSE(DiskFailure::findIn(texto)) << texto;
}

} // namespace
