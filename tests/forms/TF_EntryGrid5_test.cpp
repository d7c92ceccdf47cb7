// The browse form template: lists of the demo companies and inconsistencies driven offscreen
// with real key and mouse events, questions answered by the scripted dialogs.
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "BrowseForms.h"
#include "platform/report/PageView.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Translation.h"

namespace {

using browse_forms::F_EmpresaDetalhe;
using browse_forms::F_Empresas;
using browse_forms::F_Inconsistencias;

// The helpers added here drive the list as a user would. abreEmpresas hands over a shown, active
// window, clicaTitulo turns a field name into a column index, and clicaSecao turns that index into
// a real mouse click on the header. The view tests call clicaSecao directly, because they already
// know the index.
class TFEntryGrid5 : public browse_forms::BrowseFixture {
protected:
    // The caller owns the returned form. With imprimeGrade false the form is made without a grid
    // to print. The wait is checked with EXPECT, because ASSERT returns without a value and cannot
    // be used in a function that returns one.
    forms::FormPtr<F_Empresas> abreEmpresas(bool imprimeGrade = true)
    {
        auto form = forms::Create<F_Empresas>(*context, imprimeGrade);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }
    // Clicks the title of the grid column on `campo`.
    void clicaTitulo(ui::DbGrid* grid, const QString& campo)
    {
        ui::GridColumn* coluna = grid->columnByField(campo);
        // Guards the search below, which has no bound of its own and would run past the last
        // column. A failed ASSERT leaves only this helper: the calling test goes on without the
        // click.
        ASSERT_NE(coluna, nullptr);
        int indice = 0;
        // Columns are compared by address, not by title or field, so the index found belongs to
        // the very object that columnByField returned.
        while (&grid->Columns(indice) != coluna)
            ++indice;
        clicaSecao(grid->tableView(), indice);
    }
    void clicaSecao(QTableView* tabela, int indice)
    {
        // Layout changes still waiting in the event queue are applied first, otherwise the
        // positions read below could be those of an earlier layout.
        QApplication::processEvents();
        QHeaderView* titulos = tabela->horizontalHeader();
        // Aims at the middle of the title, away from the borders where a press would begin a
        // column resize. A section that starts at 100, is 80 wide and sits in a header 20 high is
        // clicked at (140, 10).
        const QPoint ponto(titulos->sectionViewportPosition(indice) + titulos->sectionSize(indice) / 2,
                           titulos->height() / 2);
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, ponto);
    }
    // The title the listing of the preview shows (its first page's texts).
    static QStringList textosDaPagina(report::ReportPreview& preview)
    {
        // Collects the text items in the order the page holds them and skips every other kind. The
        // document must have at least one page, so call this only once the preview has its
        // listing.
        QStringList textos;
        for (const report::Item& item : preview.view()->document().pages.at(0).items)
            if (item.kind == report::Item::Kind::Text)
                textos << item.text;
        return textos;
    }
};

