// The roads of the detail form and its dialogs that read a grid again once their action is over,
// however it ended. When that reading fails, the failure is shown as any other error, never
// swallowed with the grid left showing what it held before, and the form goes on. Real clicks and
// keys on a data folder of its own; the failure is injected into the form's own connection, since
// in a WAL file another session's writes never stop a read.
#include <QPushButton>

#include <sqlite3.h>

#include "reinf/forms/DetalhesNaPasta.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

const QString interrompida = QStringLiteral("interrupted");

class ReabreAoFim : public reinfteste::DetalhesNaPasta {
protected:
    /// Every statement of the form's connection is interrupted from here until solta.
    void interrompe()
    {
        sqlite3_progress_handler(handle, 1, [](void*) { return 1; }, nullptr);
    }
    void solta() { sqlite3_progress_handler(handle, 0, nullptr, nullptr); }
    ~ReabreAoFim() override { solta(); }
};

TEST_F(ReabreAoFim, AGridThatCannotBeReadAgainAfterItsActionSaysSo)
{
    struct Caminho {
        const char* nome;
        /// Runs the road with the form's statements failing from before the grid is read again; gives the texts shown from then on, the questions of the road included.
        std::function<QStringList(TF_ApuracaoReinfDetalhes&)> percorre;
        /// How many of them come before the reading's failure.
        int antes;
    };
    const Caminho caminhos[] = {
        {"the R-2055 family's Apurar, answered No",
         [this](TF_ApuracaoReinfDetalhes& d) {
             pagina(d.pgctrlApuracao, d.tbApuracao);
             pagina(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
             interrompe();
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
                         interrompe();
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
            EXPECT_TRUE(textos.at(caminho.antes).contains(interrompida)) << textos.at(caminho.antes).toStdString();
        });
    }
}

} // namespace
