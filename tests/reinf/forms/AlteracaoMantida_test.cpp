// A change an R-4020 row of the detail form holds, pending after the other session's lock refused
// it or typed into the row's edit and not posted, survives every road that closes or reopens the
// grid (its tabs, the other pages, the other families' actions, a filter, a refused "Novo"), and
// closing then asks about it and Grava stores it. A road that goes on to replace the rows (the
// family's own "Apurar" or "Excluir" answered Yes, "Fechar") asks first: Yes stores it before the
// action, No drops it, Cancel keeps it and the action does not run. "Novo" stores it with the month.
// Real clicks and keys, offscreen; the database read, and its lock held, by another connection.
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include "reinf/apportionment/FamiliasReinf.h"
#include "reinf/forms/PastaComOutraSessao.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"

namespace {

using reinf::TF_ApuracaoReinfDetalhes;
using ui::DialogResult;

using reinfteste::alterados;
using reinfteste::pendente;
const QString observacao = QStringLiteral("conferido com a nota");

/// How the user leaves the change before the road.
enum class Alteracao {
    Pendente, ///< posted under the other session's lock, refused, the lock then freed
    Digitada, ///< typed and Enter: the row still in its edit
};

/// What becomes of the change on the road.
enum class Desfecho {
    Mantida, ///< still held: closing asks, Grava stores it
    Gravada, ///< stored by the road
    Descartada, ///< dropped: never stored, the grid no longer holds it
};

class AlteracaoMantida;

struct Caminho {
    const char* nome;
    std::function<void(AlteracaoMantida&, TF_ApuracaoReinfDetalhes&)> percorre;
    /// The answers of the road's questions, in order.
    std::vector<DialogResult> respostas;
    /// Whether one of them is "Dados alterados".
    bool pergunta;
    Desfecho desfecho;
};

const std::vector<Caminho>& caminhos();

using Caso = std::tuple<int, Alteracao>;

class AlteracaoMantida : public reinfteste::PastaComOutraSessao, public ::testing::WithParamInterface<Caso> {
public:
    /// A real click on the tab of `pagina`.
    static void aba(QTabWidget* abas, QWidget* pagina)
    {
        auto* barra = abas->findChild<QTabBar*>();
        ASSERT_NE(barra, nullptr);
        const QRect r = barra->tabRect(abas->indexOf(pagina));
        QTest::mouseClick(barra, Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
        ASSERT_EQ(abas->currentWidget(), pagina) << pagina->objectName().toStdString();
    }
    static void clique(QWidget* w)
    {
        ASSERT_TRUE(w->isVisible() && w->isEnabled()) << w->objectName().toStdString();
        clica(w);
        QApplication::processEvents();
    }
    /// A family action of the DIRF page, back on R-4020.
    static void acaoDirf(TF_ApuracaoReinfDetalhes& d, QWidget* subaba, QPushButton* botao)
    {
        aba(d.PgC_Dirf, subaba);
        clique(botao);
        aba(d.PgC_Dirf, d.TbS_R4020);
    }
    /// An action of the R-2055 tab, back on the DIRF page.
    static void acao2055(TF_ApuracaoReinfDetalhes& d, QPushButton* botao)
    {
        aba(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
        clique(botao);
        aba(d.pgctrlEventos, d.tbDirf);
    }
    /// Leaves the Apuração page for `pagina` and comes back to the DIRF tab, on R-4020.
    static void voltaDe(TF_ApuracaoReinfDetalhes& d, QWidget* pagina)
    {
        aba(d.pgctrlApuracao, pagina);
        aba(d.pgctrlApuracao, d.tbApuracao);
        aba(d.pgctrlEventos, d.tbDirf);
        EXPECT_EQ(d.PgC_Dirf->currentWidget(), d.TbS_R4020);
    }
    /// "Novo" while the other session holds the lock: refused, still on March, the change held.
    void novoRecusado(TF_ApuracaoReinfDetalhes& d)
    {
        Trava trava(outra.get());
        script->clear();
        clique(d.B_Novo);
        ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
        EXPECT_TRUE(script->texts().at(0).endsWith(QLatin1Char('\n') + pendente))
            << script->texts().at(0).toStdString();
        EXPECT_EQ(d.MainTable->FieldByName("ID_REINF_APURACAO").AsString().toStdString(), marco);
        script->clear();
    }
    /// Types `texto` into the filter cell of "Emp" and takes it back with Backspace.
    static void filtra(TF_ApuracaoReinfDetalhes& d, const QString& texto)
    {
        ui::GridView& g = *d.Grid_R4020;
        int emp = 0;
        while (emp < g.ColumnCount() && g.Columns(emp).FieldName() != u"CODIGO_EMPRESA")
            ++emp;
        auto* filtro =
            g.tableView()->horizontalHeader()->findChild<QLineEdit*>(QStringLiteral("filterRow_%1").arg(emp));
        ASSERT_NE(filtro, nullptr);
        QTest::mouseClick(filtro, Qt::LeftButton, {}, filtro->rect().center());
        QTest::keyClicks(filtro, texto);
        QApplication::processEvents();
        EXPECT_EQ(g.ViewRowCount(), 0); // no company of that code in the demo
        for (int i = 0; i < texto.size(); ++i)
            QTest::keyClick(filtro, Qt::Key_Backspace);
        QApplication::processEvents();
        EXPECT_EQ(g.Columns(emp).FilterText(), QString());
    }

protected:
    AlteracaoMantida()
    {
        // Every write of an R-4020 row, in order, as the database saw it.
        erpdb::executeScript(outra.get(),
                             "CREATE TABLE KAVRO_FIS.ESCRITAS_4020 (N INTEGER PRIMARY KEY, OPERACAO TEXT, ID INTEGER,"
                             " OBSERVACAO TEXT);\n"
                             "CREATE TRIGGER KAVRO_FIS.ALTERA_4020 AFTER UPDATE ON REINF_4020 BEGIN"
                             " INSERT INTO ESCRITAS_4020 (OPERACAO, ID, OBSERVACAO)"
                             " VALUES ('U', NEW.ID_REINF_4020, NEW.OBSERVACAO); END;\n"
                             "CREATE TRIGGER KAVRO_FIS.EXCLUI_4020 AFTER DELETE ON REINF_4020 BEGIN"
                             " INSERT INTO ESCRITAS_4020 (OPERACAO, ID) VALUES ('D', OLD.ID_REINF_4020); END;\n"
                             "CREATE TRIGGER KAVRO_FIS.INCLUI_4020 AFTER INSERT ON REINF_4020 BEGIN"
                             " INSERT INTO ESCRITAS_4020 (OPERACAO, ID) VALUES ('I', NEW.ID_REINF_4020); END;");
    }

    /// The writes of R-4020 rows since `desde` (their numbers), as "U:id:observation" or "D:id".
    std::vector<std::string> escritas(int desde)
    {
        std::vector<std::string> lista;
        for (const erpdb::SqlRow& r :
             erpdb::select(outra.get(),
                           "SELECT OPERACAO || ':' || ID || COALESCE(':' || OBSERVACAO, '') FROM"
                           " KAVRO_FIS.ESCRITAS_4020 WHERE N > "
                               + std::to_string(desde) + " ORDER BY N"))
            lista.push_back(erpdb::asText(r[0]));
        return lista;
    }
    int ultimaEscrita() { return std::stoi(guardado("SELECT COALESCE(MAX(N), 0) FROM KAVRO_FIS.ESCRITAS_4020")); }
};

const std::vector<Caminho>& caminhos()
{
    using D = TF_ApuracaoReinfDetalhes;
    using T = AlteracaoMantida;
    constexpr DialogResult sim = DialogResult::Yes, nao = DialogResult::No, cancela = DialogResult::Cancel;
    constexpr Desfecho fica = Desfecho::Mantida;
    const auto dirf = [](QWidget* D::*subaba, QPushButton* D::*botao) {
        return [=](T&, D& d) { T::acaoDirf(d, d.*subaba, d.*botao); };
    };
    const auto r2055 = [](QPushButton* D::*botao) { return [=](T&, D& d) { T::acao2055(d, d.*botao); }; };
    const auto apurar = [](T&, D& d) {
        T::clique(d.btnApurar);
        T::aba(d.pgctrlEventos, d.tbDirf);
    };
    const auto fechar = [](T&, D& d) {
        T::aba(d.pgctrlApuracao, d.tbFechamento);
        T::clique(d.btnFechar);
        T::aba(d.pgctrlApuracao, d.tbApuracao);
        T::aba(d.pgctrlEventos, d.tbDirf);
    };
    const auto apurar4020 = dirf(&D::TbS_R4020, &D::BtnApurarR4020);
    const auto excluir4020 = dirf(&D::TbS_R4020, &D::BtnExcluirR4020);
    static const std::vector<Caminho> todos = {
        {"SubabaR4010",
         [](T&, D& d) {
             T::aba(d.PgC_Dirf, d.TbS_R4010);
             T::aba(d.PgC_Dirf, d.TbS_R4020);
         },
         {},
         false,
         fica},
        {"AbaR2055",
         [](T&, D& d) {
             T::aba(d.pgctrlEventos, d.tbAquisicaoProducaoRural);
             T::aba(d.pgctrlEventos, d.tbDirf);
         },
         {},
         false,
         fica},
        {"PaginaFechamento", [](T&, D& d) { T::voltaDe(d, d.tbFechamento); }, {}, false, fica},
        {"PaginaContribuinte", [](T&, D& d) { T::voltaDe(d, d.tbParametros); }, {}, false, fica},
        {"FiltroDaGrade", [](T&, D& d) { T::filtra(d, QStringLiteral("99")); }, {}, false, fica},
        {"ApurarR4020Nao", apurar4020, {nao}, false, fica},
        {"ExcluirR4020Nao", excluir4020, {nao}, false, fica},
        {"ApurarR4010Nao", dirf(&D::TbS_R4010, &D::BtnApurarR4010), {nao}, false, fica},
        {"ApurarR4010Sim", dirf(&D::TbS_R4010, &D::BtnApurarR4010), {sim}, false, fica},
        {"ExcluirR4010Nao", dirf(&D::TbS_R4010, &D::BtnExcluirR4010), {nao}, false, fica},
        {"ExcluirR4010Sim", dirf(&D::TbS_R4010, &D::BtnExcluirR4010), {sim}, false, fica},
        {"ApurarR2055Nao", r2055(&D::btnApurarR2055), {nao}, false, fica},
        {"ApurarR2055Sim", r2055(&D::btnApurarR2055), {sim}, false, fica},
        {"ExcluirR2055Nao", r2055(&D::btnLimparProducaoRural), {nao}, false, fica},
        {"ExcluirR2055Sim", r2055(&D::btnLimparProducaoRural), {sim}, false, fica},
        {"ApurarPeriodoNao", apurar, {nao}, false, fica},
        {"ApurarPeriodoSim", apurar, {sim}, false, fica},
        // The months' navigation: "Novo" saves the month first.
        {"NovoRecusado", [](T& t, D& d) { t.novoRecusado(d); }, {}, false, fica},
        {"Novo", [](T&, D& d) { T::clique(d.B_Novo); }, {}, false, Desfecho::Gravada},
        // The family's own actions replace its rows: asked first.
        {"ApurarR4020SimGrava", apurar4020, {sim, sim}, true, Desfecho::Gravada},
        {"ApurarR4020SimDescarta", apurar4020, {sim, nao}, true, Desfecho::Descartada},
        {"ApurarR4020SimCancela", apurar4020, {sim, cancela}, true, fica},
        {"ExcluirR4020SimGrava", excluir4020, {sim, sim}, true, Desfecho::Gravada},
        {"ExcluirR4020SimDescarta", excluir4020, {sim, nao}, true, Desfecho::Descartada},
        {"ExcluirR4020SimCancela", excluir4020, {sim, cancela}, true, fica},
        // The closing generates the month's events from what is stored: asked first too.
        {"FecharGrava", fechar, {sim}, true, Desfecho::Gravada},
        {"FecharCancela", fechar, {cancela}, true, fica},
    };
    return todos;
}

TEST_P(AlteracaoMantida, TheChangeIsKeptOrAskedAboutOnEveryRoad)
{
    const Caminho& caminho = caminhos().at(static_cast<std::size_t>(std::get<0>(GetParam())));
    const Alteracao alteracao = std::get<1>(GetParam());
    const std::string id = retencaoIrrf(false);
    ASSERT_FALSE(id.empty());
    const std::string sql = "SELECT COALESCE(OBSERVACAO, '') FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 = " + id;
    const std::string situacao = "SELECT SITUACAO FROM KAVRO_FIS.REINF_APURACAO WHERE ID_REINF_APURACAO = " + marco;
    ASSERT_NE(guardado(sql), observacao.toStdString());
    const std::string gravada = "U:" + id + ":" + observacao.toStdString();
    int antes = 0;
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        aba(d.PgC_Dirf, d.TbS_R4020);
        ui::GridView& g = *d.View_R4020;
        db::Query& q = d.Qr_R4020;
        const int linha = linhaDe(g, "ID_REINF_4020", id);
        if (alteracao == Alteracao::Pendente) {
            Trava trava(outra.get());
            script->clear();
            digitaCelula(g, linha, "OBSERVACAO", observacao, Qt::Key_Return);
            // Another row posts it; the lock refuses it.
            QTest::keyClick(g.tableView(), linha + 1 < g.ViewRowCount() ? Qt::Key_Down : Qt::Key_Up);
            QApplication::processEvents();
            ASSERT_EQ(script->texts().size(), 1) << script->texts().join('|').toStdString();
            ASSERT_TRUE(script->texts().at(0).endsWith(QLatin1Char('\n') + pendente))
                << script->texts().at(0).toStdString();
            ASSERT_TRUE(q.UpdatesPending());
        } else {
            digitaCelula(g, linha, "OBSERVACAO", observacao, Qt::Key_Return);
            ASSERT_TRUE(db::isEditing(q));
            ASSERT_FALSE(q.UpdatesPending());
        }
        ASSERT_EQ(q.FieldByName("OBSERVACAO").AsString(), observacao);
        ASSERT_EQ(g.FocusedRow(), linha);
        antes = ultimaEscrita();
        script->clear();
        for (DialogResult r : caminho.respostas)
            script->answer(r);
        script->onShow([&](const testing_support::ShownDialog& dialogo) {
            // Asked before anything of the action ran.
            if (dialogo.text == alterados) {
                EXPECT_EQ(escritas(antes), std::vector<std::string>{});
            }
        });
        caminho.percorre(*this, d);
        script->onShow({});
        EXPECT_EQ(script->pendingAnswers(), 0);
        if (caminho.pergunta) {
            EXPECT_EQ(script->texts().count(alterados), 1) << script->texts().join('|').toStdString();
        } else {
            EXPECT_FALSE(script->texts().contains(alterados)) << script->texts().join('|').toStdString();
        }
        switch (caminho.desfecho) {
        case Desfecho::Mantida: {
            EXPECT_NE(guardado(sql), observacao.toStdString());
            ASSERT_TRUE(q.Active());
            const int agora = linhaDe(g, "ID_REINF_4020", id);
            EXPECT_EQ(g.displayedValue(agora, "OBSERVACAO").toString(), observacao);
            EXPECT_EQ(g.FocusedRow(), agora);
            EXPECT_EQ(q.FieldByName("ID_REINF_4020").AsString().toStdString(), id);
            EXPECT_TRUE(forms::TF_DetailGrid5::gradeAlterada(q));
            // Only the refused save posted it.
            if (alteracao == Alteracao::Digitada && std::string(caminho.nome) != "NovoRecusado") {
                EXPECT_TRUE(db::isEditing(q));
            }
            EXPECT_EQ(guardado(situacao), "AB");
            // Closing asks while it is held ("Cancel": the form stays); Grava stores it.
            script->clear();
            script->answer(DialogResult::Cancel);
            clique(d.B_Sair);
            EXPECT_EQ(script->texts(), QStringList{alterados});
            EXPECT_TRUE(d.isVisible());
            script->clear();
            clique(d.B_Grava);
            EXPECT_FALSE(d.isVisible());
            EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
            break;
        }
        case Desfecho::Gravada: {
            // Stored before anything else the road wrote of R-4020.
            const std::vector<std::string> depois = escritas(antes);
            ASSERT_FALSE(depois.empty());
            EXPECT_EQ(depois.front(), gravada);
            EXPECT_FALSE(forms::TF_DetailGrid5::gradeAlterada(q));
            break;
        }
        case Desfecho::Descartada:
            for (const std::string& e : escritas(antes))
                EXPECT_NE(e, gravada);
            EXPECT_FALSE(forms::TF_DetailGrid5::gradeAlterada(q));
            break;
        }
        EXPECT_EQ(script->unanswered(), 0);
    });
    // (A change stored before its rows were replaced is in the writes seen above.)
    if (caminho.desfecho == Desfecho::Mantida) {
        EXPECT_EQ(guardado(sql), observacao.toStdString());
    }
    if (caminho.desfecho == Desfecho::Descartada) {
        EXPECT_NE(guardado(sql), observacao.toStdString());
    }
    const bool fechou = std::string(caminho.nome).rfind("Fechar", 0) == 0 && caminho.desfecho != Desfecho::Mantida;
    EXPECT_EQ(guardado(situacao), fechou ? "FE" : "AB");
}

// A mark clicked in the grid leaves its row in edit, but marks nothing the database keeps: the
// deletion of the marked rows asks nothing more than its own question, and neither does closing.
class MarcaDaGrade : public reinfteste::PastaComOutraSessao {};

TEST_F(MarcaDaGrade, AMarkClickedIsNoChangeToAskAbout)
{
    const std::string id = retencaoIrrf(false);
    ASSERT_FALSE(id.empty());
    naTela([&](TF_ApuracaoReinfDetalhes& d) {
        pagina(d.PgC_Dirf, d.TbS_R4020);
        ui::GridView& g = *d.View_R4020;
        int marca = 0;
        while (g.Columns(marca).FieldName() != u"MARCADO")
            ++marca;
        const QModelIndex celula = g.model()->index(linhaDe(g, "ID_REINF_4020", id), marca);
        QTest::mouseClick(g.tableView()->viewport(), Qt::LeftButton, {}, g.tableView()->visualRect(celula).center());
        QApplication::processEvents();
        ASSERT_TRUE(db::isEditing(d.Qr_R4020));
        ASSERT_EQ(d.Qr_R4020.FieldByName("MARCADO").AsInteger(), 1);
        EXPECT_FALSE(forms::TF_DetailGrid5::gradeAlterada(d.Qr_R4020));
        script->clear();
        script->answer(DialogResult::Yes);
        clica(d.btnItemExcluirR4020);
        EXPECT_EQ(script->texts(), QStringList{QString::fromUtf8("Deseja excuir Registro Gerado?")});
        script->clear();
        clica(d.B_Sair);
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(guardado("SELECT COUNT(*) FROM KAVRO_FIS.REINF_4020 WHERE ID_REINF_4020 = " + id), "0");
}

INSTANTIATE_TEST_SUITE_P(Caminhos, AlteracaoMantida,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(caminhos().size())),
                                            ::testing::Values(Alteracao::Pendente, Alteracao::Digitada)),
                         [](const ::testing::TestParamInfo<Caso>& info) {
                             return std::string(caminhos().at(static_cast<std::size_t>(std::get<0>(info.param))).nome)
                                 + (std::get<1>(info.param) == Alteracao::Pendente ? "_Pendente" : "_Digitada");
                         });

} // namespace
