// What the list and the detail form must not start, driven offscreen with real keys and clicks on
// the demo months (February 2024 sent, March open): a new month where none may start, the deletion
// of a sent month, a number typed with a letter, the filter over the list's columns. Every stored
// row and the apportionment sequence are compared before and after.
#include <QTabWidget>
#include <QTableView>

#include "platform/ui/DbDateEdit.h"

#include "forms/BrowseForms.h"
#include "forms/TF_FiltroGlobal2.h"
#include "reinf/forms/TF_ApuracaoReinf.h"
#include "reinf/forms/TF_ApuracaoReinfDetalhes.h"
#include "support/OffscreenScreen.h"

namespace {

// Drives the month list and its detail and filter forms as a user would, then checks messages,
// stored rows or the list's query. The fixture fills the demo data and looks up two month ids; a
// test opens the list with abreLista and reaches the detail form through naForma or quandoAbrir.
// Steps for a form are handed to quandoAbrir before the click that opens it, and have run by the
// time that click returns. Answers are likewise queued in script before the question appears. This
// constant calls offscreenScreen during static initialisation, ahead of the fixtures.
const bool telaGrande = testing_support::offscreenScreen(1920, 1080, false);

using reinf::TF_ApuracaoReinf;
using reinf::TF_ApuracaoReinfDetalhes;

const QString dadosAlterados = QString::fromUtf8("Dados alterados. Deseja gravar o registro?");

// Holds what the tests share: the ids of the two demo months, the list form and the helpers that
// read the database as text. Tests compare retrato() from before and after an action, so it must
// be taken before the first click under test.
class AcoesQueNaoComecam : public browse_forms::BrowseFixture {
protected:
    AcoesQueNaoComecam()
    {
        erpdb::fillDemoMonth(handle, hostDir.path());
        // The ids are looked up by company and first day once the demo rows exist, so no test
        // depends on their numbers. They stay text, and are turned into integers only for Locate.
        fevereiro = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                          " AND DATA_INICIAL = '2024-02-01 00:00:00'");
        marco = banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                      " AND DATA_INICIAL = '2024-03-01 00:00:00'");
    }
    ~AcoesQueNaoComecam() override
    {
        // The pointer is null when a test ends before abreLista creates the form. This body runs
        // before lista is destroyed, and lista goes before the base class's members.
        if (lista)
            lista->hide();
    }

    /// Every row of the apportionment tables and the apportionment sequence, as text.
    std::string retrato()
    {
        std::string texto;
        // The explicit orders make equal contents give equal text. The sequence is included
        // because a number drawn for a month that was never stored would leave the tables
        // unchanged.
        for (const char* consulta :
             {"SELECT * FROM KAVRO_FIS.REINF_APURACAO ORDER BY ID_REINF_APURACAO",
              "SELECT * FROM KAVRO_FIS.REINF_EVENTO ORDER BY ID_REINF_EVENTO",
              "SELECT * FROM KAVRO_FIS.REINF_2050 ORDER BY 1", "SELECT * FROM KAVRO_FIS.REINF_2060 ORDER BY 1",
              "SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_REINF_APURACAO'"}) {
            for (const erpdb::SqlRow& linha : rows(consulta)) {
                // A "|" closes a value and a newline closes a row: 5, null, "AB" becomes
                // "5|<null>|AB|". Null is spelled out so that it differs from an empty string,
                // which leaves nothing before its "|".
                for (const erpdb::SqlValue& v : linha)
                    texto += std::visit(
                                 [](const auto& x) -> std::string {
                                     using X = std::decay_t<decltype(x)>;
                                     // The choice must be made at compile time, since
                                     // std::to_string accepts neither the null alternative nor a
                                     // string.
                                     if constexpr (std::is_same_v<X, std::monostate>)
                                         return "<null>";
                                     else if constexpr (std::is_same_v<X, std::string>)
                                         return x;
                                     else
                                         return std::to_string(x);
                                 },
                                 v)
                        + "|";
                texto += "\n";
            }
        }
        return texto;
    }
    std::string sequencia()
    {
        return banco("SELECT LAST_NUMBER FROM main.ORA_SEQUENCE WHERE SEQUENCE_NAME = 'SQ_REINF_APURACAO'");
    }

    // Creates the form for the current context, so a change of user has to come first. A failed
    // ASSERT leaves only this function; the calling test goes on. Calling it again replaces the
    // previous form.
    void abreLista()
    {
        lista = forms::Create<TF_ApuracaoReinf>(*context);
        lista->show();
        lista->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    }
    /// Opens month `id` through "Altera" and runs `passos` in its detail form.
    void naForma(const std::string& id, const std::function<void(TF_ApuracaoReinfDetalhes&)>& passos)
    {
        ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(id))));
        // The checks in passos run only if the detail form opens. Without this flag, a click that
        // opened nothing would skip them and the test would still pass.
        bool vista = false;
        quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
            vista = true;
            passos(d);
        });
        clica(lista->B_Altera);
        EXPECT_TRUE(vista);
        volta(lista.get(), lista->grdPrincipal->tableView());
    }

    std::string fevereiro, marco;
    forms::FormPtr<TF_ApuracaoReinf> lista;
};