TEST_F(TFEntryGrid5, BuildsTheTemplateWithItsTextsInThreeLanguages)
{
    // The form is never shown in this test: names, texts, shortcuts and translations must already
    // be right once it is created.
    auto form = forms::Create<F_Empresas>(*context);
    struct Botao {
        const char *nome, *legenda, *dica;
    };
    for (const Botao& b :
         {Botao{"B_Novo", "&Novo", "Cria um novo registro"}, Botao{"B_Altera", "&Altera", "Altera o registro corrente"},
          Botao{"B_Exclui", "&Exclui", "Exclui o registro corrente"},
          Botao{"B_Localiza", "&Localiza", "Localiza um registro"},
          Botao{"B_Pesquisa_Principal", "&Pesquisa", "Localiza um registro"},
          Botao{"B_Filtro", "&Filtro", "Filtra os dados"},
          Botao{"B_Print", "&Imprime", "Imprime relatório de conferência"},
          Botao{"B_Sair", "&Sair", "Fechar a janela"}}) {
        SCOPED_TRACE(b.nome);
        auto* button = form->findChild<QToolButton*>(b.nome);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), b.legenda);
        EXPECT_EQ(button->toolTip(), b.dica);
        // Asks the form rather than the widget, since QWidget::isVisible is false for each child
        // of a window not yet shown. The name is wrapped in std::string so that the characters are
        // compared, not the pointers.
        EXPECT_EQ(form->ButtonVisible(button), std::string(b.nome) != "B_Pesquisa_Principal");
    }
    QStringList menu;
    // Builds one entry per action, "name=shortcut" for a command and the bare name for a
    // separator, so a single comparison covers order, names and keys. Novo1 gives "Novo1=Ins" and
    // the first separator gives "N1".
    for (QAction* a : form->PopupMenu1->actions())
        menu << a->objectName() + (a->isSeparator() ? "" : "=" + a->shortcut().toString());
    EXPECT_EQ(menu.join(','),
              "Novo1=Ins,Altera1=Alt+Return,Exclui1=Ctrl+Del,N1,Filtro1=Ctrl+F,Imprime1=Ctrl+P,N2,Sair1=Alt+F4");
    QStringList barra;
    for (QAction* a : form->ToolBar1->actions()) {
        QWidget* w = form->ToolBar1->widgetForAction(a);
        // A widget placed on a toolbar sits behind an action that may have no name of its own; the
        // widget's name is used then. A named action keeps its name.
        barra << (a->objectName().isEmpty() && w ? w->objectName() : a->objectName());
    }
    EXPECT_EQ(barra.join(','),
              "Panel_Separator_1,Template_Separator1,B_Novo,B_Altera,B_Exclui,Template_Separator2,"
              "B_Localiza,B_Pesquisa_Principal,B_Filtro,B_Print,Template_Separator3,B_Sair");
    EXPECT_TRUE(form->Template_Panel1->isAncestorOf(form->ToolBar1));

    struct Idioma {
        int idioma;
        const char *ids0, *novo, *altera, *exclui, *localiza, *pesquisa, *filtro, *imprime, *sair;
    };
    // The order matters: Portuguese comes last, so the loop also proves that a form already
    // translated twice returns to the texts it was built with. The trailing space in ids0
    // separates the word from the caption in a listing title, as in "Listagem Empresas".
    const Idioma idiomas[] = {
        {2, "Listado ", "&Nuevo", "&Edita", "&Borra", "&Localiza", "Bus&ca", "&Filtro", "&Imprime", "&Salir"},
        {3, "Report ", "&New", "&Edit", "&Delete", "&Find", "&Search", "&Filter", "&Print", "E&xit"},
        {1, "Listagem ", "&Novo", "&Altera", "&Exclui", "&Localiza", "&Pesquisa", "&Filtro", "&Imprime", "&Sair"},
    };
    for (const Idioma& i : idiomas) {
        SCOPED_TRACE(i.idioma);
        // The language changes under a living form. The button and its menu action hold separate
        // texts, so both are checked for each command that has the two.
        context->dataModule().siLangDispatcher_Main.setActiveLanguage(i.idioma);
        EXPECT_EQ(form->siLang_F_EntryGrid5->text("IDS_0"), i.ids0);
        EXPECT_EQ(form->B_Novo->text(), i.novo);
        EXPECT_EQ(form->Novo1->text(), i.novo);
        EXPECT_EQ(form->B_Altera->text(), i.altera);
        EXPECT_EQ(form->Altera1->text(), i.altera);
        EXPECT_EQ(form->B_Exclui->text(), i.exclui);
        EXPECT_EQ(form->Exclui1->text(), i.exclui);
        EXPECT_EQ(form->B_Localiza->text(), i.localiza);
        EXPECT_EQ(form->B_Filtro->text(), i.filtro);
        EXPECT_EQ(form->Filtro1->text(), i.filtro);
        EXPECT_EQ(form->B_Print->text(), i.imprime);
        EXPECT_EQ(form->Imprime1->text(), i.imprime);
        EXPECT_EQ(form->B_Sair->text(), i.sair);
        EXPECT_EQ(form->Sair1->text(), i.sair);
        EXPECT_EQ(form->B_Pesquisa_Principal->text(), i.pesquisa);
    }
}

