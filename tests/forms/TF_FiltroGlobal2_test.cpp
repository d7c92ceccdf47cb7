// The criteria filter dialog, opened from the browse lists of the demo companies and of the
// accounting inconsistencies and filled with real key and mouse events; messages through the
// scripted dialogs.
#include <QDir>

#include "BrowseForms.h"

namespace {

using browse_forms::F_Empresas;
using browse_forms::F_Inconsistencias;

// Expected when the list itself turns the filter down: an unknown column, a statement with no
// place for the condition, or one that fails on fetching rows. It names no column, unlike the
// messages for a value that cannot be read.
const QString erroCriterio = "Erro no Critério de Seleção!";
// Compared literally, so the unusual \n\r order is part of the expectation. The column name is
// fixed in the text, so this constant fits only criteria on DATA.
const QString dataInvalida = "Data Inválida para o campo 'DATA'!\n\rFormato válido : DD/MM/AAAA";

// Each test starts with the companies list open and active. The dialog edits its own rows in
// Q_Criterio; the list holds the confirmed ones in Q_Criterio_Filtro2 and the resulting statement
// in MainTable, so most tests compare these three.
class TFFiltroGlobal2 : public browse_forms::BrowseFixture {
protected:
    TFFiltroGlobal2()
    {
        // Makes company 3 the single match of the "nulo" case, which expects exactly that code.
        sql("UPDATE KAVRO_FIS.EMPRESA SET NOME_FANTASIA = NULL WHERE CODIGO_EMPRESA = 3");
        form = forms::Create<F_Empresas>(*context);
        form->show();
        form->activateWindow();
        // An EXPECT, since the fatal ASSERT macros return from the function and cannot be used in
        // a constructor. Focus checks such as the one on focusWidget() need an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    ~TFFiltroGlobal2() override
    {
        if (form)
            form->hide();
    }
    // Opens the filter from the button and runs `passos` in it.
    void filtra(forms::TF_EntryGrid5& lista, std::function<void(forms::TF_FiltroGlobal2&)> passos)
    {
        // Registered before the click, because the click is what opens the dialog.
        quandoAbrir<forms::TF_FiltroGlobal2>(std::move(passos));
        clica(lista.B_Filtro);
    }
    // Fills `linhas` and confirms.
    void filtraPor(forms::TF_EntryGrid5& lista, const std::vector<Linha>& linhas)
    {
        filtra(lista, [&](forms::TF_FiltroGlobal2& f) {
            preenche(f, linhas);
            clica(f.B_OK);
        });
    }
    QStringList codigos() { return valores(form->MainTable, "CODIGO_EMPRESA"); }
    // Expected statement with a filter in place. One condition gives six lines: the select, the
    // WHERE marker, "WHERE " with its trailing space, the condition, the ORDER BY marker and the
    // order. The comparison is exact, so the spaces count.
    QStringList textoComCondicao(const QStringList& condicao)
    {
        return QStringList{browse_forms::selectEmpresas, "/* Clausula WHERE */", "WHERE "} + condicao
            + QStringList{"/* Clausula ORDER BY */", "ORDER BY CODIGO_EMPRESA"};
    }

    forms::FormPtr<F_Empresas> form;
};

TEST_F(TFFiltroGlobal2, EveryOperatorBuildsItsConditionWithBoundValues)
{
    // `linhas` is what gets typed, `condicao` the lines expected between "WHERE " and the ORDER BY
    // marker, `codigos` the companies left. `nome` only labels a failure.
    struct Caso {
        const char* nome;
        std::vector<Linha> linhas;
        QStringList condicao;
        QStringList codigos;
    };
    // Companies 1, 2 and 3 are in SP, GO and RS. INICIADO, FINALIZADO and CONTENDO give the same
    // LIKE text, so what sets them apart is in the bound value. A comma is a decimal sign under
    // MAIOR ("1,5" is one parameter) but parts elements under DENTRO ("1,3" is two), where spaces
    // around an element are dropped. Parameter numbers run on across rows, so the second row of
    // "e" takes :FILTRO2.
    const Caso casos[] = {
        {"igual", {{"", "UF", "IGUAL", "SP", ""}}, {"  \"UF\" = :FILTRO1"}, {"1"}},
        {"diferente", {{"", "UF", "DIFERENTE", "SP", ""}}, {"  \"UF\" <> :FILTRO1"}, {"2", "3"}},
        {"maior", {{"", "CODIGO_EMPRESA", "MAIOR", "1", ""}}, {"  \"CODIGO_EMPRESA\" > :FILTRO1"}, {"2", "3"}},
        {"maior com vírgula decimal",
         {{"", "CODIGO_EMPRESA", "MAIOR", "1,5", ""}},
         {"  \"CODIGO_EMPRESA\" > :FILTRO1"},
         {"2", "3"}},
        {"maior igual",
         {{"", "CODIGO_EMPRESA", "MAIOR IGUAL", "2", ""}},
         {"  \"CODIGO_EMPRESA\" >= :FILTRO1"},
         {"2", "3"}},
        {"menor", {{"", "CODIGO_EMPRESA", "MENOR", "2", ""}}, {"  \"CODIGO_EMPRESA\" < :FILTRO1"}, {"1"}},
        {"menor igual",
         {{"", "CODIGO_EMPRESA", "MENOR IGUAL", "2", ""}},
         {"  \"CODIGO_EMPRESA\" <= :FILTRO1"},
         {"1", "2"}},
        {"iniciado", {{"", "RAZAO_SOCIAL", "INICIADO", "Kavro", ""}}, {"  \"RAZAO_SOCIAL\" LIKE :FILTRO1"}, {"1", "2"}},
        {"finalizado", {{"", "RAZAO_SOCIAL", "FINALIZADO", "Ltda.", ""}}, {"  \"RAZAO_SOCIAL\" LIKE :FILTRO1"}, {"3"}},
        {"contendo", {{"", "RAZAO_SOCIAL", "CONTENDO", "Filial", ""}}, {"  \"RAZAO_SOCIAL\" LIKE :FILTRO1"}, {"2"}},
        {"dentro, três elementos",
         {{"", "UF", "DENTRO", "SP, RS ,MG", ""}},
         {"  \"UF\" IN (:FILTRO1, :FILTRO2, :FILTRO3)"},
         {"1", "3"}},
        {"dentro, números",
         {{"", "CODIGO_EMPRESA", "DENTRO", "1,3", ""}},
         {"  \"CODIGO_EMPRESA\" IN (:FILTRO1, :FILTRO2)"},
         {"1", "3"}},
        {"entre",
         {{"", "CODIGO_EMPRESA", "ENTRE", "2", "3"}},
         {"  \"CODIGO_EMPRESA\" BETWEEN :FILTRO1 AND :FILTRO2"},
         {"2", "3"}},
        // The value typed after choosing "NULO" goes nowhere: the editor is read-only.
        {"nulo", {{"", "NOME_FANTASIA", "NULO", "Pampa", ""}}, {"  \"NOME_FANTASIA\" IS NULL"}, {"3"}},
        {"e",
         {{"", "RAZAO_SOCIAL", "INICIADO", "Kavro", ""}, {"E", "UF", "IGUAL", "GO", ""}},
         {"  \"RAZAO_SOCIAL\" LIKE :FILTRO1", "AND  \"UF\" = :FILTRO2"},
         {"2"}},
        {"ou",
         {{"", "UF", "IGUAL", "SP", ""}, {"OU", "UF", "IGUAL", "RS", ""}},
         {"  \"UF\" = :FILTRO1", "OR  \"UF\" = :FILTRO2"},
         {"1", "3"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        form->Q_Criterio_Filtro2.Close(); // each case starts without criteria
        form->Q_Criterio_Filtro2.Open();
        filtraPor(*form, c.linhas);
        // MainTable still carried the condition of the previous case when this run began, so
        // equality also shows that a run replaces the old condition and does not add to it.
        EXPECT_EQ(form->MainTable.SQL().lines(), textoComCondicao(c.condicao));
        EXPECT_EQ(codigos(), c.codigos);
        EXPECT_EQ(form->MainTable.ParamByName("UF").AsString(), "%"); // the list's own value
        EXPECT_EQ(linhasDe(form->Q_Criterio_Filtro2).size(), static_cast<int>(c.linhas.size()));
    }
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    // The criteria are emptied at the start of a case, not at its end, so the rows of the last
    // case, "ou", are still there. Its blank connector reads back as "E".
    EXPECT_EQ(linhasDe(form->Q_Criterio_Filtro2), (QStringList{"E|UF|IGUAL|SP|", "OU|UF|IGUAL|RS|"}));
}

// Follows one row through ENTRE, MAIOR, NULO and IGUAL. ENTRE uses both values, MAIOR and IGUAL
// the first, NULO none; a value the new operator does not use is emptied, and its editor turns
// read-only once entered.
TEST_F(TFFiltroGlobal2, NewRowsTakeTheDefaultsAndTheOperatorClearsTheValuesItDoesNotUse)
{
    filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
        // The columns on offer are the fields of the list that opened the dialog, in the same
        // order, not a fixed set.
        EXPECT_EQ(f.DBComboBox1->Items(), form->MainTable.fieldNames());
        EXPECT_EQ(f.DBComboBox2->Items(),
                  (QStringList{"CONTENDO", "DENTRO", "DIFERENTE", "ENTRE", "FINALIZADO", "IGUAL", "INICIADO", "MAIOR",
                               "MAIOR IGUAL", "MENOR", "MENOR IGUAL", "NULO"}));
        EXPECT_EQ(f.DBComboBox3->Items(), (QStringList{"E", "OU"}));
        clica(f.DBNavigator1->nbInsert);
        EXPECT_EQ(linhasDe(f.Q_Criterio), QStringList{"E|CODIGO_EMPRESA|IGUAL||"});

        escolhe(f.DBComboBox2, "ENTRE");
        digita(f.DBEdit1, "1");
        digita(f.DBEdit2, "2");
        EXPECT_FALSE(f.DBEdit2->isReadOnly());
        f.Q_Criterio.Post(); // the editors write what was typed
        EXPECT_EQ(linhasDe(f.Q_Criterio), QStringList{"E|CODIGO_EMPRESA|ENTRE|1|2"});
        escolhe(f.DBComboBox2, "MAIOR");
        // The first value survives the change, since MAIOR still needs it; only the "2" goes.
        EXPECT_EQ(linhasDe(f.Q_Criterio), QStringList{"E|CODIGO_EMPRESA|MAIOR|1|"});
        // The second value takes nothing but for "ENTRE", whether clicked, double-clicked or entered.
        QTest::mouseDClick(f.DBEdit2, Qt::LeftButton, {}, f.DBEdit2->rect().center());
        EXPECT_TRUE(f.DBEdit2->isReadOnly());
        EXPECT_EQ(f.DBEdit2->cursor().shape(), Qt::ForbiddenCursor);
        // The keys are sent straight to the editor, so it is the read-only state that keeps the
        // "9" out.
        QTest::keyClicks(f.DBEdit2, "9");
        EXPECT_EQ(f.DBEdit2->text(), "");

        escolhe(f.DBComboBox2, "NULO");
        EXPECT_EQ(linhasDe(f.Q_Criterio), QStringList{"E|CODIGO_EMPRESA|NULO||"});
        clica(f.DBEdit1);
        EXPECT_TRUE(f.DBEdit1->isReadOnly());
        EXPECT_EQ(f.DBEdit1->cursor().shape(), Qt::ForbiddenCursor);
        // Going back to an operator that takes a value must free the editor again, cursor
        // included.
        escolhe(f.DBComboBox2, "IGUAL");
        clica(f.DBEdit1);
        EXPECT_FALSE(f.DBEdit1->isReadOnly());
        EXPECT_EQ(f.DBEdit1->cursor().shape(), Qt::IBeamCursor);
        clica(f.B_Cancela);
    });
    // The row lived only in the dialog's Q_Criterio; cancelling leaves the list's own criteria
    // empty.
    EXPECT_TRUE(linhasDe(form->Q_Criterio_Filtro2).isEmpty());
}

TEST_F(TFFiltroGlobal2, TheControlGridShowsEightPanelsAndEditsTheRowOfThePanelClicked)
{
    filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
        ui::DbCtrlGrid* grade = f.DBCtrlGrid1;
        // With no rows there are still eight panels, but none is current (-1) and there is nothing
        // to delete.
        EXPECT_EQ(grade->RowCount(), 8);
        EXPECT_EQ(grade->PanelIndex(), -1);
        EXPECT_FALSE(f.DBNavigator1->nbDelete->isEnabled());
        preenche(f,
                 {{"", "UF", "IGUAL", "SP", ""},
                  {"OU", "UF", "IGUAL", "RS", ""},
                  {"OU", "CIDADE", "CONTENDO", "Porto", ""}});
        // recordOf() counts records from 0 and gives -1 for a panel with no row: three rows fill
        // panels 0 to 2, so panel 3 is empty. RecNo() counts from 1, hence panel 1 with record 2
        // below.
        EXPECT_EQ(grade->recordOf(2), 2);
        EXPECT_EQ(grade->recordOf(3), -1);
        EXPECT_EQ(grade->PanelIndex(), 0);
        // A click on the second panel, where the first value stands, moves the editors there.
        const QPoint valor = f.DBEdit1->geometry().center();
        QTest::mouseClick(grade->panel(1), Qt::LeftButton, {}, valor);
        EXPECT_EQ(grade->PanelIndex(), 1);
        EXPECT_EQ(f.Q_Criterio.RecNo(), 2);
        EXPECT_EQ(f.focusWidget(), f.DBEdit1);
        EXPECT_EQ(f.DBEdit1->text(), "RS");
        f.DBEdit1->selectAll();
        QTest::keyClicks(f.DBEdit1, "MG");
        // No Post here: moving to another panel must by itself write the "MG" still being typed
        // into the second row.
        QTest::mouseClick(grade->panel(2), Qt::LeftButton, {}, valor);
        EXPECT_EQ(linhasDe(f.Q_Criterio),
                  (QStringList{"E|UF|IGUAL|SP|", "OU|UF|IGUAL|MG|", "OU|CIDADE|CONTENDO|Porto|"}));
        // Saving an image does not create missing folders, so the path is made first.
        QDir().mkpath(KAVRO_BINARY_DIR "/screenshots");
        EXPECT_TRUE(f.grab().save(KAVRO_BINARY_DIR "/screenshots/TF_FiltroGlobal2.png"));
        // The navigator deletes the current row without asking.
        clica(f.DBNavigator1->nbDelete);
        EXPECT_EQ(linhasDe(f.Q_Criterio), (QStringList{"E|UF|IGUAL|SP|", "OU|UF|IGUAL|MG|"}));
        // Ten rows: the panels scroll with the current one.
        for (int i = 0; i < 8; ++i)
            clica(f.DBNavigator1->nbInsert);
        // Two rows plus eight inserted make ten. With the last one current, the bottom panel (7)
        // shows record 9, so the panels cover records 2 to 9. The last row is still "MG" because
        // nbInsert puts each new row before the current one.
        f.Q_Criterio.Last();
        EXPECT_EQ(f.Q_Criterio.RecordCount(), 10);
        EXPECT_EQ(grade->PanelIndex(), 7);
        EXPECT_EQ(grade->recordOf(7), 9);
        EXPECT_EQ(f.DBEdit1->text(), "MG");
        clica(f.B_Cancela);
    });
    // Confirms that the deletion above brought up no question.
    EXPECT_EQ(script->unanswered(), 0);
}

