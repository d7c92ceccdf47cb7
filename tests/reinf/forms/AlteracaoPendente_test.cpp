// A change a grid of the detail form could not write, because another session held the data
// folder's write lock past the wait, is never lost: the refusal says that it stays pending, Grava
// or the grid's next post writes it once the lock is free, and closing the form with it pending
// asks as for a changed record ("No" drops it, the grid shows what is stored). The database is
// read through a connection of its own, the one that held the lock.
#include <QPushButton>
#include <QTemporaryDir>

#include "platform/db/NativeHandle.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "reinf/forms/DetalhesDirfDeMarco.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

const QString pendente =
    QString::fromUtf8("A alteração não foi gravada e continua pendente: \"Grava\" ou a próxima alteração a grava.");
const QString alterados = QString::fromUtf8("Dados alterados. Deseja gravar o registro?");

class AlteracaoPendente : public reinfteste::DetalhesDirfDeMarco {
protected:
    AlteracaoPendente()
    {
        qputenv(db::busyWaitVariable, "1");
        naPasta(pastas.filePath("dados"));
        outra.reset(erpdb::openDatabase(pastas.filePath("dados")));
        // The retention rows of the month, computed once.
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            for (bool r4010 : {true, false}) {
                pagina(d.PgC_Dirf, r4010 ? d.TbS_R4010 : d.TbS_R4020);
                script->answer(DialogResult::Yes);
                clica(r4010 ? d.BtnApurarR4010 : d.BtnApurarR4020);
            }
        });
    }
    ~AlteracaoPendente() override { qunsetenv(db::busyWaitVariable); }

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

/// How the form is left once the lock is free.
enum class Fim {
    Grava, ///< "Grava", refused once more under the lock first
    ProximaAlteracao, ///< another change of the grid, then "Grava"
    SairSim, ///< "Sair", "Yes" to the question
    EscNao, ///< Esc, "No" to the question: the change is dropped
};

TEST_F(AlteracaoPendente, ARefusedChangeIsStoredLaterOrAskedAboutOnClosing)
{
    const std::string id4020 = retencaoIrrf(false);
    const std::string id4010 = retencaoIrrf(true);
    const std::string id1050 = guardado("SELECT MIN(ID_REINF_1050) FROM KAVRO_FIS.REINF_1050 WHERE"
                                        " ID_REINF_APURACAO = "
                                        + marco);
    ASSERT_FALSE(id4020.empty());
    ASSERT_FALSE(id4010.empty());
    ASSERT_FALSE(id1050.empty());

    struct Grade {
        const char* nome;
        /// The stored value the change touches.
        std::string sql;
        /// The value the change gives, from the stored one.
        std::function<std::string(const std::string&)> novo;
        /// Opens the grid's page; the grid, its query and the key column.
        std::function<ui::GridView&(TF_ApuracaoReinfDetalhes&)> abre;
        /// The change, as the user makes it, up to its post.
        std::function<void(TF_ApuracaoReinfDetalhes&, ui::GridView&, const std::string&)> altera;
        /// Another change of the same grid, written at its post.
        std::function<void(TF_ApuracaoReinfDetalhes&, ui::GridView&)> outraAlteracao;
    };
    const auto natureza = [&](bool r4010) {
        return "SELECT CODIGO_NATUREZA_RENDIMENTO FROM KAVRO_FIS.REINF_40" + std::string(r4010 ? "10" : "20")
            + " WHERE ID_REINF_40" + (r4010 ? "10 = " + id4010 : "20 = " + id4020);
    };
    const auto retencao = [&](bool r4010) {
        return [=, this](TF_ApuracaoReinfDetalhes& d) -> ui::GridView& {
            pagina(d.pgctrlApuracao, d.tbApuracao);
            pagina(d.pgctrlEventos, d.tbDirf);
            pagina(d.PgC_Dirf, r4010 ? d.TbS_R4010 : d.TbS_R4020);
            return r4010 ? *d.View_R4010 : *d.View_R4020;
        };
    };
    // The observation typed, then another row: the move posts it.
    const auto observacao = [&](const char* chave, const std::string& id) {
        return [=, this](TF_ApuracaoReinfDetalhes&, ui::GridView& g) {
            const int linha = linhaDe(g, QLatin1String(chave), id);
            digitaCelula(g, linha, "OBSERVACAO", QStringLiteral("revisto"), Qt::Key_Return);
            QTest::keyClick(g.tableView(), linha + 1 < g.ViewRowCount() ? Qt::Key_Down : Qt::Key_Up);
            QApplication::processEvents();
        };
    };
    const Grade grades[] = {
        {"R-4020, the nature typed into its cell",
         natureza(false),
         [](const std::string& v) { return std::string(v == "15001" ? "17001" : "15001"); },
         retencao(false),
         [&](TF_ApuracaoReinfDetalhes&, ui::GridView& g, const std::string& novo) {
             digitaCelula(g, linhaDe(g, "ID_REINF_4020", id4020), "CODIGO_NATUREZA_RENDIMENTO",
                          QString::fromStdString(novo), Qt::Key_Return);
         },
         observacao("ID_REINF_4020", id4020)},
        {"R-4010, the nature chosen through the cell's button",
         natureza(true),
         [](const std::string& v) { return std::string(v == "10002" ? "10001" : "10002"); },
         retencao(true),
         [&](TF_ApuracaoReinfDetalhes& d, ui::GridView& g, const std::string& novo) {
             d.Pesquisa = [novo](const QString&, int, int, int) { return core::Variant(std::stoll(novo)); };
             clicaBotao(g, linhaDe(g, "ID_REINF_4010", id4010));
         },
         observacao("ID_REINF_4010", id4010)},
        {"R-1050, the fund's CNPJ changed in place",
         "SELECT CNPJ FROM KAVRO_FIS.REINF_1050 WHERE ID_REINF_1050 = " + id1050,
         [](const std::string& v) {
             return v == "11222333000181" ? std::string("66777888000152") : std::string("11222333000181");
         },
         [this](TF_ApuracaoReinfDetalhes& d) -> ui::GridView& {
             pagina(d.pgctrlApuracao, d.tbParametros);
             return *d.grdEntidade1050;
         },
         [&](TF_ApuracaoReinfDetalhes& d, ui::GridView& g, const std::string& novo) {
             clica(d.btnRetificar1050);
             digitaCelula(g, linhaDe(g, "ID_REINF_1050", id1050), "CNPJ", QString::fromStdString(novo),
                          Qt::Key_Return);
             // The row is posted by what ends its edit: here "Grava".
             clica(d.B_Grava);
         },
         {}},
    };
    for (const Grade& grade : grades)
        for (Fim fim : {Fim::Grava, Fim::ProximaAlteracao, Fim::SairSim, Fim::EscNao}) {
            if (fim == Fim::ProximaAlteracao && !grade.outraAlteracao)
                continue;
            SCOPED_TRACE(std::string(grade.nome) + ", ending " + std::to_string(static_cast<int>(fim)));
            const std::string antes = guardado(grade.sql);
            const std::string novo = grade.novo(antes);
            naTela([&](TF_ApuracaoReinfDetalhes& d) {
                ui::GridView& g = grade.abre(d);
                Trava trava(outra.get());
                script->clear();
                grade.altera(d, g, novo);
                // The lock's own message, then what became of the change.
                ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                EXPECT_TRUE(script->texts().at(0).startsWith(
                    QString::fromUtf8("A pasta de dados está sendo gravada por outra sessão")))
                    << script->texts().at(0).toStdString();
                EXPECT_TRUE(script->texts().at(0).endsWith(QLatin1Char('\n') + pendente))
                    << script->texts().at(0).toStdString();
                EXPECT_EQ(guardado(grade.sql), antes);
                EXPECT_TRUE(g.dataSet()->UpdatesPending());
                script->clear();
                switch (fim) {
                case Fim::Grava:
                    clica(d.B_Grava);
                    // Refused again: the form stays, with the message.
                    EXPECT_TRUE(d.isVisible());
                    ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                    EXPECT_TRUE(script->texts().at(0).endsWith(QLatin1Char('\n') + pendente));
                    trava.solta();
                    script->clear();
                    clica(d.B_Grava);
                    break;
                case Fim::ProximaAlteracao:
                    trava.solta();
                    grade.outraAlteracao(d, g);
                    EXPECT_EQ(guardado(grade.sql), novo);
                    EXPECT_FALSE(g.dataSet()->UpdatesPending());
                    clica(d.B_Grava);
                    break;
                case Fim::SairSim:
                    trava.solta();
                    script->answer(DialogResult::Yes);
                    clica(d.B_Sair);
                    EXPECT_EQ(script->texts(), QStringList{alterados});
                    break;
                case Fim::EscNao:
                    trava.solta();
                    script->answer(DialogResult::No);
                    tecla(Qt::Key_Escape);
                    QApplication::processEvents();
                    EXPECT_EQ(script->texts(), QStringList{alterados});
                    // The grid shows what is stored.
                    EXPECT_FALSE(g.dataSet()->UpdatesPending());
                    break;
                }
                EXPECT_FALSE(d.isVisible());
                if (fim != Fim::SairSim && fim != Fim::EscNao) {
                    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                }
            });
            EXPECT_EQ(guardado(grade.sql), fim == Fim::EscNao ? antes : novo);
        }
}