// Runs every combination of four users, list with or without records, buttons visible or hidden,
// and buttons enabled or disabled beforehand: 32 forms in all. A visible button must follow rights
// and records, whereas a hidden one must keep the state it had.
TEST_F(TFEntryGrid5, TheButtonsFollowTheRightsTheRecordsAndTheirVisibility)
{
    struct Usuario {
        const char* nome;
        bool insere, exclui;
    };
    const Usuario usuarios[] = {
        {"KAVRO", true, true},
        {"FISCAL", true, false},
        {"CONSULTA", false, false},
        {"AUDITOR", true, true}, // no rights row: everything allowed
    };
    for (const Usuario& u : usuarios)
        for (bool registros : {true, false})
            for (bool visiveis : {true, false})
                for (bool antes : {true, false}) {
                    SCOPED_TRACE(std::string(u.nome) + (registros ? " com" : " sem") + " registros"
                                 + (visiveis ? " visíveis" : " ocultos") + (antes ? " ligados" : " desligados"));
                    // The user is set before the form exists, so that the rights applied when it
                    // is shown are those of this user.
                    entraComo(u.nome);
                    auto form = forms::Create<F_Empresas>(*context);
                    // Must be set before show, which opens MainTable. "%" lets the demo companies
                    // through, while "XX" matches none and gives an empty list.
                    form->MainTable.ParamByName("UF").setAsString(registros ? "%" : "XX");
                    QToolButton* botoes[] = {form->B_Novo, form->B_Altera, form->B_Exclui, form->B_Print};
                    for (QToolButton* b : botoes) {
                        form->setButtonVisible(b, visiveis);
                        b->setEnabled(antes); // what a hidden button must keep
                    }
                    form->show();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
                    ASSERT_TRUE(form->MainTable.Active());
                    // Same order as botoes: insert, alter, delete, print. Inserting needs only the
                    // right, altering and printing need only a record, and deleting needs both.
                    // FISCAL with records gives true, true, false, true; without records only the
                    // first stays true.
                    const bool esperado[] = {u.insere, registros, registros && u.exclui, registros};
                    for (int i = 0; i < 4; ++i)
                        EXPECT_EQ(botoes[i]->isEnabled(), visiveis ? esperado[i] : antes) << i;
                    // The menu actions are compared with the buttons, not with esperado, so the
                    // rule also holds for hidden buttons: the action mirrors whatever state its
                    // button has.
                    EXPECT_EQ(form->Novo1->isEnabled(), form->B_Novo->isEnabled());
                    EXPECT_EQ(form->Altera1->isEnabled(), form->B_Altera->isEnabled());
                    EXPECT_EQ(form->Exclui1->isEnabled(), form->B_Exclui->isEnabled());
                    EXPECT_EQ(form->Imprime1->isEnabled(), form->B_Print->isEnabled());
                    form->hide();
                }
}

TEST_F(TFEntryGrid5, APostThatAddsTheFirstRecordEnablesAlterDeleteAndPrint)
{
    auto form = forms::Create<F_Empresas>(*context);
    form->MainTable.ParamByName("UF").setAsString("XX");
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_TRUE(form->MainTable.IsEmpty());
    ASSERT_FALSE(form->B_Altera->isEnabled());
    bool ligadosAoGravar = false;
    // Takes the place of the form's own handler, so it must call that handler first. The state is
    // sampled right there because the list is read again after the dialog, and that alone could
    // switch the buttons on and hide a handler that did nothing.
    form->MainTable.AfterPost = [&](db::Dataset& ds) {
        form->MainTableAfterPost(ds);
        ligadosAoGravar = form->B_Altera->isEnabled() && form->B_Exclui->isEnabled() && form->B_Print->isEnabled()
            && form->Altera1->isEnabled() && form->Exclui1->isEnabled() && form->Imprime1->isEnabled();
    };
    // Registered before the click, because the click on B_Novo returns only after the detail form
    // has been filled in and closed.
    quandoAbrir<F_EmpresaDetalhe>([&](F_EmpresaDetalhe& d) {
        d.Edit_Razao->setFocus();
        QTest::keyClicks(d.Edit_Razao, "Nova Empresa Ltda.");
        d.Edit_UF->setFocus();
        // The state typed must equal the UF parameter of the list. With any other value the
        // company would be saved but would not appear when the list is read again, and RecordCount
        // would be 0.
        QTest::keyClicks(d.Edit_UF, "XX");
        clica(d.B_Grava);
    });
    clica(form->B_Novo);
    EXPECT_EQ(form->novos, 1);
    EXPECT_TRUE(ligadosAoGravar);
    // Asks the database itself, so the check does not rely on what the dataset of the list holds
    // in memory.
    EXPECT_EQ(banco("SELECT RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA WHERE UF = 'XX'"), "Nova Empresa Ltda.");
    // Read again by the list: the new company is its one record, and the buttons stay on.
    EXPECT_EQ(form->MainTable.RecordCount(), 1);
    EXPECT_TRUE(form->B_Altera->isEnabled() && form->B_Exclui->isEnabled() && form->B_Print->isEnabled());

    // Deleting it leaves the list empty: the buttons go off again.
    script->answer(ui::DialogResult::Yes);
    clica(form->B_Exclui);
    EXPECT_EQ(script->texts(), QStringList{"Deseja excluir registro?"});
    EXPECT_TRUE(form->MainTable.IsEmpty());
    EXPECT_FALSE(form->B_Altera->isEnabled() || form->B_Exclui->isEnabled() || form->B_Print->isEnabled());
    form->hide();
}

