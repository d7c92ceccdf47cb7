// A change a grid of the detail form could not write, because another session held the data
// folder's write lock past the wait, is never lost: the refusal says that it stays pending, Grava
// or the grid's next post writes it once the lock is free, and closing the form with it pending
// asks as for a changed record ("No" drops it, the grid shows what is stored). So is a change whose
// save could not commit. Another session's long read refuses nothing. A change no retry can store
// holds no other back, and a dialog asks only about its own changes. The database is read through
// a connection of its own, the one that held the lock or the read.
#include <QPushButton>

#include "platform/db/NativeHandle.h"
#include "platform/ui/DbCurrencyEdit.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/PastaComOutraSessao.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2050Detalhes.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhesR2060Detalhes.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

using reinfteste::alterados;
using reinfteste::pendente;

/// How the form is left once the lock is free.
enum class Fim {
    Grava, ///< "Grava", refused once more under the lock first
    ProximaAlteracao, ///< another change of the grid, then "Grava"
    SairSim, ///< "Sair", "Yes" to the question
    EscNao, ///< Esc, "No" to the question: the change is dropped
};

/// What the detail form holds in the R-2050 row when its entry dialog opens.
enum class Chamador {
    SemAlteracao,
    AlteracaoPendente, ///< a change of its own (GILRAT), refused by the lock and waiting
};