TEST_F(AcoesQueNaoComecam, InsStartsNoNewMonthInASentMonthNorForTheReadOnlyUser)
{
    struct Caso {
        const char* nome;
        const char* usuario;
        bool enviado;
    };
    // One reason for refusal per case: the administrator is stopped only by the sent month, the
    // read-only user only by their rights, as March is open.
    for (const Caso& c :
         {Caso{"administrador, mês enviado", "KAVRO", true}, Caso{"somente leitura, mês aberto", "CONSULTA", false}}) {
        SCOPED_TRACE(c.nome);
        entraComo(c.usuario);
        // Taken after the change of user, so that anything written by it is not counted against
        // the form.
        const std::string antes = retrato();
        abreLista();
        script->clear();
        naForma(c.enviado ? fevereiro : marco, [&](TF_ApuracaoReinfDetalhes& d) {
            const QString situacao = d.txtSituacaoDescricao->text();
            EXPECT_FALSE(d.B_Novo->isEnabled());
            EXPECT_FALSE(d.Novo1->isEnabled());
            // The key and the button are both tried although the button is disabled, as the
            // shortcut could reach the action by another way. A new month would show as the Insert
            // state, a null id or a changed situation.
            tecla(Qt::Key_Insert);
            clica(d.B_Novo);
            // The same month, as it was.
            EXPECT_EQ(d.MainTable->State(), db::DataSetState::Edit);
            EXPECT_EQ(d.MainTable->FieldByName("ID_REINF_APURACAO").AsString(),
                      QString::fromStdString(c.enviado ? fevereiro : marco));
            EXPECT_EQ(d.txtSituacaoDescricao->text(), situacao);
            tecla(Qt::Key_Escape);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        EXPECT_EQ(retrato(), antes);
        lista->hide();
    }
}

TEST_F(AcoesQueNaoComecam, ANewMonthTakesItsNumberWhenStoredAndUntouchedClosesWithoutAQuestion)
{
    abreLista();
    const std::string antes = retrato();
    quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
        EXPECT_EQ(d.MainTable->State(), db::DataSetState::Insert);
        // The id is still null while the month is being inserted. The snapshot compared after
        // Escape includes the sequence, so drawing a number at opening would fail there.
        EXPECT_TRUE(d.MainTable->FieldByName("ID_REINF_APURACAO").IsNull());
        tecla(Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    clica(lista->B_Novo);
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    EXPECT_EQ(retrato(), antes);
    volta(lista.get(), lista->grdPrincipal->tableView());

    // Stored, it takes the sequence's next number, once.
    const std::int64_t proximo = std::stoll(sequencia()) + 1;
    quandoAbrir<TF_ApuracaoReinfDetalhes>([&](TF_ApuracaoReinfDetalhes& d) {
        digita(d.edtCompetencia, "01/05/2024");
        clica(d.B_Grava);
        EXPECT_FALSE(d.isVisible());
    });
    clica(lista->B_Novo);
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    // With LAST_NUMBER at 7 before the click, the May row must have id 8. The sequence must then
    // read 8 as well; 9 would mean that storing drew two numbers.
    EXPECT_EQ(banco("SELECT ID_REINF_APURACAO FROM KAVRO_FIS.REINF_APURACAO WHERE CODIGO_EMPRESA = 1"
                    " AND DATA_INICIAL = '2024-05-01 00:00:00'"),
              std::to_string(proximo));
    EXPECT_EQ(std::stoll(sequencia()), proximo);
}

TEST_F(AcoesQueNaoComecam, ASentMonthIsNotDeletedAndTheUserIsToldWhyBeforeAnyQuestion)
{
    abreLista();
    const std::string antes = retrato();
    ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(fevereiro))));
    clica(lista->B_Exclui);
    // Exactly one message, and no answer was queued for it: the warning replaces the question
    // instead of preceding it. It is an ASSERT because shown()[0] is read next.
    ASSERT_EQ(script->shown().size(), 1U) << script->texts().join('|').toStdString();
    EXPECT_EQ(script->shown()[0].text,
              QString::fromUtf8("A apuração de Fevereiro/2024 foi enviada à Receita e não pode ser excluída: os "
                                "eventos do período estão autorizados na Receita e ficam registrados nela."));
    EXPECT_EQ(script->shown()[0].icon, ui::MessageIcon::Warning);
    EXPECT_EQ(retrato(), antes);

    // An open month is still asked about; No keeps it.
    script->clear();
    ASSERT_TRUE(lista->MainTable.Locate("ID_REINF_APURACAO", core::Variant(std::stoll(marco))));
    script->answer(ui::DialogResult::No);
    clica(lista->B_Exclui);
    EXPECT_EQ(script->texts(), QStringList{QString::fromUtf8("Deseja excluir registro?")});
    EXPECT_EQ(retrato(), antes);
}