TEST_F(TFEntryGrid5, TheShortcutsClickTheButtonsAndTheDescendantsHandlers)
{
    auto form = abreEmpresas();
    // Shortcuts are sent as key presses, so the list needs a focused control to receive them.
    // After each window that opens on top, volta restores this before the next key.
    form->DBGrid1->setFocus();
    QApplication::processEvents();

    quandoAbrir<F_EmpresaDetalhe>([&](F_EmpresaDetalhe& d) {
        // The company name tells the two ways into the detail form apart: Alt+Enter arrives with
        // the current record loaded, Ins with an empty one.
        EXPECT_EQ(d.Edit_Razao->text(), "Kavro Alimentos S.A.");
        tecla(Qt::Key_Escape);
    });
    tecla(Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(form->alteracoes, 1);
    volta(form.get(), form->DBGrid1);

    quandoAbrir<F_EmpresaDetalhe>([&](F_EmpresaDetalhe& d) {
        EXPECT_EQ(d.Edit_Razao->text(), "");
        tecla(Qt::Key_Escape);
    });
    tecla(Qt::Key_Insert);
    EXPECT_EQ(form->novos, 1);
    // Nothing typed into the new record: it closes without a question, nothing kept.
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    script->clear();
    volta(form.get(), form->DBGrid1);

    // Refusing shows that the shortcut reached the handler, since exclusoes counts it, while the
    // three companies stay in the database.
    script->answer(ui::DialogResult::No);
    tecla(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(form->exclusoes, 1);
    EXPECT_EQ(script->texts(), QStringList{"Deseja excluir registro?"});
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA"), "3");

    quandoAbrir<forms::TF_FiltroGlobal2>([&](forms::TF_FiltroGlobal2& f) {
        EXPECT_EQ(f.windowTitle(), "Filtro");
        clica(f.B_Cancela);
    });
    tecla(Qt::Key_F, Qt::ControlModifier);
    volta(form.get(), form->DBGrid1);

    // The flag is needed because the checks in a callback prove nothing if the window never opens.
    bool visualizou = false;
    quandoAbrir<report::ReportPreview>([&](report::ReportPreview& p) {
        visualizou = true;
        p.close();
    });
    tecla(Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(visualizou);
    volta(form.get(), form->DBGrid1);

    // Without the right to insert, Ins reaches nothing.
    form.reset();
    // The old form is gone before the user changes, and the new one counts from zero. This user
    // may neither insert nor delete, so both keys must leave the counters at 0, and no answer is
    // scripted for a question.
    entraComo("CONSULTA");
    form = abreEmpresas();
    volta(form.get(), form->DBGrid1);
    tecla(Qt::Key_Insert);
    tecla(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(form->novos, 0);
    EXPECT_EQ(form->exclusoes, 0);
    EXPECT_FALSE(form->Novo1->isEnabled());

    tecla(Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(script->unanswered(), 0);
}

TEST_F(TFEntryGrid5, PrintingOpensTheListingPreviewTitledWithTheCaption)
{
    auto form = abreEmpresas();
    QStringList textos;
    quandoAbrir<report::ReportPreview>([&](report::ReportPreview& p) {
        textos = textosDaPagina(p);
        p.close();
    });
    clica(form->B_Print);
    EXPECT_TRUE(textos.contains("Listagem Empresas")) << textos.join('|').toStdString();
    EXPECT_TRUE(textos.contains("Kavro Alimentos S.A.")); // a row of the grid
    EXPECT_TRUE(textos.contains("RAZAO_SOCIAL")); // a column title

    // The grid-view list prints its view, in the active language.
    context->dataModule().siLangDispatcher_Main.setActiveLanguage(3);
    // Inserted before the list is created, so its first read finds the row. The document text is
    // looked for in the preview further down.
    sql("INSERT INTO KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO) "
        "VALUES (1, '2024-02-10 00:00:00', 'NF 10', 'Entrada', 'Documento 10')");
    auto lista = forms::Create<F_Inconsistencias>(*context);
    lista->show();
    lista->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    quandoAbrir<report::ReportPreview>([&](report::ReportPreview& p) {
        textos = textosDaPagina(p);
        p.close();
    });
    volta(lista.get(), lista->View);
    tecla(Qt::Key_P, Qt::ControlModifier);
    // Only the leading word follows the active language; the caption of the form is printed as it
    // stands.
    EXPECT_TRUE(textos.contains("Report Inconsistências")) << textos.join('|').toStdString();
    EXPECT_TRUE(textos.contains("Documento 10"));
    lista->hide();
    form->hide();
}

TEST_F(TFEntryGrid5, ADescendantThatSetNoGridPrintsNothing)
{
    auto form = abreEmpresas(false);
    bool visualizou = false;
    // A preview that opened anyway is closed, so that the test ends.
    QTimer::singleShot(300, form.get(), [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = dynamic_cast<report::ReportPreview*>(w); p && p->isVisible()) {
                visualizou = true;
                p->close();
            }
    });
    tecla(Qt::Key_P, Qt::ControlModifier);
    clica(form->B_Print);
    // Has to outlast the 300 ms timer. Checked any earlier, the flag would still be false whether
    // or not a preview had opened.
    QTest::qWait(400);
    EXPECT_FALSE(visualizou);
    form->hide();
}

// The click cuts the query at its ORDER BY marker, adds whichever markers are missing with WHERE
// first, and appends an ORDER BY on the quoted field. Everything after the old marker goes: in the
// second case both "ORDER BY CODIGO_EMPRESA" and "-- fim" disappear, while the WHERE condition
// above it stays.
TEST_F(TFEntryGrid5, ATitleClickOrdersTheStandardGridsQueryAtTheMarkers)
{
    const QString select = "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, CIDADE, UF FROM KAVRO_FIS.EMPRESA";
    struct Caso {
        const char* nome;
        QStringList sql;
        QString campo;
        QStringList esperado;
        int primeira; // company of the first row
    };
    const Caso casos[] = {
        {"sem marcadores",
         {select},
         "CIDADE",
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"CIDADE\""},
         2},
        {"com marcadores e condição",
         {select, "/* Clausula WHERE */", "WHERE \"UF\" <> 'GO'", "/* Clausula ORDER BY */", "ORDER BY CODIGO_EMPRESA",
          "-- fim"},
         "UF",
         {select, "/* Clausula WHERE */", "WHERE \"UF\" <> 'GO'", "/* Clausula ORDER BY */", "ORDER BY \"UF\""},
         3},
        // Only the ORDER BY marker: the WHERE marker is added before the order.
        {"só o marcador de ordem",
         {select, "/* Clausula ORDER BY */", "ORDER BY CODIGO_EMPRESA DESC"},
         "RAZAO_SOCIAL",
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"RAZAO_SOCIAL\""},
         1},
        // A marker on the first line is no marker; a WHERE marker anywhere is one.
        {"marcadores na primeira linha",
         {"/* Clausula ORDER BY */ /* Clausula WHERE */", select},
         "CIDADE",
         {"/* Clausula ORDER BY */ /* Clausula WHERE */", select, "/* Clausula ORDER BY */", "ORDER BY \"CIDADE\""},
         2},
    };
    auto form = abreEmpresas();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from its own complete text, so nothing written by the previous click
        // carries over. The query is opened first because the click must replace a running list
        // and leave it open again.
        form->MainTable.SQL().setText(c.sql.join('\n'));
        form->MainTable.Open();
        clicaTitulo(form->DBGrid1, c.campo);
        EXPECT_EQ(form->MainTable.SQL().lines(), c.esperado);
        ASSERT_TRUE(form->MainTable.Active());
        // The text alone would not prove that the new query ran; the company on the first row
        // does. Each case therefore selects CODIGO_EMPRESA.
        EXPECT_EQ(form->MainTable.FieldByName("CODIGO_EMPRESA").AsInteger(), c.primeira);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the hourglass is gone
    }
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    form->hide();
}

TEST_F(TFEntryGrid5, ATitleClickOrdersTheViewsQueryByItsFocusedColumnInTheViewsDirection)
{
    // The keys, dates and documents are ordered differently, so the first row identifies the sort:
    // CHAVE ascending and DATA descending start at A, CHAVE descending at C, and DOCUMENTO
    // ascending at B.
    sql("INSERT INTO KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO) VALUES "
        "(1, '2024-02-10 00:00:00', 'B', 'Entrada', 'Doc 1'), (1, '2024-02-11 00:00:00', 'A', 'Saída', 'Doc 2'), "
        "(1, '2024-02-09 00:00:00', 'C', 'Entrada', 'Doc 3')");
    const QString select = "SELECT CHAVE, DATA, ESPECIE, DOCUMENTO FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO";
    struct Caso {
        const char* nome;
        QStringList sql;
        int focada; // column focused before the click
        int titulo; // column whose title is clicked
        int cliques;
        QStringList esperado;
        QString primeira; // CHAVE of the first row
    };
    // The direction is ASC only when the focused column is sorted ascending in the view. A second
    // click on the same title turns it to DESC, and a focused column that is not sorted also gives
    // DESC, as in the case that focuses CHAVE but clicks DATA.
    const Caso casos[] = {
        {"ascendente",
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY DATA"},
         0,
         0,
         1,
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"CHAVE\" ASC"},
         "A"},
        {"descendente no segundo clique",
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY DATA"},
         1,
         1,
         2,
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"DATA\" DESC"},
         "A"},
        {"sem marcadores",
         {select},
         0,
         0,
         1,
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"CHAVE\" ASC"},
         "A"},
        // The focused column decides, whatever title was clicked; it is not sorted then.
        {"outro título",
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY DATA"},
         0,
         1,
         1,
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"CHAVE\" DESC"},
         "C"},
        {"marcador de ordem na primeira linha",
         {"/* Clausula ORDER BY */", select},
         3,
         3,
         1,
         {"/* Clausula ORDER BY */", select, "/* Clausula WHERE */", "/* Clausula ORDER BY */",
          "ORDER BY \"DOCUMENTO\" ASC"},
         "B"},
    };
    auto lista = forms::Create<F_Inconsistencias>(*context);
    lista->show();
    lista->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista.get()));
    QTableView* tabela = lista->View->tableView();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The same view serves all cases. A sort left by an earlier one could make the first click
        // flip to descending where the case expects ascending.
        for (int i = 0; i < lista->View->ColumnCount(); ++i)
            lista->View->Columns(i).setSortOrder(ui::GridSortOrder::None);
        lista->MainTable.SQL().setText(c.sql.join('\n'));
        lista->MainTable.Open();
        QApplication::processEvents();
        // Focus is given by a click on a cell of the first row, because a title click does not
        // move it. The index follows the order of the select: 0 is CHAVE, 1 is DATA, 3 is
        // DOCUMENTO.
        const QRect celula = tabela->visualRect(tabela->model()->index(0, c.focada));
        QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, celula.center());
        ASSERT_EQ(lista->View->FocusedColumn(), &lista->View->Columns(c.focada));
        // With two clicks the second one works on the text already rewritten by the first, and the
        // result must still hold a single ORDER BY.
        for (int k = 0; k < c.cliques; ++k)
            clicaSecao(tabela, c.titulo);
        EXPECT_EQ(lista->MainTable.SQL().lines(), c.esperado);
        ASSERT_TRUE(lista->MainTable.Active());
        // Moves to the top explicitly, so the check does not depend on which record is current
        // after the query is opened again.
        lista->MainTable.First();
        EXPECT_EQ(lista->MainTable.FieldByName("CHAVE").AsString(), c.primeira);
    }
    lista->hide();
}