// Three runs in a row on the same list, from SP to RS to no criterion, then a fresh one. Each
// depends on the state left by the one before, so their order matters.
TEST_F(TFFiltroGlobal2, ASecondRunReplacesTheFirstAndNoCriterionRemovesItKeepingTheOrder)
{
    filtraPor(*form, {{"", "UF", "IGUAL", "SP", ""}});
    ASSERT_EQ(codigos(), QStringList{"1"});
    // The next dialog starts from the criteria confirmed; the value is changed.
    filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
        EXPECT_EQ(linhasDe(f.Q_Criterio), QStringList{"E|UF|IGUAL|SP|"});
        digita(f.DBEdit1, "RS");
        clica(f.B_OK);
    });
    EXPECT_EQ(form->MainTable.SQL().lines(), textoComCondicao({"  \"UF\" = :FILTRO1"}));
    EXPECT_EQ(codigos(), QStringList{"3"});

    filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
        clica(f.DBNavigator1->nbDelete);
        clica(f.B_OK);
    });
    // Without criteria the WHERE marker goes along with the "WHERE " line, while the ORDER BY
    // marker and the order stay.
    EXPECT_EQ(form->MainTable.SQL().lines(),
              (QStringList{browse_forms::selectEmpresas, "/* Clausula ORDER BY */", "ORDER BY CODIGO_EMPRESA"}));
    EXPECT_EQ(codigos(), (QStringList{"1", "2", "3"}));
    EXPECT_TRUE(linhasDe(form->Q_Criterio_Filtro2).isEmpty());

    // Without the WHERE marker the condition goes before the order again.
    filtraPor(*form, {{"", "UF", "DIFERENTE", "GO", ""}});
    EXPECT_EQ(form->MainTable.SQL().lines(), textoComCondicao({"  \"UF\" <> :FILTRO1"}));
    EXPECT_EQ(codigos(), (QStringList{"1", "3"}));
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
}

