// The roads of the detail form and its dialogs that read a grid again once their action is over,
// however it ended. When that reading fails (another session writing every file of the folder past
// the wait), the failure is shown as any other error, never swallowed with the grid left showing
// what it held before, and the form goes on. Real clicks and keys on a data folder of its own.
#include <QPushButton>

#include <sqlite3.h>

#include "reinf/forms/DetalhesNaPasta.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

const QString travada = QString::fromUtf8("A pasta de dados está sendo ");

class ReabreAoFim : public reinfteste::DetalhesNaPasta {
protected:
    /// The other session writes every file of the folder, so that no other reads it, until solta.
    void escreveTudo() { erpdb::executeScript(outra.get(), "BEGIN EXCLUSIVE"); }
    void solta()
    {
        if (!sqlite3_get_autocommit(outra.get()))
            erpdb::executeScript(outra.get(), "ROLLBACK");
    }
    ~ReabreAoFim() override { solta(); }
};

TEST_F(ReabreAoFim, AGridThatCannotBeReadAgainAfterItsActionSaysSo)
{
    struct Caminho {
        const char* nome;
        /// Runs the road with the folder taken by the other session from before the grid is read
        /// again; gives the texts shown from then on, the questions of the road included.
        std::function<QStringList(TF_ApuracaoReinfDetalhes&)> percorre;
        /// How many of them come before the reading's failure.
        int antes;
    };
    const Caminho caminhos[] = {
        {"the R-2055 family's Apurar, answered No",
         [this](TF_ApuracaoReinfDetalhes& d) {
             pagina(d.pgctrlApuracao, d.tbApuracao);
             pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
             escreveTudo();
             script->clear();
             script->answer(DialogResult::No);
             clica(d.btnApurarR2055);
             solta();
             EXPECT_TRUE(d.isVisible());
             return script->texts();
         },
         1},
        {"the R-2050 dialog's list, after the dialog of one of its rows",
         [this](TF_ApuracaoReinfDetalhes& d) {
             pagina(d.pgctrlApuracao, d.tbApuracao);
             pagina(d.pgctrlEventos, d.tbProducaoRural);
             QStringList textos;
             quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050>([&](reinf::TF_ApuracaoReinfDetalhesR2050& r) {
                 quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050Detalhes>(
                     [&](reinf::TF_ApuracaoReinfDetalhesR2050Detalhes& k) {
                         // Left unchanged, from its list of processes (the indicator's exit
                         // check reads the folder too): nothing asked, nothing written.
                         auto* processos = k.findChild<ui::GridView*>();
                         ASSERT_NE(processos, nullptr);
                         processos->tableView()->setFocus(Qt::OtherFocusReason);
                         QApplication::processEvents();
                         escreveTudo();
                         script->clear();
                         tecla(Qt::Key_Escape);
                         QApplication::processEvents();
                         EXPECT_FALSE(k.isVisible());
                     });
                 clica(r.btnAlterarComercializacao);
                 solta();
                 textos = script->texts();
                 EXPECT_TRUE(r.isVisible());
                 clica(r.B_Sair);
                 QApplication::processEvents();
                 EXPECT_FALSE(r.isVisible());
             });
             clica(d.btnAlterar2050);
             return textos;
         },
         0},
    };
    for (const Caminho& caminho : caminhos) {
        SCOPED_TRACE(caminho.nome);
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            const QStringList textos = caminho.percorre(d);
            ASSERT_EQ(textos.size(), caminho.antes + 1) << textos.join('|').toStdString();
            EXPECT_TRUE(textos.at(caminho.antes).startsWith(travada)) << textos.at(caminho.antes).toStdString();
        });
    }
}

} // namespace
