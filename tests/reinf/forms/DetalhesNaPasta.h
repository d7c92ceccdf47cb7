#pragma once
// The demo month of March on a data folder of its own, and another connection to it: it reads
// what is stored, and holds the folder's write lock as another session would.
#include <string>

#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"
#include "reinf/forms/DetalhesDirfDeMarco.h"

namespace reinfteste {

class DetalhesNaPasta : public DetalhesDirfDeMarco {
protected:
    DetalhesNaPasta()
    {
        qputenv(db::busyWaitVariable, "1");
        naPasta(pastas.filePath("dados"));
        outra.reset(erpdb::openDatabase(pastas.filePath("dados")));
    }
    ~DetalhesNaPasta() override { qunsetenv(db::busyWaitVariable); }

    /// What the other connection reads.
    std::string guardado(const std::string& sql) { return erpdb::testing::scalar(outra.get(), sql); }

    /// The other connection holds the write lock from here until solta or the end of the scope.
    class Trava {
    public:
        explicit Trava(sqlite3* h) : m_h(h) { erpdb::executeScript(m_h, "BEGIN IMMEDIATE"); }
        ~Trava() { solta(); }
        void solta()
        {
            if (!sqlite3_get_autocommit(m_h))
                erpdb::executeScript(m_h, "ROLLBACK");
        }
        /// The other session writes `sql` and commits, which frees the lock.
        void grava(const std::string& sql)
        {
            erpdb::executeScript(m_h, sql);
            erpdb::executeScript(m_h, "COMMIT");
        }
        Trava(const Trava&) = delete;
        Trava& operator=(const Trava&) = delete;

    private:
        sqlite3* m_h;
    };

    QTemporaryDir pastas;
    db::OwnedHandle outra;
};

} // namespace reinfteste