TEST_F(AcoesQueNaoComecam, LocalizaFinishesTheEditAndReloadsTheList)
{
    abreLista();
    // Counted before the insert, which goes straight to the database. The list can reach linhas +
    // 1 only by running its query again.
    const int linhas = lista->MainTable.RecordCount();
    // A month stored by another session meanwhile.
    sql("INSERT INTO KAVRO_FIS.REINF_APURACAO (ID_REINF_APURACAO, CODIGO_EMPRESA, DATA_INICIAL, SITUACAO)"
        " VALUES (9001, 1, '2024-09-01 00:00:00', 'AB')");
    lista->grdPrincipal->tableView()->setFocus();
    clica(lista->B_Localiza);
    EXPECT_EQ(lista->MainTable.RecordCount(), linhas + 1);
    EXPECT_EQ(lista->MainTable.FieldByName("ID_REINF_APURACAO").AsInteger(), 9001); // newest first
    EXPECT_TRUE(script->texts().isEmpty());
}

TEST_F(AcoesQueNaoComecam, ALetterTypedIntoTheResponsiblesCodeIsNotTaken)
{
    abreLista();
    naForma(marco, [&](TF_ApuracaoReinfDetalhes& d) {
        // The code field sits on nested tabs, so both pages are brought forward before it is typed
        // into.
        d.pgctrlApuracao->setCurrentWidget(d.tbApuracao);
        d.pgctrlEventos->setCurrentWidget(d.tbDirf);
        QApplication::processEvents();
        digita(d.Edt_CodigoResponsavel, "107a");
        EXPECT_EQ(d.Edt_CodigoResponsavel->text(), "107");
        QTest::keyClick(d.Edt_CodigoResponsavel, Qt::Key_Tab);
        // Leaving the field and changing pages comes before the record is read, so the check
        // covers the value the form passed on, with the name that belongs to code 107, and not
        // just the text in the box.
        d.pgctrlApuracao->setCurrentWidget(d.tbFechamento);
        d.pgctrlApuracao->setCurrentWidget(d.tbParametros);
        QApplication::processEvents();
        EXPECT_EQ(d.MainTable->FieldByName("CODIGO_ENTIDADE").AsInteger(), 107);
        EXPECT_EQ(d.MainTable->FieldByName("NOME").AsString(), "Marina Duarte");
        EXPECT_EQ(d.MainTable->FieldByName("CODIGO_ENTIDADE").DisplayLabel(), QString::fromUtf8("Responsável"));
        // The responsible has been changed by now, so a No is queued before Escape in case closing
        // asks about it.
        script->answer(ui::DialogResult::No);
        tecla(Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    });
    for (const QString& texto : script->texts())
        EXPECT_FALSE(texto.contains("107a")) << texto.toStdString();
}

TEST_F(AcoesQueNaoComecam, TheFilterShowsTheColumnsByTheirCaptionsAndEscLeavesIt)
{
    abreLista();
    const QStringList texto = lista->MainTable.SQL().lines();
    // Esc leaves without a change.
    quandoAbrir<forms::TF_FiltroGlobal2>([&](forms::TF_FiltroGlobal2& f) {
        const QStringList itens = f.DBComboBox1->Items();
        for (const char* titulo : {"ID", "Competência", "Situação", "Responsável", "ID do Responsável DIRF",
                                   "Data Fechamento", "Usuário Fechamento"})
            EXPECT_TRUE(itens.contains(QString::fromUtf8(titulo))) << titulo;
        // An underscore would give away a raw column name, such as ID_REINF_APURACAO, in place of
        // its caption.
        for (const QString& item : itens)
            EXPECT_FALSE(item.contains(QLatin1Char('_'))) << item.toStdString();
        // A full criterion is entered before Escape, so that leaving has something to discard.
        preenche(f, {{"", QString::fromUtf8("Situação"), "IGUAL", "Enviado", ""}});
        tecla(Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    clica(lista->B_Filtro);
    EXPECT_EQ(lista->MainTable.SQL().lines(), texto);

    // The criterion keeps the column's name; the list shows the sent month only.
    quandoAbrir<forms::TF_FiltroGlobal2>([&](forms::TF_FiltroGlobal2& f) {
        preenche(f, {{"", QString::fromUtf8("Situação"), "IGUAL", "Enviado", ""}});
        clica(f.B_OK);
    });
    clica(lista->B_Filtro);
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    EXPECT_EQ(valores(lista->MainTable, "ID_REINF_APURACAO"), QStringList{QString::fromStdString(fevereiro)});
    // The caption chosen on screen comes back as the column name SITUACAO_DESC, and the connective
    // left blank is held as "E".
    EXPECT_EQ(linhasDe(lista->Q_Criterio_Filtro2), QStringList{"E|SITUACAO_DESC|IGUAL|Enviado|"});
}

TEST_F(AcoesQueNaoComecam, AnInvalidValueInTheFilterNamesTheColumnAndKeepsTheCriteria)
{
    abreLista();
    const QStringList texto = lista->MainTable.SQL().lines();
    quandoAbrir<forms::TF_FiltroGlobal2>([&](forms::TF_FiltroGlobal2& f) {
        // Both rows are wrong: February has no 31st, and "12a" is not a number. Only the first is
        // reported per OK, so the second message appears once the date is mended.
        preenche(f, {{"", "Data Fechamento", "MAIOR", "31/02/2024", ""}, {"E", "ID", "IGUAL", "12a", ""}});
        clica(f.B_OK);
        EXPECT_EQ(script->texts(),
                  QStringList{QString::fromUtf8("Data Inválida para o campo 'Data "
                                                "Fechamento'!\n\rFormato válido : DD/MM/AAAA")});
        // Still open, the rows as typed; the date mended, the number is said next.
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(linhasDe(f.Q_Criterio),
                  (QStringList{"E|DATA_FECHAMENTO|MAIOR|31/02/2024|", "E|ID_REINF_APURACAO|IGUAL|12a|"}));
        script->clear();
        // Moves back to the date's row, since DBEdit1 edits the current criterion and the "ID" row
        // was filled last.
        f.Q_Criterio.First();
        digita(f.DBEdit1, "04/03/2024");
        clica(f.B_OK);
        EXPECT_EQ(script->texts(),
                  QStringList{QString::fromUtf8("Número Inválido para o campo 'ID'!\n\rFormato válido : 1234,56")});
        EXPECT_TRUE(f.isVisible());
        tecla(Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    clica(lista->B_Filtro);
    // Neither refused OK nor the final Escape may touch the list's query, even though the date had
    // become valid by then.
    EXPECT_EQ(lista->MainTable.SQL().lines(), texto);
}

} // namespace
