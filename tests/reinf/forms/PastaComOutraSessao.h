#pragma once
// The demo month of March on a data folder of its own, with its R-4010 and R-4020 rows computed,
// and another connection to it: the other session that reads what was stored, holds the folder's
// write lock or a long read when a test asks. And a disk that takes no more writes.
#include <csignal>

#include <QString>

#include <sys/resource.h>

#include "reinf/forms/DetalhesNaPasta.h"

namespace reinfteste {

/// What the form adds to a refusal that leaves a grid's change pending.
inline const QString pendente =
    QString::fromUtf8("A alteração não foi gravada e continua pendente: \"Grava\" ou a próxima alteração a grava.");
/// The question before closing or reopening what holds a change.
inline const QString alterados = QString::fromUtf8("Dados alterados. Deseja gravar o registro?");

/// The file system takes no write of this process's files from here until solta or the end of the
/// scope, as a full disk: a commit's pages cannot go into the WAL, and the commit fails (SQLite
/// says "disk I/O error"). The file size limit of the process at 0, its signal ignored so that the
/// write fails instead.
class DiscoCheio {
public:
    DiscoCheio()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_antes);
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit nenhum = m_antes;
        nenhum.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &nenhum);
    }
    ~DiscoCheio() { solta(); }
    void solta()
    {
        if (!m_cheio)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
        m_cheio = false;
    }
    DiscoCheio(const DiscoCheio&) = delete;
    DiscoCheio& operator=(const DiscoCheio&) = delete;

private:
    rlimit m_antes{};
    void (*m_sinal)(int) = SIG_DFL;
    bool m_cheio = true;
};

class PastaComOutraSessao : public DetalhesNaPasta {
protected:
    PastaComOutraSessao()
    {
        naTela([&](reinf::TF_ApuracaoReinfDetalhes& d) {
            for (bool r4010 : {true, false}) {
                pagina(d.PgC_Dirf, r4010 ? d.TbS_R4010 : d.TbS_R4020);
                script->answer(ui::DialogResult::Yes);
                clica(r4010 ? d.BtnApurarR4010 : d.BtnApurarR4020);
            }
        });
    }

    /// The other connection holds a read from here until solta or the end of the scope (a long
    /// report): what it reads meanwhile is the folder as it stood when the read began.
    class Leitura {
    public:
        explicit Leitura(sqlite3* h) : m_h(h)
        {
            erpdb::executeScript(m_h, "BEGIN");
            erpdb::testing::scalar(m_h, "SELECT COUNT(*) FROM KAVRO_FIS.REINF_APURACAO");
        }
        ~Leitura() { solta(); }
        void solta()
        {
            if (!sqlite3_get_autocommit(m_h))
                erpdb::executeScript(m_h, "COMMIT");
        }
        Leitura(const Leitura&) = delete;
        Leitura& operator=(const Leitura&) = delete;

    private:
        sqlite3* m_h;
    };
};

} // namespace reinfteste