// An R-2050 row changes through its entry dialog, whose save writes in one transaction: refused,
// the dialog stays open with the change; once the lock is free its Grava stores it, and leaving
// it asks.
TEST_F(AlteracaoPendente, ARowRefusedInItsEntryDialogIsStoredByItsGravaOrAskedAbout)
{
    const std::string sql = "SELECT VALOR_CONTRIBUICAO FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = " + marco;
    for (Fim fim : {Fim::Grava, Fim::SairSim, Fim::EscNao}) {
        SCOPED_TRACE(static_cast<int>(fim));
        const std::string antes = guardado(sql);
        const std::string novo = antes == "1800" ? "1700" : "1800";
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            pagina(d.pgctrlEventos, d.tbProducaoRural);
            quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050>([&](reinf::TF_ApuracaoReinfDetalhesR2050& r) {
                Trava trava(outra.get());
                script->clear();
                digita(r.edtContribuicao, QString::fromStdString(novo) + ",00");
                QTest::keyClick(r.edtContribuicao, Qt::Key_Tab);
                clica(r.B_Grava);
                EXPECT_TRUE(r.isVisible());
                ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                EXPECT_TRUE(script->texts().at(0).startsWith(
                    QString::fromUtf8("A pasta de dados está sendo gravada por outra sessão")));
                EXPECT_EQ(guardado(sql), antes);
                trava.solta();
                script->clear();
                if (fim == Fim::Grava) {
                    clica(r.B_Grava);
                    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                } else {
                    script->answer(fim == Fim::SairSim ? DialogResult::Yes : DialogResult::No);
                    if (fim == Fim::SairSim)
                        clica(r.B_Sair);
                    else
                        tecla(Qt::Key_Escape);
                    QApplication::processEvents();
                    EXPECT_EQ(script->texts(), QStringList{alterados});
                }
                EXPECT_FALSE(r.isVisible());
            });
            clica(d.btnAlterar2050);
        });
        EXPECT_EQ(guardado(sql), fim == Fim::EscNao ? antes : novo);
    }
}

} // namespace