TEST_F(TFEntryGrid5, ClosingDropsTheKeptCriteriaAndLocalizaFinishesThePendingEdit)
{
    auto form = abreEmpresas();
    quandoAbrir<forms::TF_FiltroGlobal2>([&](forms::TF_FiltroGlobal2& f) {
        // The first part is left blank, yet the kept criterion reads "E|UF|IGUAL|SP|". One company
        // is in SP, hence the single record.
        preenche(f, {{"", "UF", "IGUAL", "SP", ""}});
        clica(f.B_OK);
    });
    clica(form->B_Filtro);
    EXPECT_EQ(linhasDe(form->Q_Criterio_Filtro2), QStringList{"E|UF|IGUAL|SP|"});
    EXPECT_EQ(form->MainTable.RecordCount(), 1);
    volta(form.get(), form->DBGrid1);

    // B_Localiza takes the focus away from the editor: its text reaches the field.
    auto* editor = new ui::DbEdit(form->clientArea());
    editor->setDataSource(&form->DS_MainTable);
    editor->setDataField("RAZAO_SOCIAL");
    editor->show();
    volta(form.get(), editor);
    QTest::keyClicks(editor, " (matriz)");
    clica(form->B_Localiza);
    EXPECT_EQ(form->MainTable.FieldByName("RAZAO_SOCIAL").AsString(), "Kavro Alimentos S.A. (matriz)");
    // Drops the edited name before closing, so the list does not close with a record still in
    // edit. The editor is then unbound because it outlives this step, while the list is closed and
    // shown again.
    form->MainTable.Cancel();
    editor->setDataSource(nullptr);

    tecla(Qt::Key_F4, Qt::AltModifier);
    EXPECT_FALSE(form->Q_Criterio_Filtro2.Active());
    // Shown again, the list starts without criteria (its text keeps the last filter).
    form->show();
    volta(form.get(), form->DBGrid1);
    EXPECT_TRUE(linhasDe(form->Q_Criterio_Filtro2).isEmpty());
    quandoAbrir<forms::TF_FiltroGlobal2>([&](forms::TF_FiltroGlobal2& f) {
        // The dialog must agree with the list: after the reopening it offers no criterion from the
        // earlier filter.
        EXPECT_EQ(f.Q_Criterio.RecordCount(), 0);
        clica(f.B_Cancela);
    });
    clica(form->B_Filtro);
    form->hide();
}