// The month's retention rows computed once, and the other session.
class AlteracaoPendente : public reinfteste::PastaComOutraSessao {
protected:
    // The R-2050 row's contribution changed in its entry dialog while what `segura` makes holds
    // the folder (what it returns lets go, and may be called again), so that the dialog's save is
    // refused with `recusa`; then the dialog is left as `fim` says, and what is stored is what
    // `fim` wants. With `chamador`, the row holds the detail form's own change when the dialog
    // opens: the dialog gives the row back with it, and the detail form's Grava stores it.
    void alteraR2050Recusada(Fim fim, const std::function<std::function<void()>()>& segura, const char* recusa,
                             Chamador chamador = Chamador::SemAlteracao)
    {
        const std::string doMes = " FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = " + marco;
        const std::string sql = "SELECT VALOR_CONTRIBUICAO" + doMes;
        const std::string sqlGilrat = "SELECT VALOR_CONTRIBUICAO_GILRAT" + doMes;
        const std::string antes = guardado(sql);
        const std::string novo = antes == "1800" ? "1700" : "1800";
        const std::string gilratAntes = guardado(sqlGilrat);
        const std::string gilratDoChamador = gilratAntes == "55" ? "66" : "55";
        const auto mostra = [](db::Dataset& q, const char* campo) {
            return QString::number(q.FieldByName(QLatin1String(campo)).AsFloat()).toStdString();
        };
        naTela([&](TF_ApuracaoReinfDetalhes& d) {
            pagina(d.pgctrlEventos, d.tbProducaoRural);
            if (chamador == Chamador::AlteracaoPendente) {
                Trava trava(outra.get());
                script->clear();
                d.qry2050.Edit();
                d.qry2050.FieldByName(QStringLiteral("VALOR_CONTRIBUICAO_GILRAT")).setAsFloat(std::stod(gilratDoChamador));
                ui::guarded(&d, [&] { d.qry2050.Post(); });
                ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                EXPECT_TRUE(script->texts().at(0).endsWith(QLatin1Char('\n') + pendente))
                    << script->texts().at(0).toStdString();
                ASSERT_TRUE(d.qry2050.UpdatesPending());
            }
            quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050>([&](reinf::TF_ApuracaoReinfDetalhesR2050& r) {
                // Let go also when a failed assertion leaves early.
                const struct Solta {
                    std::function<void()> solta;
                    ~Solta() { solta(); }
                } solta{segura()};
                script->clear();
                digita(r.edtContribuicao, QString::fromStdString(novo) + ",00");
                QTest::keyClick(r.edtContribuicao, Qt::Key_Tab);
                clica(r.B_Grava);
                EXPECT_TRUE(r.isVisible());
                ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                EXPECT_TRUE(script->texts().at(0).startsWith(QString::fromUtf8(recusa)))
                    << script->texts().at(0).toStdString();
                solta.solta();
                EXPECT_EQ(guardado(sql), antes);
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
            if (chamador == Chamador::SemAlteracao) {
                // The grid shows what is stored.
                EXPECT_EQ(mostra(d.qry2050, "VALOR_CONTRIBUICAO"), guardado(sql));
                return;
            }
            // Saved, the dialog stored the detail form's change with its own; answered "No", the
            // row is as the dialog found it: the detail form's change waiting, the dialog's gone.
            EXPECT_EQ(d.qry2050.UpdatesPending(), fim == Fim::EscNao);
            EXPECT_EQ(mostra(d.qry2050, "VALOR_CONTRIBUICAO"), fim == Fim::EscNao ? antes : novo);
            EXPECT_EQ(mostra(d.qry2050, "VALOR_CONTRIBUICAO_GILRAT"), gilratDoChamador);
            EXPECT_EQ(guardado(sqlGilrat), fim == Fim::EscNao ? gilratAntes : gilratDoChamador);
            // The detail form's Grava stores what it holds, and only that.
            script->clear();
            clica(d.B_Grava);
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(guardado(sql), fim == Fim::EscNao ? antes : novo);
        if (chamador == Chamador::AlteracaoPendente) {
            EXPECT_EQ(guardado(sqlGilrat), gilratDoChamador);
        }
    }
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
    for (Fim fim : {Fim::Grava, Fim::SairSim, Fim::EscNao}) {
        SCOPED_TRACE(static_cast<int>(fim));
        std::unique_ptr<Trava> trava;
        alteraR2050Recusada(
            fim,
            [&] {
                trava = std::make_unique<Trava>(outra.get());
                return [&] { trava->solta(); };
            },
            "A pasta de dados está sendo gravada por outra sessão");
    }
}

// The same dialog's save refused only at its commit, the disk taking no more writes (full): the
// grid's own write of the row ran inside that save, which rolled back, so the row is no more
// stored than before. The dialog stays open with the change pending: its Grava stores it once the
// disk takes writes again, and leaving it asks. The same when the row already held the detail
// form's change, waiting: "No" gives the row back as the dialog found it, that change included and
// what the refused save had posted gone, for the detail form's Grava to store.
TEST_F(AlteracaoPendente, ARowWhoseEntryDialogCouldNotCommitStaysPending)
{
    for (Chamador chamador : {Chamador::SemAlteracao, Chamador::AlteracaoPendente})
        for (Fim fim : {Fim::Grava, Fim::SairSim, Fim::EscNao}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(fim))
                         + (chamador == Chamador::AlteracaoPendente ? ", the detail form's change waiting" : ""));
            std::unique_ptr<reinfteste::DiscoCheio> cheio;
            alteraR2050Recusada(
                fim,
                [&] {
                    cheio = std::make_unique<reinfteste::DiscoCheio>();
                    return [&] { cheio->solta(); };
                },
                "O disco da pasta de dados falhou ao ler ou gravar (", chamador);
        }
}

// Another session's long read (a report) refuses no save: the entry dialog's Grava stores the
// change at once and closes, while the read, begun before, sees the row as it stood until it ends.
TEST_F(AlteracaoPendente, ARowsEntryDialogIsStoredBesideAnotherSessionsLongRead)
{
    const std::string sql = "SELECT VALOR_CONTRIBUICAO FROM KAVRO_FIS.REINF_2050 WHERE ID_REINF_APURACAO = " + marco;
    const std::string antes = guardado(sql);
    const std::string novo = antes == "1800" ? "1700" : "1800";
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.pgctrlEventos, d.tbProducaoRural);
        quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050>([&](reinf::TF_ApuracaoReinfDetalhesR2050& r) {
            Leitura leitura(outra.get());
            script->clear();
            digita(r.edtContribuicao, QString::fromStdString(novo) + ",00");
            QTest::keyClick(r.edtContribuicao, Qt::Key_Tab);
            clica(r.B_Grava);
            EXPECT_FALSE(r.isVisible());
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            EXPECT_EQ(guardado(sql), antes);
            leitura.solta();
            EXPECT_EQ(guardado(sql), novo);
        });
        clica(d.btnAlterar2050);
        EXPECT_EQ(QString::number(d.qry2050.FieldByName(QStringLiteral("VALOR_CONTRIBUICAO")).AsFloat()),
                  QString::fromStdString(novo));
    });
    EXPECT_EQ(guardado(sql), novo);
}

