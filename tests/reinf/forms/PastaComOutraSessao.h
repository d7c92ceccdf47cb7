#pragma once
// The demo month of March on a data folder of its own, with its R-4010 and R-4020 rows computed,
// and another connection to it: the other session that reads what was stored and holds the
// folder's write lock when a test asks.
#include <string>

#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"
#include "reinf/forms/DetalhesDirfDeMarco.h"

namespace reinfteste {

class PastaComOutraSessao : public DetalhesDirfDeMarco {
protected:
    PastaComOutraSessao()
    {
        qputenv(db::busyWaitVariable, "1");
        naPasta(pastas.filePath("dados"));
        outra.reset(erpdb::openDatabase(pastas.filePath("dados")));
        naTela([&](reinf::TF_ApuracaoReinfDetalhes& d) {
            for (bool r4010 : {true, false}) {
                pagina(d.PgC_Dirf, r4010 ? d.TbS_R4010 : d.TbS_R4020);
                script->answer(ui::DialogResult::Yes);
                clica(r4010 ? d.BtnApurarR4010 : d.BtnApurarR4020);
            }
        });
    }
    ~PastaComOutraSessao() override { qunsetenv(db::busyWaitVariable); }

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
        Trava(const Trava&) = delete;
        Trava& operator=(const Trava&) = delete;

    private:
        sqlite3* m_h;
    };

    QTemporaryDir pastas;
    db::OwnedHandle outra;
};

} // namespace reinfteste