TEST_F(TFEntryGrid5, EnterOnTheFormItselfMovesToTheNextControl)
{
    auto form = abreEmpresas();
    // Lets the form itself take the focus, so that the key below starts at the form and not at one
    // of its controls.
    form->setFocusPolicy(Qt::StrongFocus);
    form->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), form.get());
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), form.get());
    // The second half of the rule: focus must land on a control inside the form. With no focused
    // widget at all the check above would pass, but this one fails.
    EXPECT_TRUE(form->isAncestorOf(QApplication::focusWidget()));

    // Keys a control lets by are not the form's (key preview off).
    auto* editor = new QLineEdit(form->clientArea());
    editor->show();
    editor->setFocus();
    QApplication::processEvents();
    // Here the focus is on a child, so the same key must leave it there even though the form would
    // move the focus for its own Return.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), editor);
    form->hide();
}

TEST_F(TFEntryGrid5, AFailingRightsReadStopsTheShowBeforeTheListOpens)
{
    // Replaces the routine on this test's connection with one that raises an error. It must be in
    // place before the form is shown, since that is when the rights are read.
    erpdb::registerRoutine(handle, std::make_shared<erpdb::Session>(),
                           {"KAVRO.PKG_KAVRO.GET_NO_DELETE", erpdb::RoutineKind::Function, 0, [](erpdb::Call&) {
                                throw erpdb::RoutineError("ORA-06508: PL/SQL: unidade chamada não encontrada");
                            }});
    auto form = forms::Create<F_Empresas>(*context);
    form->show();
    QApplication::processEvents();
    // The built-in exception handler shows the error.
    ASSERT_EQ(script->texts().size(), 1);
    EXPECT_TRUE(script->texts()[0].contains("ORA-06508")) << script->texts()[0].toStdString();
    // The list still being closed proves the order inside the show: rights are read first, and an
    // error there keeps the query from being opened.
    EXPECT_FALSE(form->MainTable.Active());
    form->hide();
}

TEST_F(TFEntryGrid5, Screenshot)
{
    auto form = abreEmpresas();
    QApplication::processEvents();
    // Layout is checked by relations, not exact sizes, which vary with font and style: the panel
    // at the top, Novo left of Altera, and Print left of Sair.
    EXPECT_EQ(form->Template_Panel1->y(), 0);
    EXPECT_LT(form->B_Novo->x(), form->B_Altera->x());
    EXPECT_LT(form->B_Print->x(), form->B_Sair->x());
    // Saving an image does not create missing folders, so the directory has to exist first.
    // Calling this on a directory already there does no harm.
    QDir().mkpath(KAVRO_BINARY_DIR "/screenshots");
    const QString arquivo = KAVRO_BINARY_DIR "/screenshots/TF_EntryGrid5.png";
    EXPECT_TRUE(form->grab().save(arquivo));
    form->hide();
}

} // namespace