// A change no retry can store, its row deleted or its key changed by another session while the
// change waited under that session's lock, holds no other back: it is said so naming the row as
// the grid shows it, not called pending, and dropped; another row's change is stored by the next
// post or by Grava.
TEST_F(AlteracaoPendente, AChangeNoRetryCanStoreIsDroppedNamingItsRowAndHoldsNoOtherBack)
{
    const auto observacao = [&](const std::string& id) {
        return "SELECT OBSERVACAO FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 = " + id;
    };
    const struct {
        const char* nome;
        /// What the other session does to the row, `%` standing for its id.
        std::string sql;
    } outras[] = {
        {"deleted", "DELETE FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 = %"},
        {"its key changed",
         "UPDATE KAVRO_FIS.REINF_4020 SET ID_REINF_4020 = ID_REINF_4020 + 1000000 WHERE "
         "ID_REINF_4020 = %"},
    };
    // The month's two rows; each round's other session takes the first away, the next round puts
    // it back as it was.
    const std::string doMes = " FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_APURACAO = " + marco;
    const std::string a = guardado("SELECT MIN(ID_REINF_4020)" + doMes);
    const std::string b = guardado("SELECT MIN(ID_REINF_4020)" + doMes + " AND ID_REINF_4020 > " + a);
    ASSERT_NE(b, "<NULL>");
    erpdb::executeScript(outra.get(),
                         "CREATE TEMP TABLE copia AS SELECT * FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 = " + a);
    for (const auto& outraSessao : outras)
        for (bool porGrava : {false, true}) {
            SCOPED_TRACE(std::string(outraSessao.nome) + (porGrava ? ", stored by Grava" : ", by the next post"));
            erpdb::executeScript(outra.get(),
                                 "DELETE FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 IN (" + a + ", " + a
                                     + " + 1000000); INSERT INTO KAVRO_FIS.REINF_4020 SELECT * FROM temp.copia");
            const std::string antesA = guardado(observacao(a));
            const QString texto =
                QStringLiteral("revisto ") + (porGrava ? QLatin1String("por Grava") : QLatin1String("depois"));
            std::string sql = outraSessao.sql;
            sql.replace(sql.find('%'), 1, a);
            QString linhaA;
            naTela([&](TF_ApuracaoReinfDetalhes& d) {
                pagina(d.PgC_Dirf, d.TbS_R4020);
                ui::GridView& g = *d.View_R4020;
                const int linha = linhaDe(g, "ID_REINF_4020", a);
                linhaA =
                    QStringLiteral("Documento: ") + g.displayedValue(linha, QStringLiteral("NOTA_ENTRADA")).toString();
                const QString nomeA =
                    QStringLiteral("Nome: ") + g.displayedValue(linha, QStringLiteral("RAZAO_SOCIAL")).toString();
                // The observation typed, then another row: the move posts it.
                const auto altera = [&](const std::string& id, const QString& novo) {
                    const int l = linhaDe(g, "ID_REINF_4020", id);
                    digitaCelula(g, l, "OBSERVACAO", novo, Qt::Key_Return);
                    QTest::keyClick(g.tableView(), l + 1 < g.ViewRowCount() ? Qt::Key_Down : Qt::Key_Up);
                    QApplication::processEvents();
                };
                const auto alteraB = [&] { altera(b, texto); };
                Trava trava(outra.get());
                script->clear();
                altera(a, QStringLiteral("nunca gravada"));
                ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                EXPECT_TRUE(script->texts().at(0).endsWith(QLatin1Char('\n') + pendente));
                if (porGrava) {
                    script->clear();
                    alteraB();
                    ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                    EXPECT_TRUE(script->texts().at(0).endsWith(QLatin1Char('\n') + pendente));
                }
                trava.grava(sql);
                script->clear();
                if (porGrava)
                    clica(d.B_Grava);
                else
                    alteraB();
                QApplication::processEvents();
                // Said once, naming the row, and not called pending.
                ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                const QString dito = script->texts().at(0);
                EXPECT_TRUE(dito.contains(QString::fromUtf8("0 registros alterados em vez de um")))
                    << dito.toStdString();
                EXPECT_TRUE(dito.contains(linhaA)) << dito.toStdString();
                EXPECT_TRUE(dito.contains(nomeA)) << dito.toStdString();
                EXPECT_TRUE(dito.contains(QString::fromUtf8("foi descartada"))) << dito.toStdString();
                EXPECT_FALSE(dito.contains(pendente)) << dito.toStdString();
                EXPECT_EQ(guardado(observacao(b)), texto.toStdString());
                if (!porGrava) {
                    // Nothing waits any more; the grid no longer shows the row.
                    EXPECT_FALSE(g.dataSet()->UpdatesPending());
                    for (int l = 0; l < g.ViewRowCount(); ++l)
                        EXPECT_NE(g.displayedValue(l, QStringLiteral("ID_REINF_4020")).toString().toStdString(), a);
                    script->clear();
                    clica(d.B_Grava);
                    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                }
                EXPECT_FALSE(d.isVisible());
            });
            EXPECT_EQ(guardado(observacao(b)), texto.toStdString());
            // The row as the other session left it: gone, or under its new key as it was.
            EXPECT_EQ(guardado("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 = " + a), "0");
            if (sql.rfind("UPDATE", 0) == 0) {
                EXPECT_EQ(guardado(observacao(std::to_string(std::stoll(a) + 1000000))), antesA);
            }
        }
}

