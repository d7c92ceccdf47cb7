// A grid change another session's lock refuses, in each language of the session: the lock's
// sentence, then what became of the change, both in the language of the rest of the screen. Real
// keys on a data folder whose lock another connection holds.
#include <QDir>
#include <QPushButton>

#include "reinf/forms/DetalhesNaPasta.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

class TravaNoIdioma : public reinfteste::DetalhesNaPasta {
protected:
    TravaNoIdioma()
    {
        // March's R-4020 rows, computed once.
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            pagina(d.PgC_Dirf, d.TbS_R4020);
            script->answer(DialogResult::Yes);
            clica(d.BtnApurarR4020);
        });
    }
};

struct Idioma {
    int numero;
    const char* abertura; // the lock's sentence up to the file
    const char* fecho;
    const char* pendente; // what became of the change
};

const Idioma idiomas[] = {
    {1, "A pasta de dados está sendo gravada por outra sessão (", "): tente de novo em instantes.",
     "A alteração não foi gravada e continua pendente: \"Grava\" ou a próxima alteração a grava."},
    {2, "La carpeta de datos está siendo grabada por otra sesión (", "): inténtelo de nuevo en unos instantes.",
     "La modificación no fue grabada y sigue pendiente: \"Graba\" o la próxima modificación la graba."},
    {3, "The data folder is being written by another session (", "): try again in a moment.",
     "The change was not saved and is still pending: \"Save\" or the next change saves it."},
};

TEST_F(TravaNoIdioma, AGridChangeRefusedByTheLockIsSaidInTheSessionsLanguage)
{
    const std::string id = retencaoIrrf(false);
    ASSERT_FALSE(id.empty());
    const std::string sql = "SELECT IFNULL(OBSERVACAO, '') FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 = " + id;
    // The folder's one file, named alike in every language.
    const QString arquivo =
        QDir(pastas.filePath(QStringLiteral("dados"))).absoluteFilePath(QString::fromLatin1(erpdb::dataFileName));
    for (const Idioma& idioma : idiomas) {
        SCOPED_TRACE(idioma.numero);
        context->dataModule().siLangDispatcher_Main.setActiveLanguage(idioma.numero);
        const QString texto = QStringLiteral("revisto %1").arg(idioma.numero);
        const std::string antes = guardado(sql);
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            pagina(d.PgC_Dirf, d.TbS_R4020);
            ui::GridView& g = *d.View_R4020;
            Trava trava(outra.get());
            script->clear();
            // The observation typed, then another row: the move posts it, and the lock refuses it.
            const int linha = linhaDe(g, "ID_REINF_4020", id);
            digitaCelula(g, linha, "OBSERVACAO", texto, Qt::Key_Return);
            QTest::keyClick(g.tableView(), linha + 1 < g.ViewRowCount() ? Qt::Key_Down : Qt::Key_Up);
            QApplication::processEvents();
            ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
            const QString mensagem = script->texts().at(0);
            const QString abertura = QString::fromUtf8(idioma.abertura);
            const QString fim =
                QString::fromUtf8(idioma.fecho) + QLatin1Char('\n') + QString::fromUtf8(idioma.pendente);
            ASSERT_TRUE(mensagem.startsWith(abertura) && mensagem.endsWith(fim)) << mensagem.toStdString();
            EXPECT_EQ(mensagem.mid(abertura.size(), mensagem.size() - abertura.size() - fim.size()), arquivo);
            EXPECT_EQ(guardado(sql), antes);
            // Once the lock is free, Grava stores it.
            trava.solta();
            script->clear();
            clica(d.B_Grava);
            EXPECT_FALSE(d.isVisible()) << script->texts().join('|').toStdString();
        });
        EXPECT_EQ(guardado(sql), texto.toStdString());
    }
}

} // namespace