// The dialog is given both a new row and a changed value before it is cancelled, so neither kind
// of edit may reach the statement, the rows or the criteria offered next time.
TEST_F(TFFiltroGlobal2, ACancelledRunChangesNothingAndIsNotKept)
{
    filtraPor(*form, {{"", "UF", "IGUAL", "SP", ""}});
    const QStringList texto = form->MainTable.SQL().lines();
    filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
        preenche(f, {{"", "UF", "IGUAL", "GO", ""}});
        digita(f.DBEdit1, "GO");
        clica(f.B_Cancela);
    });
    EXPECT_EQ(form->MainTable.SQL().lines(), texto);
    EXPECT_EQ(codigos(), QStringList{"1"});
    filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
        EXPECT_EQ(linhasDe(f.Q_Criterio), QStringList{"E|UF|IGUAL|SP|"});
        EXPECT_FALSE(f.OK);
        clica(f.B_Cancela);
    });
    EXPECT_EQ(linhasDe(form->Q_Criterio_Filtro2), QStringList{"E|UF|IGUAL|SP|"});
}

TEST_F(TFFiltroGlobal2, AColumnThatIsNotOneOfTheListsFieldsIsRefusedAndTheListStaysAsItWas)
{
    struct Caso {
        const char* campo;
        bool aceito;
    };
    // Put between quotes as it stands, the first name would read "RAZAO_SOCIAL" OR "1"="1", a
    // condition of its own; it matches no field and is refused. The accepted case must stay last:
    // it changes the statement and the kept criteria, which the refused cases compare with their
    // state before the loop.
    const Caso casos[] = {
        {"RAZAO_SOCIAL\" OR \"1\"=\"1", false},
        {"INSCRICAO_ESTADUAL", false}, // a column of the table the list does not select
        {"", false},
        {"uf", true}, // no regard to case; written as the list names it
    };
    // A filter already in place, leaving companies 1 and 2, tells a list that stays as it was from
    // one that merely loses its filter.
    filtraPor(*form, {{"", "CODIGO_EMPRESA", "MENOR", "3", ""}});
    const QStringList texto = form->MainTable.SQL().lines();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        script->clear();
        filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
            // A value set by code, as a kept criterion of another list could hold.
            f.Q_Criterio.Append();
            // Set on the field because the combo box offers only the list's own columns. Append
            // puts the row after the kept one, so when accepted it becomes the AND line with
            // :FILTRO2.
            f.Q_Criterio.FieldByName("CAMPO").setAsString(c.campo);
            f.Q_Criterio.FieldByName("VALOR1").setAsString("SP");
            f.Q_Criterio.Post();
            // The steps end at B_OK, whereas a value that cannot be read keeps the dialog open and
            // needs a cancel after it.
            clica(f.B_OK);
        });
        if (c.aceito) {
            EXPECT_TRUE(script->texts().isEmpty());
            EXPECT_EQ(form->MainTable.SQL().lines(),
                      textoComCondicao({"  \"CODIGO_EMPRESA\" < :FILTRO1", "AND  \"UF\" = :FILTRO2"}));
            EXPECT_EQ(codigos(), QStringList{"1"});
        } else {
            EXPECT_EQ(script->texts(), QStringList{erroCriterio});
            EXPECT_EQ(script->shown().at(0).type, ui::MsgDlgType::Error);
            EXPECT_EQ(script->shown().at(0).buttons, ui::MsgDlgButtons(ui::MsgDlgBtn::OK));
            EXPECT_EQ(form->MainTable.SQL().lines(), texto);
            EXPECT_EQ(codigos(), (QStringList{"1", "2"}));
            // Refused, the run is not kept.
            EXPECT_EQ(linhasDe(form->Q_Criterio_Filtro2), QStringList{"E|CODIGO_EMPRESA|MENOR|3|"});
        }
    }
}