/// A sub-dialog left as the test does it.
enum class Saida {
    SemMudar, ///< opened and closed with Esc, nothing changed
    MudaENao, ///< a value typed, Esc and "No"
};

// A dialog asks only about what was changed in it, and its answer never undoes what its parent
// holds. The parent's change waits, refused by the lock: in R-2050 a kind of commercialization
// removed from the establishment's list (a removal writes at once, outside a transaction), in
// R-2060 a new establishment saved so that an activity can be added (an activity's removal asks
// and runs in a transaction of its own, which the lock refuses before anything changes). Once the
// lock is free, the dialog of a row of the list, opened and closed with Esc, asks nothing; with a
// value typed it asks, and "No" drops only that value. The parent's Grava then stores its change.
TEST_F(AlteracaoPendente, ASubDialogAsksOnlyAboutItsOwnChangeAndKeepsItsParentsPendingOne)
{
    using PassosSub = std::function<void(forms::TF_DetailGrid5&, ui::DbCurrencyEdit*)>;
    using Passos = std::function<void(forms::TF_DetailGrid5&)>;
    struct Caminho {
        const char* nome;
        /// Opens the establishment dialog from the detail form and runs `passos` on it.
        std::function<void(TF_ApuracaoReinfDetalhes&, const Passos&)> abre;
        /// Under the lock: the parent's change, refused; the query it waits in.
        std::function<db::Dataset&(forms::TF_DetailGrid5&)> alteraPai;
        /// Opens the dialog of a row of the list and runs `passos` on it and a value's editor.
        std::function<void(forms::TF_DetailGrid5&, const PassosSub&)> abreSub;
        /// The parent's change is stored; the sub-dialog's change is not.
        std::function<bool()> paiGravado, subIntocado;
    };
    const auto ids = [&](const char* funcao, const std::string& coluna, const std::string& tabela,
                         const std::string& pai) {
        return guardado(std::string("SELECT ") + funcao + "(L." + coluna + ") FROM " + tabela
                        + " L JOIN KAVRO_FIS.REINF_" + pai + " R ON R.ID_REINF_" + pai + " = L.ID_REINF_" + pai
                        + " WHERE R.ID_REINF_APURACAO = " + marco);
    };
    const std::string kinds = "KAVRO_FIS.REINF_2050_COMERCIALIZACAO";
    const std::string removida = ids("MAX", "ID_REINF_2050_COMERCIALIZACAO", kinds, "2050");
    const std::string aberta = ids("MIN", "ID_REINF_2050_COMERCIALIZACAO", kinds, "2050");
    ASSERT_NE(removida, aberta);
    const std::string kind = " FROM " + kinds + " WHERE ID_REINF_2050_COMERCIALIZACAO = ";
    const std::string valorAberta = guardado("SELECT VALOR_RECEITA_BRUTA" + kind + aberta);
    const std::string estabelecimentos = "SELECT COUNT(*) FROM KAVRO_FIS.REINF_2060 WHERE ID_REINF_APURACAO = " + marco;
    const std::string atividades = "SELECT COUNT(*) FROM KAVRO_FIS.REINF_2060_ATIVIDADE";
    std::string estabelecimentosAntes, atividadesAntes;
    const auto naLista = [](db::Dataset& lista, const std::string& id) {
        return lista.Locate(QStringLiteral("id_reinf_2050_comercializacao"), core::Variant(std::stoll(id)));
    };

    const Caminho caminhos[] = {
        {"R-2050, a kind removed from the list",
         [&](TF_ApuracaoReinfDetalhes& d, const Passos& passos) {
             // The round before removed the row: it comes back as it was.
             if (guardado("SELECT COUNT(*)" + kind + removida) == "0")
                 erpdb::executeScript(outra.get(), "INSERT INTO " + kinds + " SELECT * FROM temp.copia");
             erpdb::executeScript(outra.get(),
                                  "DROP TABLE IF EXISTS temp.copia; CREATE TEMP TABLE copia AS SELECT *" + kind
                                      + removida);
             pagina(d.pgctrlEventos, d.tbProducaoRural);
             quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050>(
                 [&](reinf::TF_ApuracaoReinfDetalhesR2050& r) { passos(r); });
             clica(d.btnAlterar2050);
         },
         [&](forms::TF_DetailGrid5& dialogo) -> db::Dataset& {
             auto& r = static_cast<reinf::TF_ApuracaoReinfDetalhesR2050&>(dialogo);
             EXPECT_TRUE(naLista(r.qry2050Comercializacao, removida));
             clica(r.btnRemoverComercializacao);
             EXPECT_FALSE(naLista(r.qry2050Comercializacao, removida));
             return r.qry2050Comercializacao;
         },
         [&](forms::TF_DetailGrid5& dialogo, const PassosSub& passos) {
             auto& r = static_cast<reinf::TF_ApuracaoReinfDetalhesR2050&>(dialogo);
             ASSERT_TRUE(naLista(r.qry2050Comercializacao, aberta));
             quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2050Detalhes>(
                 [&](reinf::TF_ApuracaoReinfDetalhesR2050Detalhes& k) { passos(k, k.edtValorReceitaBruta); });
             clica(r.btnAlterarComercializacao);
             // The removed row stays out of the list.
             EXPECT_FALSE(naLista(r.qry2050Comercializacao, removida));
         },
         [&] { return guardado("SELECT COUNT(*)" + kind + removida) == "0"; },
         [&] { return guardado("SELECT VALOR_RECEITA_BRUTA" + kind + aberta) == valorAberta; }},
        {"R-2060, a new establishment saved to add an activity",
         [&](TF_ApuracaoReinfDetalhes& d, const Passos& passos) {
             estabelecimentosAntes = guardado(estabelecimentos);
             atividadesAntes = guardado(atividades);
             pagina(d.pgctrlEventos, d.tbCPRB);
             quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2060>([&](reinf::TF_ApuracaoReinfDetalhesR2060& r) {
                 digita(r.edtEmpresa, "1");
                 QTest::keyClick(r.edtEmpresa, Qt::Key_Tab);
                 passos(r);
             });
             clica(d.btnAdicionar2060);
         },
         [&](forms::TF_DetailGrid5& dialogo) -> db::Dataset& {
             auto& r = static_cast<reinf::TF_ApuracaoReinfDetalhesR2060&>(dialogo);
             clica(r.btnAdicionarAtividade);
             return *r.MainTable;
         },
         [&](forms::TF_DetailGrid5& dialogo, const PassosSub& passos) {
             auto& r = static_cast<reinf::TF_ApuracaoReinfDetalhesR2060&>(dialogo);
             quandoAbrir<reinf::TF_ApuracaoReinfDetalhesR2060Detalhes>(
                 [&](reinf::TF_ApuracaoReinfDetalhesR2060Detalhes& k) { passos(k, k.edtValorReceita); });
             clica(r.btnAdicionarAtividade);
         },
         [&] { return guardado(estabelecimentos) == std::to_string(std::stoi(estabelecimentosAntes) + 1); },
         [&] { return guardado(atividades) == atividadesAntes; }},
    };
    for (const Caminho& caminho : caminhos)
        for (Saida saida : {Saida::SemMudar, Saida::MudaENao}) {
            SCOPED_TRACE(std::string(caminho.nome) + (saida == Saida::SemMudar ? ", unchanged" : ", changed, No"));
            naTela([&](TF_ApuracaoReinfDetalhes& d) {
                caminho.abre(d, [&](forms::TF_DetailGrid5& r) {
                    db::Dataset* pai = nullptr;
                    {
                        Trava trava(outra.get());
                        script->clear();
                        pai = &caminho.alteraPai(r);
                        ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
                        EXPECT_TRUE(script->texts().at(0).endsWith(QLatin1Char('\n') + pendente))
                            << script->texts().join('|').toStdString();
                        EXPECT_TRUE(pai->UpdatesPending());
                    }
                    EXPECT_FALSE(caminho.paiGravado());
                    script->clear();
                    caminho.abreSub(r, [&](forms::TF_DetailGrid5& k, ui::DbCurrencyEdit* valor) {
                        if (saida == Saida::MudaENao) {
                            digita(valor, QStringLiteral("4321,00"));
                            QTest::keyClick(valor, Qt::Key_Tab);
                            script->answer(DialogResult::No);
                        }
                        tecla(Qt::Key_Escape);
                        QApplication::processEvents();
                        EXPECT_FALSE(k.isVisible());
                    });
                    EXPECT_EQ(script->texts(), saida == Saida::MudaENao ? QStringList{alterados} : QStringList{});
                    // The parent's change still waits, and its Grava stores it.
                    EXPECT_TRUE(pai->UpdatesPending());
                    EXPECT_FALSE(caminho.paiGravado());
                    script->clear();
                    clica(r.B_Grava);
                    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
                    EXPECT_FALSE(r.isVisible());
                });
            });
            EXPECT_TRUE(caminho.paiGravado());
            EXPECT_TRUE(caminho.subIntocado());
        }
}

} // namespace