TEST_F(TFFiltroGlobal2, ANumberThatDoesNotReadIsRefusedNamingItsColumnAndTheDialogStays)
{
    // The decimal sign is a comma, and a point parting the thousands is not accepted: "1.000,5" is
    // refused just like "abc".
    for (const char* valor : {"abc", "1.000,5"}) {
        SCOPED_TRACE(valor);
        script->clear();
        filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
            preenche(f, {{"", "CODIGO_EMPRESA", "IGUAL", valor, ""}});
            clica(f.B_OK);
            // Checked inside the steps, while the dialog is still open, since the message comes
            // before it closes.
            EXPECT_EQ(script->texts(),
                      QStringList{"Número Inválido para o campo 'CODIGO_EMPRESA'!\n\rFormato válido : 1234,56"});
            // The dialog stays with the criteria as typed, for the user to mend.
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(linhasDe(f.Q_Criterio), QStringList{QString("E|CODIGO_EMPRESA|IGUAL|") + valor + "|"});
            clica(f.B_Cancela);
        });
        EXPECT_EQ(codigos(), (QStringList{"1", "2", "3"}));
    }
}

TEST_F(TFFiltroGlobal2, AListWithoutMarkersTakesTheConditionAtTheEndUnlessItHasAWhere)
{
    struct Caso {
        const char* nome;
        QStringList sql;
        bool aceito;
        QStringList codigos;
    };
    const QString select = "SELECT CODIGO_EMPRESA, UF FROM KAVRO_FIS.EMPRESA";
    // Only the plain select can take a condition at its end. After a WHERE of its own a second one
    // would not be valid SQL, nor would one after ORDER BY, so those two keep their text and all
    // three companies.
    const Caso casos[] = {
        {"sem condição", {select}, true, {"3"}},
        {"com WHERE", {select, "WHERE UF LIKE :UF"}, false, {"1", "2", "3"}},
        {"terminando em ORDER BY", {select, "ORDER BY CODIGO_EMPRESA"}, false, {"1", "2", "3"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        script->clear();
        form->MainTable.SQL().setText(c.sql.join('\n'));
        // Only the second statement has :UF, and its value must be set before Open().
        if (form->MainTable.params().FindParam("UF"))
            form->MainTable.ParamByName("UF").setAsString("%");
        form->MainTable.Open();
        // The accepted case leaves its criterion behind; emptied here, it does not enter the next
        // case.
        form->Q_Criterio_Filtro2.Close();
        form->Q_Criterio_Filtro2.Open();
        filtraPor(*form, {{"", "UF", "IGUAL", "RS", ""}});
        if (c.aceito) {
            EXPECT_TRUE(script->texts().isEmpty());
            // The marker is written along with the condition, though the list had none.
            EXPECT_EQ(form->MainTable.SQL().lines(),
                      (c.sql + QStringList{"/* Clausula WHERE */", "WHERE ", "  \"UF\" = :FILTRO1"}));
        } else {
            EXPECT_EQ(script->texts(), QStringList{erroCriterio});
            EXPECT_EQ(form->MainTable.SQL().lines(), c.sql);
        }
        ASSERT_TRUE(form->MainTable.Active());
        EXPECT_EQ(codigos(), c.codigos);
    }
}

TEST_F(TFFiltroGlobal2, TheListsOwnParametersKeepTheirValuesAndNamesNeverMeet)
{
    // The list's own parameters take the filter's first name: the filter moves aside.
    form->MainTable.SQL().setText(
        "SELECT * FROM (SELECT CODIGO_EMPRESA, UF FROM KAVRO_FIS.EMPRESA WHERE UF LIKE :FILTRO1 AND CODIGO_EMPRESA > "
        ":MINIMO)\n/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY CODIGO_EMPRESA");
    // "%S%" matches SP and RS but not GO, and every code is above 0, so companies 1 and 3 remain.
    form->MainTable.ParamByName("FILTRO1").setAsString("%S%");
    form->MainTable.ParamByName("MINIMO").setAsFloat(0);
    form->MainTable.Open();
    ASSERT_EQ(codigos(), (QStringList{"1", "3"}));
    filtraPor(*form, {{"", "UF", "DIFERENTE", "RS", ""}});
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    EXPECT_EQ(form->MainTable.SQL().lines().at(3), "  \"UF\" <> :FILTRO_1");
    EXPECT_EQ(codigos(), QStringList{"1"});
    EXPECT_EQ(form->MainTable.ParamByName("FILTRO1").AsString(), "%S%");
    EXPECT_EQ(form->MainTable.ParamByName("MINIMO").AsFloat(), 0);
    // A second run keeps them again, and its own names are used afresh.
    filtraPor(*form, {{"", "CODIGO_EMPRESA", "MENOR", "3", ""}});
    // The new row comes before the kept one and numbering starts again at 1, so the UF condition
    // moves from :FILTRO_1 to :FILTRO_2.
    EXPECT_EQ(form->MainTable.SQL().lines().mid(3, 2),
              (QStringList{"  \"CODIGO_EMPRESA\" < :FILTRO_1", "AND  \"UF\" <> :FILTRO_2"}));
    EXPECT_EQ(codigos(), QStringList{"1"});
    EXPECT_EQ(form->MainTable.ParamByName("FILTRO1").AsString(), "%S%");
}

TEST_F(TFFiltroGlobal2, AStatementRefusedOnlyWhenItFetchesRowsPutsTheListBack)
{
    // Taken by the try (which fetches nothing), refused by the list itself: once armed, a column
    // whose value fails for one company.
    auto armada = std::make_shared<bool>(false);
    // The routine holds its own share of the flag, so arming it later in the test changes how a
    // routine already registered behaves. A NULL argument is read as empty text and does not fail.
    erpdb::registerRoutine(handle, std::make_shared<erpdb::Session>(),
                           {"KAVRO.TESTE_SIGLA", erpdb::RoutineKind::Function, 1, [armada](erpdb::Call& call) {
                                if (*armada && call.text(0).value_or("") == "RS")
                                    throw erpdb::RoutineError("ORA-20001: sigla recusada");
                                call.resultText(call.text(0).value_or(""));
                            }});
    form->MainTable.SQL().setText("SELECT * FROM (SELECT CODIGO_EMPRESA, UF, \"KAVRO.TESTE_SIGLA\"(UF) SIGLA FROM "
                                  "KAVRO_FIS.EMPRESA WHERE UF LIKE :UF)\n/* Clausula WHERE */\n/* Clausula ORDER BY "
                                  "*/\nORDER BY CODIGO_EMPRESA");
    form->MainTable.ParamByName("UF").setAsString("%");
    // Run while the flag is still off, so this filter is accepted and becomes the state the list
    // must return to.
    filtraPor(*form, {{"", "UF", "DIFERENTE", "RS", ""}});
    ASSERT_EQ(codigos(), (QStringList{"1", "2"})) << script->texts().join('|').toStdString();
    const QStringList texto = form->MainTable.SQL().lines();
    *armada = true;
    filtra(*form, [&](forms::TF_FiltroGlobal2& f) {
        // Turns the kept UF <> RS into UF = RS, which selects company 3, the one whose SIGLA now
        // throws.
        escolhe(f.DBComboBox2, "IGUAL");
        clica(f.B_OK);
    });
    EXPECT_EQ(script->texts(), QStringList{erroCriterio});
    EXPECT_EQ(form->MainTable.SQL().lines(), texto);
    ASSERT_TRUE(form->MainTable.Active());
    // The list is put back with the routine still armed; it can be read because its condition UF
    // <> RS leaves out the failing row.
    EXPECT_EQ(codigos(), (QStringList{"1", "2"}));
    EXPECT_EQ(form->MainTable.ParamByName("UF").AsString(), "%");
    EXPECT_EQ(linhasDe(form->Q_Criterio_Filtro2), QStringList{"E|UF|DIFERENTE|RS|"});
}

// Adds the inconsistencies list, which has a date column, on top of the companies list that the
// base fixture opens first.
class TFFiltroGlobal2Datas : public TFFiltroGlobal2 {
protected:
    TFFiltroGlobal2Datas()
    {
        // The dates sit on the edges of February 2024, a leap year: one row on its first day, one
        // on its last (the 29th), one between, and one just outside at either end. The "Saída"
        // rows are fev15 and fev29.
        sql("INSERT INTO KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO) "
            "VALUES (1, '2024-01-31 00:00:00', 'jan31', 'Entrada', 'D1'), (1, '2024-02-01 00:00:00', 'fev01', "
            "'Entrada', "
            "'D2'), (1, '2024-02-15 00:00:00', 'fev15', 'Saída', 'D3'), (1, '2024-02-29 00:00:00', 'fev29', 'Saída', "
            "'D4'), (1, '2024-03-01 00:00:00', 'mar01', 'Entrada', 'D5')");
        lista = forms::Create<F_Inconsistencias>(*context);
        lista->show();
        // The companies list was active until now; the window must change before events go to this
        // one.
        lista->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    }
    ~TFFiltroGlobal2Datas() override { lista->hide(); }
    QStringList chaves() { return valores(lista->MainTable, "CHAVE"); }
    forms::FormPtr<F_Inconsistencias> lista;
};

TEST_F(TFFiltroGlobal2Datas, EntreOnADateColumnTakesBothEnds)
{
    filtraPor(*lista, {{"", "DATA", "ENTRE", "01/02/2024", "29/02/2024"}});
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    // The rows dated exactly on the two limits are kept, while jan31 and mar01, one day outside,
    // are not.
    EXPECT_EQ(chaves(), (QStringList{"fev01", "fev15", "fev29"}));
    EXPECT_EQ(lista->MainTable.SQL().lines().at(3), "  \"DATA\" BETWEEN :FILTRO1 AND :FILTRO2");

    filtra(*lista, [&](forms::TF_FiltroGlobal2& f) {
        // Edits the criterion kept from the run above. DENTRO reads each element as a date, spaces
        // dropped, and finds the two rows that ENTRE left out.
        escolhe(f.DBComboBox2, "DENTRO");
        digita(f.DBEdit1, "31/01/2024, 01/03/2024");
        clica(f.B_OK);
    });
    EXPECT_EQ(chaves(), (QStringList{"jan31", "mar01"}));
}

TEST_F(TFFiltroGlobal2Datas, AnInvalidDateGivesItsMessageNamingTheColumnAndChangesNothing)
{
    // The starting filter leaves fev15 and fev29, so a refused date that cleared or changed it
    // would show in the rows.
    filtraPor(*lista, {{"", "ESPECIE", "INICIADO", "Sa", ""}});
    ASSERT_EQ(chaves(), (QStringList{"fev15", "fev29"}));
    const QStringList texto = lista->MainTable.SQL().lines();
    // In turn: a day that does not exist, day and month without their two digits, year first, and
    // no value at all. An empty date is refused too, not taken as a criterion to skip.
    for (const char* data : {"31/02/2024", "1/2/2024", "2024-02-01", ""}) {
        SCOPED_TRACE(data);
        script->clear();
        filtra(*lista, [&](forms::TF_FiltroGlobal2& f) {
            preenche(f, {{"", "DATA", "MAIOR", data, ""}});
            clica(f.B_OK);
            EXPECT_EQ(script->texts(), QStringList{dataInvalida});
            EXPECT_EQ(script->shown().at(0).type, ui::MsgDlgType::Error);
            // Still open with what was typed; Esc leaves it.
            EXPECT_TRUE(f.isVisible());
            // The refused row stands before the kept one in the dialog only; after Esc the list's
            // own criteria hold just the ESPECIE row.
            EXPECT_EQ(linhasDe(f.Q_Criterio),
                      (QStringList{QString("E|DATA|MAIOR|") + data + "|", "E|ESPECIE|INICIADO|Sa|"}));
            tecla(Qt::Key_Escape);
            EXPECT_FALSE(f.isVisible());
        });
        EXPECT_EQ(lista->MainTable.SQL().lines(), texto);
        EXPECT_EQ(chaves(), (QStringList{"fev15", "fev29"}));
        EXPECT_EQ(linhasDe(lista->Q_Criterio_Filtro2), QStringList{"E|ESPECIE|INICIADO|Sa|"});
    }
}

} // namespace
