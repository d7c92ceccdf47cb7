// The record-edit dialog template: a small dialog over the demo companies, driven offscreen with
// real key and mouse events against the ERP database, questions answered by the scripted dialogs.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <sqlite3.h>

#include "erpdb/DemoDatabase.h"
#include "erpdb/ErpFixture.h"
#include "erpdb/Routines.h"
#include "erpdb/Session.h"
#include "forms/TF_DetailGrid5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Translation.h"
#include "shell/U_KAVRO.h"
#include "support/LibraryFixture.h"

namespace {

using testing_support::ShownDialog;

// The dialog of one company: edits and a memo on the caller's row, the other companies in a
// standard grid and in a grid-layer view, and a few controls of other kinds.
class F_Empresa : public forms::TF_DetailGrid5 {
public:
    // The edited row belongs to the caller: `empresa` is only referred to by the editors, so it
    // must outlive the dialog. The dialog owns just the second query, over all the companies, that
    // feeds the grid and the view.
    F_Empresa(shell::LibraryContext& context, db::DataSource& empresa)
        : TF_DetailGrid5(context), Q_Outras(context.session(), QStringLiteral("Data_Base")), DS_Outras(&Q_Outras)
    {
        setObjectName("F_Empresa");
        setWindowTitle("Empresa");
        B_Extra = addSpeedButton("B_Extra", "&Extra", "Um botão do descendente");
        // Only the text is set here. FormShow opens the query, so building the dialog reads
        // nothing from the table yet.
        Q_Outras.SQL().Add("SELECT CODIGO_EMPRESA, NOME_FANTASIA, CIDADE, UF FROM KAVRO_FIS.EMPRESA");

        auto* layout = new QGridLayout(clientArea());
        // Builds one labelled editor per call: the label in column 0, the edit across columns 1
        // and 2, bound to the caller's row. Qt's default tab order follows the order of creation,
        // so the calls below run in the order of the rows on screen.
        auto edit = [&](const char* name, const char* field, const char* label, int row) {
            auto* e = new ui::DbEdit(clientArea());
            e->setObjectName(name);
            e->setDataSource(&empresa);
            e->setDataField(field);
            layout->addWidget(new QLabel(label, clientArea()), row, 0);
            layout->addWidget(e, row, 1, 1, 2);
            return e;
        };
        Edit_Razao = edit("Edit_Razao", "RAZAO_SOCIAL", "Razão social", 0);
        Edit_Fantasia = edit("Edit_Fantasia", "NOME_FANTASIA", "Nome fantasia", 1);
        Edit_CGC = edit("Edit_CGC", "CGC", "CNPJ", 2);
        Memo_Endereco = new ui::DbMemo(clientArea());
        Memo_Endereco->setObjectName("Memo_Endereco");
        Memo_Endereco->setDataSource(&empresa);
        Memo_Endereco->setDataField("ENDERECO");
        Memo_Endereco->setFixedHeight(48);
        layout->addWidget(new QLabel("Endereço", clientArea()), 3, 0);
        layout->addWidget(Memo_Endereco, 3, 1, 1, 2);
        // Gets no columns of its own, so it shows the four fields of the SELECT; the Enter test
        // counts on indexes 0 to 3, with CIDADE at 2 and UF at 3. The view below hangs on the same
        // DS_Outras and so follows the same current row.
        Grid_Outras = new ui::DbGrid(clientArea());
        Grid_Outras->setObjectName("Grid_Outras");
        Grid_Outras->setDataSource(&DS_Outras);
        layout->addWidget(Grid_Outras, 4, 0, 1, 3);
        View_Outras = new ui::GridView(clientArea());
        View_Outras->setObjectName("View_Outras");
        View_Outras->addColumn("View_OutrasNOME", "NOME_FANTASIA", "Nome");
        View_Outras->setDataSource(&DS_Outras);
        View_Outras->setFixedHeight(70);
        layout->addWidget(View_Outras, 5, 0, 1, 2);
        B_Outro = new QPushButton("Outro", clientArea());
        B_Outro->setObjectName("B_Outro");
        layout->addWidget(B_Outro, 5, 2);
        resize(640, 480);

        // A click on a title ends in CliqueTitulo with the clicked column, the same path a user
        // takes, so the ordering test needs only a mouse click on the header.
        ui::connectGuarded(Grid_Outras, &ui::DbGrid::titleClicked, this,
                           [this](ui::GridColumn* column) { CliqueTitulo(*column); });
        // Counts the exits of this edit. Moving the focus away counts too, so a test compares the
        // number before and after a call instead of expecting a fixed one.
        connect(Edit_Razao, &ui::DbEdit::exited, this, [this] { ++saidasRazao; });
        Edit_Razao->setFocus(); // the designed first control
    }
    ~F_Empresa() override
    {
        // The grid and the view are child widgets and die in the base class destructor, after the
        // members Q_Outras and DS_Outras are already gone. Cutting the link here keeps them from
        // reaching a destroyed source.
        Grid_Outras->setDataSource(nullptr);
        View_Outras->setDataSource(nullptr);
    }

    // Runs at each showing and again when "Novo" goes on to a new record, so `mostrado` becomes 2
    // after one successful Ins in an open dialog. The query is closed and reopened to read the
    // companies as they are after earlier saves.
    void FormShow() override
    {
        TF_DetailGrid5::FormShow();
        ++mostrado;
        Q_Outras.Close();
        Q_Outras.Open();
    }
    // The three click handlers count before they call the template, so a click is counted even
    // when the template throws or the save fails: after "Novo" with an empty CGC, `novos` is 1
    // though nothing was inserted.
    void B_NovoClick() override
    {
        ++novos;
        TF_DetailGrid5::B_NovoClick();
    }
    void B_GravaClick() override
    {
        ++gravacoes;
        TF_DetailGrid5::B_GravaClick();
    }
    void B_SairClick() override
    {
        ++saidas;
        TF_DetailGrid5::B_SairClick();
    }

    // Must stay declared before DS_Outras: members are built in the order of declaration and
    // DS_Outras receives the address of this query. They are destroyed the other way round, so the
    // source goes first.
    db::Query Q_Outras;
    db::DataSource DS_Outras;
    QToolButton* B_Extra;
    ui::DbEdit* Edit_Razao;
    ui::DbEdit* Edit_Fantasia;
    ui::DbEdit* Edit_CGC;
    ui::DbMemo* Memo_Endereco;
    ui::DbGrid* Grid_Outras;
    ui::GridView* View_Outras;
    QPushButton* B_Outro;
    // Tests read these to tell which handler ran and how often. They are never reset, so they add
    // up over several openings of the same dialog within one test.
    int mostrado = 0, novos = 0, gravacoes = 0, saidas = 0, saidasRazao = 0;
};

// Plays the list that calls the dialog: a cached query on EMPRESA, the statements that store its
// changes, and the dialog over both. A test queues its steps with naTela and then calls an entry
// method such as AlteraRegistro, which blocks in its modal loop while the steps run and returns
// when the dialog closes. The demo data holds companies 1 to 3, so the next new code is 4.
class TFDetailGrid5 : public testing_support::LibraryFixture {
protected:
    TFDetailGrid5()
    {
        erpdb::fillDemoData(handle);
        attached();
        empresas = std::make_unique<db::Query>(context->session(), "Data_Base");
        empresas->SQL().Add("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, UF, ENDERECO");
        empresas->SQL().Add("FROM KAVRO_FIS.EMPRESA ORDER BY CODIGO_EMPRESA");
        upd.InsertSQL().Add("INSERT INTO KAVRO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CGC, UF, "
                            "ENDERECO) VALUES (:CODIGO_EMPRESA, :RAZAO_SOCIAL, :NOME_FANTASIA, :CGC, :UF, :ENDERECO)");
        // The key stands only in the WHERE clause, under its OLD_ name, so a save finds the row by
        // the key and never rewrites it. The SET list has to name every other field the query
        // selects; one left out would be lost on saving.
        upd.ModifySQL().Add(
            "UPDATE KAVRO_FIS.EMPRESA SET RAZAO_SOCIAL = :RAZAO_SOCIAL, NOME_FANTASIA = :NOME_FANTASIA, "
            "CGC = :CGC, UF = :UF, ENDERECO = :ENDERECO WHERE CODIGO_EMPRESA = :OLD_CODIGO_EMPRESA");
        upd.DeleteSQL().Add("DELETE FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :OLD_CODIGO_EMPRESA");
        // With cached updates a Post changes only the query's own copy. The database sees the
        // change when the cache is applied through the statements above, which is why the tests
        // compare the field and the table separately.
        empresas->setCachedUpdates(true);
        empresas->setUpdateObject(&upd);
        // The list's defaults of a new company.
        empresas->AfterInsert = [](db::Dataset& ds) {
            // The key is drawn when the record is inserted, not when it is saved, so it can
            // already be read in the open dialog.
            ds.FieldByName("CODIGO_EMPRESA").setAsFloat(shell::ProximoSequencial("KAVRO_FIS.SQ_EMPRESA"));
            ds.FieldByName("UF").setAsString("SP");
        };
        empresas->Open();
        source = std::make_unique<db::DataSource>(empresas.get());
        dlg = forms::Create<F_Empresa>(*context, *source);
    }
    ~TFDetailGrid5() override
    {
        // Each of these holds on to the next: the dialog's editors use the source, and the source
        // uses the query. They are released in that order, while the context of the base fixture
        // still stands.
        dlg.reset();
        source.reset();
        empresas.reset();
    }

    // Runs `steps` inside the dialog's modal loop, once it is shown and active. A dialog still
    // open long after is a failure, and is closed so that the test ends.
    void naTela(std::function<void()> steps)
    {
        // The timer fires only once an event loop runs, and that is the modal loop of the entry
        // method called next. So naTela must come before that call. `steps` is copied because this
        // function returns first, while the locals a test captures by reference live until the
        // entry method is back.
        QTimer::singleShot(0, dlg.get(), [this, steps] {
            // Records the failure without leaving, so the steps still run and can close the
            // dialog.
            if (!QTest::qWaitForWindowActive(dlg.get()))
                ADD_FAILURE() << "the dialog did not become active";
            steps();
        });
        // Stays armed after the steps have run, hence the test for visibility: when the dialog has
        // been closed in the meantime, the timer does nothing.
        QTimer::singleShot(20000, dlg.get(), [this] {
            if (dlg->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dlg->hide();
            }
        });
    }
    // The ASSERT leaves this helper only, not the calling test, which goes on with the failure
    // recorded. The same holds for vaiPara.
    void focus(QWidget* w)
    {
        w->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
    }
    // Replaces what an edit shows by `text`, typed.
    void digita(QLineEdit* edit, const QString& text)
    {
        focus(edit);
        edit->selectAll();
        // The old text is deleted first, so an empty `text` leaves the edit empty; the tests clear
        // the CGC this way to make a save fail. What is typed stays in the editor until the edit
        // is left or the record saved.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Goes to whatever has the focus at that moment, as a real key would, so shortcuts are tried
    // from inside an editor. It needs a focused widget: use it in the steps of naTela, where the
    // dialog is active.
    void tecla(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Reads over `handle`, the connection the dialog itself writes through, so it also sees
    // changes of a transaction not yet committed. The OnCommit tests depend on that. A query that
    // finds nothing gives "<0 rows>".
    std::string banco(const std::string& sqlText) { return erpdb::testing::scalar(handle, sqlText); }
    // Keeps two cases apart: a company without a name gives "<NULL>", a company that does not
    // exist gives "<0 rows>". The tests use the second as proof of a deletion.
    std::string razao(int codigo)
    {
        return banco("SELECT COALESCE(RAZAO_SOCIAL, '<NULL>') FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = "
                     + std::to_string(codigo));
    }
    int empresasNoBanco() { return std::stoi(banco("SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA")); }
    // SQLite leaves autocommit mode while a transaction is open and then returns 0, so this also
    // notices a transaction begun by the test itself and not by the dialog.
    bool emTransacao() { return sqlite3_get_autocommit(handle) == 0; }
    // The host's session logs in as `user` (the permission flags are that user's).
    void entraComo(const std::string& user)
    {
        // Registers the database routines again under the new user. The dialog picks up the rights
        // at its next entry call, so change the user before that call. The clock is passed on so
        // that the server time stays the fixture's.
        erpdb::SessionOptions options;
        options.user = user;
        options.clock = serverClock;
        erpdb::registerRoutines(handle, options);
    }
    // Chooses the row the next AlteraRegistro or ExcluiRegistro works on, since those act on the
    // current record of the query.
    void vaiPara(int codigo) { ASSERT_TRUE(empresas->Locate("CODIGO_EMPRESA", codigo)); }
    db::Field& campo(const char* name) { return empresas->FieldByName(name); }

    // Declared before `empresas`, which keeps a pointer to it, so that it is destroyed after the
    // query.
    db::UpdateSQL upd;
    std::unique_ptr<db::Query> empresas;
    std::unique_ptr<db::DataSource> source;
    forms::FormPtr<F_Empresa> dlg;
};

TEST_F(TFDetailGrid5, BuildsTheTemplateWithItsTextsInThreeLanguages)
{
    struct Botao {
        const char *nome, *legenda, *dica;
    };
    for (const Botao& b :
         {Botao{"B_Novo", "&Novo", "Gravar e inserir um registro"},
          Botao{"B_Grava", "&Grava", "Gravar e fechar a tela"}, Botao{"B_Sair", "&Sair", "Fechar a janela"}}) {
        SCOPED_TRACE(b.nome);
        auto* button = dlg->findChild<QToolButton*>(b.nome);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), b.legenda);
        EXPECT_EQ(button->toolTip(), b.dica);
    }
    struct Item {
        const char *nome, *legenda;
        QKeySequence atalho;
    };
    for (const Item& i : {Item{"Novo1", "&Novo", QKeySequence(Qt::Key_Insert)},
                          Item{"Grava1", "&Grava", QKeySequence(Qt::CTRL | Qt::Key_S)},
                          Item{"Sair1", "&Sair", QKeySequence(Qt::Key_Escape)},
                          Item{"Adiciona1", "&Adiciona", QKeySequence(Qt::Key_Insert)},
                          Item{"Modifica1", "&Modifica", QKeySequence(Qt::Key_Return)},
                          Item{"Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete)}}) {
        SCOPED_TRACE(i.nome);
        auto* item = dlg->findChild<QAction*>(i.nome);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), i.legenda);
        EXPECT_EQ(item->shortcut(), i.atalho);
    }
    QStringList menu1;
    for (QAction* a : dlg->PopupMenu1->actions())
        menu1 << a->objectName();
    EXPECT_EQ(menu1.join(','), "Novo1,Grava1,N1,Sair1");
    EXPECT_TRUE(dlg->N1->isSeparator());
    QStringList barra;
    for (QAction* a : dlg->ToolBar1->actions()) {
        QWidget* w = dlg->ToolBar1->widgetForAction(a);
        // A widget put on the tool bar is represented by an action that may have no name. In that
        // case the name of the widget is taken, so buttons and separators appear in one comparable
        // list.
        barra << (a->objectName().isEmpty() && w ? w->objectName() : a->objectName());
    }
    // B_Extra comes last because the descendant adds it after the template has built its own bar.
    EXPECT_EQ(barra.join(','),
              "Panel_Separator_1,Template_Separator1,B_Novo,B_Grava,Template_Separator2,B_Sair,B_Extra");

    struct Idioma {
        int idioma;
        const char *novo, *grava, *sair, *adiciona, *exclui, *ids0, *ids1;
    };
    // Portuguese comes last, so the loop also checks the way back from another language and leaves
    // the dialog in the language it started with.
    const Idioma idiomas[] = {
        {2, "&Nuevo", "&Graba", "&Salir", "&Añade", "&Borra", "¿Desea borrar el registro?",
         "Datos modificados. ¿Desea grabar el registro?"},
        {3, "&New", "&Save", "E&xit", "&Adds", "&Delete", "Do you delete record?", "Do you save record?"},
        {1, "&Novo", "&Grava", "&Sair", "&Adiciona", "&Exclui", "Deseja excluir registro?",
         "Dados alterados. Deseja gravar o registro?"},
    };
    for (const Idioma& i : idiomas) {
        SCOPED_TRACE(i.idioma);
        // The switch is made at the data module's dispatcher, not at the dialog: an existing
        // dialog has to follow it without being built again.
        context->dataModule().siLangDispatcher_Main.setActiveLanguage(i.idioma);
        EXPECT_EQ(dlg->B_Novo->text(), i.novo);
        EXPECT_EQ(dlg->Novo1->text(), i.novo);
        EXPECT_EQ(dlg->B_Sair->text(), i.sair);
        EXPECT_EQ(dlg->Sair1->text(), i.sair);
        EXPECT_EQ(dlg->Adiciona1->text(), i.adiciona);
        EXPECT_EQ(dlg->Exclui1->text(), i.exclui);
        EXPECT_EQ(dlg->siLang_F_DetailGrid5->text("IDS_0"), i.ids0);
        EXPECT_EQ(dlg->siLang_F_DetailGrid5->text("IDS_1"), i.ids1);
        EXPECT_EQ(dlg->B_Grava->text(), i.grava);
        EXPECT_EQ(dlg->Grava1->text(), i.grava);
        // Kept out of the table because this caption is the same in all three languages.
        EXPECT_EQ(dlg->Modifica1->text(), "&Modifica");
    }
}

TEST_F(TFDetailGrid5, SaveWritesTheRowInOneTransactionAndEmptiesTheCache)
{
    naTela([&] {
        EXPECT_EQ(empresas->State(), db::DataSetState::Insert);
        EXPECT_EQ(campo("CODIGO_EMPRESA").AsInteger(), 4); // the list's defaults
        EXPECT_EQ(QApplication::focusWidget(), dlg->Edit_Razao); // the first control
        digita(dlg->Edit_Razao, "Cerealista Horizonte Ltda.");
        digita(dlg->Edit_Fantasia, "Horizonte");
        digita(dlg->Edit_CGC, "11.222.333/0004-07");
        focus(dlg->Memo_Endereco);
        // Memo text goes in with a real Return between the two parts, so the stored address must
        // hold a line feed: "Rua das Flores, 10", then "Sala 2".
        QTest::keyClicks(dlg->Memo_Endereco, "Rua das Flores, 10");
        tecla(Qt::Key_Return);
        QTest::keyClicks(dlg->Memo_Endereco, "Sala 2");
        // Pressed while the focus is still in the memo. The save has to fetch the text of an
        // editor that was never left, or the address would be missing from the row.
        tecla(Qt::Key_S, Qt::ControlModifier);
    });
    dlg->NovoRegistro(*empresas);

    EXPECT_EQ(dlg->gravacoes, 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(razao(4), "Cerealista Horizonte Ltda.");
    EXPECT_EQ(banco("SELECT ENDERECO || '|' || UF FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 4"),
              "Rua das Flores, 10\nSala 2|SP");
    EXPECT_FALSE(empresas->UpdatesPending());
    EXPECT_EQ(empresas->State(), db::DataSetState::Browse);
    EXPECT_FALSE(emTransacao());
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
}

TEST_F(TFDetailGrid5, AFailedApplyKeepsTheTypedRecordAndTheSecondSaveWritesItOnce)
{
    naTela([&] {
        // A new record needs a CGC, so applying the cache fails in the database and not in the
        // dialog. This is the way to a failure after the record has already been posted.
        digita(dlg->Edit_Razao, "Cerealista Horizonte Ltda."); // CGC (NOT NULL) left empty
        tecla(Qt::Key_S, Qt::ControlModifier);
        // An ASSERT that fails in here ends only this lambda. The dialog then stays open until the
        // timer of naTela hides it.
        ASSERT_EQ(script->texts().size(), 1);
        EXPECT_TRUE(script->texts()[0].contains("CGC")) << script->texts()[0].toStdString();
        EXPECT_TRUE(dlg->isVisible());
        // The record is back in editing but still marked as inserted. Both matter: the user can go
        // on typing, and the second save sends an INSERT instead of an UPDATE that would find no
        // row.
        EXPECT_EQ(empresas->State(), db::DataSetState::Edit);
        EXPECT_EQ(empresas->updateStatus(), db::UpdateStatus::Inserted);
        EXPECT_TRUE(empresas->UpdatesPending());
        EXPECT_EQ(campo("RAZAO_SOCIAL").AsString(), "Cerealista Horizonte Ltda.");
        EXPECT_EQ(dlg->Edit_Razao->text(), "Cerealista Horizonte Ltda.");
        EXPECT_EQ(empresasNoBanco(), 3);
        EXPECT_FALSE(emTransacao());

        digita(dlg->Edit_CGC, "11.222.333/0004-07");
        tecla(Qt::Key_S, Qt::ControlModifier);
    });
    dlg->NovoRegistro(*empresas);

    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(empresasNoBanco(), 4);
    // Counts by name to catch a record stored twice, once by each attempt. With three demo
    // companies the total goes from 3 to 4, not to 5.
    EXPECT_EQ(banco("SELECT COUNT(*) FROM KAVRO_FIS.EMPRESA WHERE RAZAO_SOCIAL = 'Cerealista Horizonte Ltda.'"), "1");
    EXPECT_FALSE(empresas->UpdatesPending());
    EXPECT_FALSE(emTransacao());
}

TEST_F(TFDetailGrid5, TheNewButtonWithAFailingSaveKeepsTheRecordAndInsertsNothing)
{
    vaiPara(2);
    const std::string cgc = banco("SELECT CGC FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2");
    naTela([&] {
        digita(dlg->Edit_CGC, "");
        QTest::mouseClick(dlg->B_Novo, Qt::LeftButton);
        EXPECT_EQ(dlg->novos, 1);
        EXPECT_EQ(script->texts().size(), 1);
        EXPECT_EQ(empresas->State(), db::DataSetState::Edit);
        EXPECT_EQ(campo("CODIGO_EMPRESA").AsInteger(), 2);
        // Together with the code still being 2, this shows that "Novo" stopped at the failed save
        // and did not go on to insert a record.
        EXPECT_EQ(empresas->RecordCount(), 3);
        EXPECT_EQ(dlg->mostrado, 1); // the show handler did not run again
        // The answer is lined up before the key, because the question opens and is answered inside
        // the handling of Esc; after it would be too late.
        script->answer(ui::DialogResult::No);
        tecla(Qt::Key_Escape);
    });
    dlg->AlteraRegistro(*empresas);

    EXPECT_EQ(dlg->saidas, 1);
    EXPECT_EQ(script->texts().last(), "Dados alterados. Deseja gravar o registro?");
    EXPECT_EQ(empresasNoBanco(), 3);
    EXPECT_EQ(banco("SELECT CGC FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2"), cgc);
    // "Não" has to restore the field in the query as well as leave the table alone, otherwise the
    // list would go on showing an empty CGC.
    EXPECT_EQ(campo("CGC").AsString().toStdString(), cgc);
    EXPECT_EQ(empresas->State(), db::DataSetState::Browse);
    EXPECT_FALSE(empresas->UpdatesPending());
}

TEST_F(TFDetailGrid5, ARaisingOnCommitRollsEverythingBack)
{
    std::string aplicado;
    // Called after the change has been applied and before the commit, with false for a save and
    // true for a deletion. Throwing here undoes the whole operation: `aplicado` holds the new
    // name, yet the table ends with the old one.
    dlg->OnCommit = [&](bool exclusao) {
        EXPECT_FALSE(exclusao);
        aplicado = razao(1); // the update was applied inside the transaction
        throw core::Error("Falha do descendente");
    };
    db::Database& database = context->dataModule().Database1;
    // Opened by the test to see what becomes of work the caller has under way when the dialog's
    // save is rolled back.
    database.StartTransaction(); // the caller's work, in its own transaction
    sql("UPDATE KAVRO_FIS.EMPRESA SET NOME_FANTASIA = 'Do chamador' WHERE CODIGO_EMPRESA = 3");
    vaiPara(1);
    naTela([&] {
        digita(dlg->Edit_Razao, "Kavro Alimentos Alterada S.A.");
        tecla(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(script->texts(), QStringList{"Falha do descendente"});
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(empresas->State(), db::DataSetState::Edit);
        EXPECT_TRUE(empresas->UpdatesPending());
        script->answer(ui::DialogResult::No);
        tecla(Qt::Key_Escape);
    });
    dlg->AlteraRegistro(*empresas);

    EXPECT_EQ(aplicado, "Kavro Alimentos Alterada S.A.");
    EXPECT_EQ(razao(1), "Kavro Alimentos S.A.");
    // The rollback ends whatever transaction is active, the caller's too.
    EXPECT_EQ(banco("SELECT NOME_FANTASIA FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 3"), "Pampa Cargas");
    EXPECT_FALSE(emTransacao());
}

TEST_F(TFDetailGrid5, ExcluiRegistroAsksOrTakesThePresetAnswer)
{
    struct Caso {
        const char* nome;
        int codigo;
        bool pergunta;
        int retorno;
        std::optional<ui::DialogResult> resposta;
        bool exclui;
    };
    // Without a question `retorno` stands for the answer: 6 deletes and 7 keeps. With a question
    // it does not count: 0 with "Sim" deletes, 6 with "Não" keeps. Companies 3 and 2 really go, so
    // RecordCount runs 3, 2, 2, 1, 1 and the keeping cases both use company 1.
    const Caso casos[] = {
        {"sem pergunta, Retorno 6", 3, false, 6, std::nullopt, true},
        {"sem pergunta, Retorno 7", 1, false, 7, std::nullopt, false},
        {"pergunta respondida Sim", 2, true, 0, ui::DialogResult::Yes, true},
        {"pergunta respondida Não", 1, true, 6, ui::DialogResult::No, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        script->clear();
        const int antes = empresas->RecordCount();
        vaiPara(c.codigo);
        if (c.resposta)
            script->answer(*c.resposta);
        dlg->ExcluiRegistro(*empresas, c.pergunta, c.retorno);
        EXPECT_EQ(script->texts(), c.pergunta ? QStringList{"Deseja excluir registro?"} : QStringList{});
        if (c.pergunta) {
            EXPECT_EQ(script->shown()[0].buttons, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No);
        }
        // Compares two truths: the row must be missing exactly when the case expects a deletion,
        // so a row wrongly kept fails as well as one wrongly deleted.
        EXPECT_EQ(razao(c.codigo) == "<0 rows>", c.exclui);
        EXPECT_EQ(empresas->RecordCount(), antes - (c.exclui ? 1 : 0));
        EXPECT_FALSE(empresas->UpdatesPending());
        EXPECT_FALSE(emTransacao());
    }
    EXPECT_EQ(dlg->mostrado, 0); // a delete shows nothing
}

TEST_F(TFDetailGrid5, AFailingDeleteRollsBackAndBringsTheRecordBack)
{
    dlg->OnCommit = [&](bool exclusao) {
        EXPECT_TRUE(exclusao);
        EXPECT_EQ(razao(3), "<0 rows>"); // deleted inside the transaction
        throw core::Error("Falha do descendente");
    };
    vaiPara(3);
    // No dialog is on screen during a deletion, so the error reaches the caller as an exception
    // instead of being shown as a message.
    EXPECT_THROW(dlg->ExcluiRegistro(*empresas, false, 6), core::Error);
    EXPECT_EQ(razao(3), "Transportadora Pampa Ltda.");
    EXPECT_EQ(empresas->RecordCount(), 3);
    EXPECT_FALSE(empresas->UpdatesPending());
    EXPECT_FALSE(emTransacao());
}

TEST_F(TFDetailGrid5, ADeleteInsideTheCallersTransactionCommitsIt)
{
    db::Database& database = context->dataModule().Database1;
    database.StartTransaction();
    sql("UPDATE KAVRO_FIS.EMPRESA SET NOME_FANTASIA = 'Do chamador' WHERE CODIGO_EMPRESA = 1");
    ASSERT_TRUE(emTransacao());
    vaiPara(3);
    // The counterpart of the rollback test: the commit of the deletion ends the transaction the
    // caller began, so the caller's own change to company 1 becomes permanent with it.
    dlg->ExcluiRegistro(*empresas, false, 6);
    EXPECT_FALSE(emTransacao()); // committed on the handle
    database.Rollback(); // nothing left to roll back
    EXPECT_EQ(banco("SELECT NOME_FANTASIA FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), "Do chamador");
    EXPECT_EQ(razao(3), "<0 rows>");
}

TEST_F(TFDetailGrid5, TheCloseBoxAfterTypingAsksWhetherToSave)
{
    struct Caso {
        const char* nome;
        bool cgcVazio; // the save fails
        ui::DialogResult resposta;
        bool fecha;
        const char* noBanco;
    };
    // All cases share company 2, and the only one that stores something comes last: the others
    // expect the name still to be "Kavro Goiânia" in the table.
    const Caso casos[] = {
        {"Cancelar mantém o diálogo", false, ui::DialogResult::Cancel, false, "Kavro Goiânia"},
        {"Não descarta", false, ui::DialogResult::No, true, "Kavro Goiânia"},
        {"Sim com falha mantém o diálogo", true, ui::DialogResult::Yes, false, "Kavro Goiânia"},
        {"Sim grava", false, ui::DialogResult::Yes, true, "Kavro Goiania Centro"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        vaiPara(2);
        naTela([&] {
            digita(dlg->Edit_Fantasia, "Kavro Goiania Centro"); // QTest types ASCII only
            if (c.cgcVazio)
                digita(dlg->Edit_CGC, "");
            script->clear();
            script->answer(c.resposta);
            // Closes the window and not the widget, so the request arrives from the window side,
            // as it does from the title bar, and the dialog has to stop it there.
            dlg->windowHandle()->close(); // the window's close box
            QApplication::processEvents();
            ASSERT_GE(script->shown().size(), 1u);
            EXPECT_EQ(script->shown()[0].text, "Dados alterados. Deseja gravar o registro?");
            EXPECT_EQ(script->shown()[0].type, ui::MsgDlgType::Confirmation);
            EXPECT_EQ(script->shown()[0].buttons, ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No | ui::MsgDlgBtn::Cancel);
            // With the CGC emptied, "Sim" leads to a failed save, so the error follows the
            // question and two dialogs were shown instead of one.
            EXPECT_EQ(script->shown().size(), c.cgcVazio ? 2u : 1u); // the save's error
            EXPECT_EQ(dlg->isVisible(), !c.fecha);
            // Where the dialog rightly stayed open, a second close answered "Não" ends it;
            // AlteraRegistro would not return otherwise. That also discards the typed text, so the
            // next case starts from the stored values.
            if (dlg->isVisible()) {
                script->answer(ui::DialogResult::No);
                dlg->windowHandle()->close();
            }
        });
        dlg->AlteraRegistro(*empresas);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(banco("SELECT NOME_FANTASIA FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2"), c.noBanco);
        EXPECT_EQ(campo("NOME_FANTASIA").AsString(), QString::fromUtf8(c.noBanco));
        EXPECT_EQ(empresas->State(), db::DataSetState::Browse);
        EXPECT_FALSE(empresas->UpdatesPending());
        EXPECT_FALSE(emTransacao());
    }
}

// The caller's query may hold a change of its own, pending for the caller's save: the dialog asks
// only about what was changed in it, and neither its "No" nor a failed delete undoes the caller's.
TEST_F(TFDetailGrid5, TheCallersPendingChangeIsNeitherAskedAboutNorUndone)
{
    const auto fantasia = [&](int codigo) {
        return banco("SELECT NOME_FANTASIA FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = " + std::to_string(codigo));
    };
    const std::string fantasia2 = fantasia(2), fantasia3 = fantasia(3);
    // Leaves a change to company 3 posted in the cache but not applied, as a list with its own
    // save would. The dialog is then opened on company 2.
    const auto pendenteDoChamador = [&] {
        vaiPara(3);
        empresas->Edit();
        campo("NOME_FANTASIA").setAsString("Pendente do chamador");
        empresas->Post();
    };
    struct Caso {
        const char* nome;
        bool digita;
        ui::DialogResult resposta;
        bool grava;
    };
    // The first case lines up Cancel on purpose: if a question came after all, the dialog would
    // stay open and the visibility check would fail too.
    const Caso casos[] = {
        {"nothing changed: no question", false, ui::DialogResult::Cancel, false},
        {"its own change answered No", true, ui::DialogResult::No, false},
        {"Yes stores both", true, ui::DialogResult::Yes, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        pendenteDoChamador();
        vaiPara(2);
        naTela([&] {
            if (c.digita)
                digita(dlg->Edit_Fantasia, "Kavro Goiania Centro");
            script->clear();
            script->answer(c.resposta);
            tecla(Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(script->texts(),
                      c.digita ? QStringList{"Dados alterados. Deseja gravar o registro?"} : QStringList{});
            EXPECT_FALSE(dlg->isVisible());
        });
        dlg->AlteraRegistro(*empresas);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(fantasia(2), c.grava ? "Kavro Goiania Centro" : fantasia2);
        EXPECT_EQ(campo("NOME_FANTASIA").AsString().toStdString(), c.grava ? "Kavro Goiania Centro" : fantasia2);
        // "Sim" applies the whole cache, not just the dialog's row, so the caller's change to
        // company 3 is stored along with it. After "Não" it is still only pending, as the two
        // checks that follow confirm.
        EXPECT_EQ(fantasia(3), c.grava ? "Pendente do chamador" : fantasia3);
        EXPECT_EQ(empresas->UpdatesPending(), !c.grava);
        vaiPara(3);
        EXPECT_EQ(campo("NOME_FANTASIA").AsString(), "Pendente do chamador");
        // Puts the start back for the next case: the pending change is dropped, both names are
        // restored in the table, and the query is reopened, since its rows do not follow changes
        // made directly by SQL.
        empresas->CancelUpdates();
        sql("UPDATE KAVRO_FIS.EMPRESA SET NOME_FANTASIA = '" + fantasia2 + "' WHERE CODIGO_EMPRESA = 2");
        sql("UPDATE KAVRO_FIS.EMPRESA SET NOME_FANTASIA = '" + fantasia3 + "' WHERE CODIGO_EMPRESA = 3");
        empresas->Close();
        empresas->Open();
    }

    // A delete that fails undoes itself only.
    pendenteDoChamador();
    dlg->OnCommit = [](bool) { throw core::Error("Falha do descendente"); };
    vaiPara(1);
    EXPECT_THROW(dlg->ExcluiRegistro(*empresas, false, 6), core::Error);
    EXPECT_EQ(empresas->RecordCount(), 3);
    EXPECT_NE(razao(1), "<0 rows>");
    // The failed deletion of company 1 must take back its own cache entry only; dropping the
    // entire cache would lose the caller's change as well.
    EXPECT_TRUE(empresas->UpdatesPending());
    vaiPara(3);
    EXPECT_EQ(campo("NOME_FANTASIA").AsString(), "Pendente do chamador");
    EXPECT_EQ(fantasia(3), fantasia3);
    EXPECT_FALSE(emTransacao());
}

TEST_F(TFDetailGrid5, ADialogWithItsQuestionOpenDoesNotCloseUnderIt)
{
    // Esc asks; while the question is open the window's close box is clicked again, then the
    // answer comes. A close box clicked first asks the same way. The window manager's close
    // reaches the window as this event does.
    const auto caixaFechar = [this] {
        QCloseEvent fechar;
        QCoreApplication::sendEvent(dlg->windowHandle(), &fechar);
        QApplication::processEvents();
    };
    for (const bool caixa : {false, true}) {
        SCOPED_TRACE(caixa ? "close box" : "Esc");
        vaiPara(2);
        int perguntas = 0;
        bool abertoSobAPergunta = false;
        naTela([&] {
            digita(dlg->Edit_Fantasia, "Kavro Goiania Centro");
            script->clear();
            // Runs while the question is on the screen. The text is compared because every
            // scripted dialog comes through here, and only the question about saving counts.
            script->onShow([&](const ShownDialog& d) {
                if (d.text != "Dados alterados. Deseja gravar o registro?")
                    return;
                ++perguntas;
                caixaFechar();
                // Both are looked at because the close request goes to the window: the window
                // could be hidden while the widget still counts as visible.
                abertoSobAPergunta = dlg->isVisible() && dlg->windowHandle()->isVisible();
            });
            script->answer(ui::DialogResult::Yes);
            if (caixa) {
                caixaFechar();
            } else {
                tecla(Qt::Key_Escape);
            }
        });
        dlg->AlteraRegistro(*empresas);
        // The hook refers to `perguntas` and `abertoSobAPergunta`, which end with this pass of the
        // loop, so it must be removed before they do.
        script->onShow(nullptr);
        // Exactly one: the second close request neither closes the dialog nor stacks another
        // question on the first.
        EXPECT_EQ(perguntas, 1);
        EXPECT_TRUE(abertoSobAPergunta);
        EXPECT_FALSE(dlg->isVisible());
        // "Sim" saved what was typed.
        EXPECT_EQ(banco("SELECT NOME_FANTASIA FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2"),
                  "Kavro Goiania Centro");
        sql("UPDATE KAVRO_FIS.EMPRESA SET NOME_FANTASIA = 'Kavro Goiânia' WHERE CODIGO_EMPRESA = 2");
        empresas->Close();
        empresas->Open();
    }
}

TEST_F(TFDetailGrid5, ANewRecordNobodyTypedIntoClosesWithoutAQuestion)
{
    const int antes = empresasNoBanco();
    // The record already holds a code and "SP" from AfterInsert. Those defaults alone do not lead
    // to a question here, and the record is thrown away on Esc.
    naTela([&] { tecla(Qt::Key_Escape); });
    dlg->NovoRegistro(*empresas);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    EXPECT_EQ(empresasNoBanco(), antes);
    EXPECT_EQ(empresas->State(), db::DataSetState::Browse);

    // One letter typed is a change: asked about.
    naTela([&] {
        digita(dlg->Edit_Razao, "K");
        script->answer(ui::DialogResult::No);
        tecla(Qt::Key_Escape);
    });
    dlg->NovoRegistro(*empresas);
    EXPECT_EQ(script->texts(), QStringList{"Dados alterados. Deseja gravar o registro?"});
    EXPECT_EQ(empresasNoBanco(), antes);
}

TEST_F(TFDetailGrid5, EscInsAndCtrlSReachTheTemplateAndTheDescendantsHandlers)
{
    vaiPara(1);
    naTela([&] {
        EXPECT_EQ(dlg->mostrado, 1);
        digita(dlg->Edit_Fantasia, "Kavro SP");
        tecla(Qt::Key_Insert); // saves the record and inserts a new one
        EXPECT_EQ(dlg->novos, 1);
        EXPECT_EQ(banco("SELECT NOME_FANTASIA FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), "Kavro SP");
        EXPECT_EQ(empresas->State(), db::DataSetState::Insert);
        EXPECT_EQ(campo("CODIGO_EMPRESA").AsInteger(), 4);
        // The first showing gave 1. The descendant's FormShow runs again for the new record
        // without the dialog being closed in between.
        EXPECT_EQ(dlg->mostrado, 2); // the show handler prepared the new record
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), dlg->Edit_Razao);
        digita(dlg->Edit_Razao, "Kavro Filial Campinas");
        digita(dlg->Edit_CGC, "11.222.333/0003-26");
        tecla(Qt::Key_S, Qt::ControlModifier);
    });
    // Returns once for two records: the dialog is opened on company 1, moves on with Ins and is
    // closed by the save of company 4.
    dlg->AlteraRegistro(*empresas);
    EXPECT_EQ(dlg->gravacoes, 1);
    EXPECT_EQ(razao(4), "Kavro Filial Campinas");

    naTela([&] {
        focus(dlg->Edit_Fantasia);
        tecla(Qt::Key_Escape);
    });
    dlg->AlteraRegistro(*empresas);
    // One, over both openings: the first closed through "Grava", which does not pass through the
    // handler of "Sair".
    EXPECT_EQ(dlg->saidas, 1);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(script->texts().isEmpty()); // nothing changed: no question
}

TEST_F(TFDetailGrid5, EnterMovesOnAddsALineInTheMemoAndWrapsInTheGrid)
{
    vaiPara(1);
    naTela([&] {
        focus(dlg->Edit_Razao);
        tecla(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dlg->Edit_Fantasia);
        EXPECT_EQ(dlg->Edit_Razao->text(), "Kavro Alimentos S.A.");

        digita(dlg->Edit_CGC, "");
        focus(dlg->Memo_Endereco);
        // Puts the cursor behind the existing address; otherwise the new line would land in front
        // of "Avenida Paulista, 1500".
        dlg->Memo_Endereco->moveCursor(QTextCursor::End);
        tecla(Qt::Key_Return);
        QTest::keyClicks(dlg->Memo_Endereco, "Conjunto 41");
        EXPECT_EQ(dlg->Memo_Endereco->toPlainText(), "Avenida Paulista, 1500\nConjunto 41");
        EXPECT_EQ(QApplication::focusWidget(), dlg->Memo_Endereco);

        ui::DbGrid* grid = dlg->Grid_Outras;
        ASSERT_EQ(grid->ColumnCount(), 4);
        // Starts on the last row, at column 2. Enter goes to column 3 and then to 0, and RecNo
        // stays 3: it wraps within the row and neither moves to another record nor adds one.
        dlg->Q_Outras.Last();
        grid->setSelectedIndex(2);
        focus(grid->tableView());
        tecla(Qt::Key_Return);
        EXPECT_EQ(grid->SelectedIndex(), 3);
        tecla(Qt::Key_Return); // from the last column back to the first
        EXPECT_EQ(grid->SelectedIndex(), 0);
        EXPECT_EQ(dlg->Q_Outras.RecNo(), 3);
        EXPECT_EQ(QApplication::focusWidget(), grid->tableView());

        // Enter in a cell being typed into: the value is kept and the next column selected.
        dlg->Q_Outras.setCachedUpdates(true); // editable in the cache, never applied
        grid->setSelectedIndex(2);
        // The focus widget is looked up again for every letter, because the first goes to the
        // table and the rest belong to the editor it has just opened.
        for (const char* letra : {"I", "t", "u"}) // the first one opens the cell's editor
            QTest::keyClicks(QApplication::focusWidget(), letra);
        ASSERT_NE(QApplication::focusWidget(), grid->tableView());
        tecla(Qt::Key_Return);
        EXPECT_EQ(grid->SelectedIndex(), 3);
        EXPECT_EQ(dlg->Q_Outras.FieldByName("CIDADE").AsString(), "Itu");
        EXPECT_EQ(dlg->Q_Outras.RecNo(), 3);

        script->answer(ui::DialogResult::No);
        tecla(Qt::Key_Escape);
    });
    dlg->AlteraRegistro(*empresas);
    // The memo did show "Conjunto 41" as a second line, but "Não" discarded it, so the table still
    // has the address of one line.
    EXPECT_EQ(banco("SELECT ENDERECO FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), "Avenida Paulista, 1500");
}

TEST_F(TFDetailGrid5, ExecutaOnExitWritesThePendingTextAndRunsTheExitHandlerOnce)
{
    vaiPara(1);
    naTela([&] {
        digita(dlg->Edit_Razao, "Kavro Alimentos Ltda.");
        EXPECT_TRUE(campo("RAZAO_SOCIAL").AsString() != "Kavro Alimentos Ltda."); // still in the editor
        const int antes = dlg->saidasRazao;
        // Does the work of leaving the current edit without the user leaving it: the text goes to
        // the field, the exit handler runs, and the focus is back afterwards.
        dlg->ExecutaOnExit();
        EXPECT_EQ(dlg->saidasRazao, antes + 1);
        EXPECT_EQ(campo("RAZAO_SOCIAL").AsString(), "Kavro Alimentos Ltda.");
        EXPECT_EQ(QApplication::focusWidget(), dlg->Edit_Razao); // the focus came back
        script->answer(ui::DialogResult::No);
        tecla(Qt::Key_Escape);
    });
    dlg->AlteraRegistro(*empresas);
    EXPECT_EQ(razao(1), "Kavro Alimentos S.A.");
}

TEST_F(TFDetailGrid5, ConsultaRegistroIsAViewThatSavesNothing)
{
    vaiPara(1);
    naTela([&] {
        // Buttons and menu actions have only QObject in common, but both carry a property called
        // "enabled", so one loop can check them all.
        for (QObject* o : std::initializer_list<QObject*>{dlg->B_Grava, dlg->B_Novo, dlg->Grava1, dlg->Novo1})
            EXPECT_FALSE(o->property("enabled").toBool()) << o->objectName().toStdString();
        EXPECT_TRUE(dlg->B_Sair->isEnabled());
        // The editors accept typing in this view, unlike in the view of a user without rights,
        // where they are off. The typed text is dropped on closing without a question.
        digita(dlg->Edit_Fantasia, "Apenas olhando");
        tecla(Qt::Key_S, Qt::ControlModifier);
        tecla(Qt::Key_Insert);
        EXPECT_EQ(dlg->gravacoes + dlg->novos, 0);
        tecla(Qt::Key_Escape);
    });
    dlg->ConsultaRegistro(*empresas);

    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(script->texts().isEmpty());
    EXPECT_EQ(empresas->State(), db::DataSetState::Browse);
    EXPECT_EQ(campo("NOME_FANTASIA").AsString(), "Kavro Alimentos");
    EXPECT_EQ(banco("SELECT NOME_FANTASIA FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), "Kavro Alimentos");
    // The buttons are off only for the duration of the view, so the same dialog can be used for
    // editing afterwards.
    for (QObject* o : std::initializer_list<QObject*>{dlg->B_Grava, dlg->B_Novo, dlg->Grava1, dlg->Novo1})
        EXPECT_TRUE(o->property("enabled").toBool()) << o->objectName().toStdString();
}

TEST_F(TFDetailGrid5, WithoutRightsAlteraRegistroIsAReadOnlyViewUntilANewRecordAsAnotherUser)
{
    entraComo("CONSULTA");
    vaiPara(1);
    QPushButton* outro = dlg->B_Outro;
    // Used for both openings of the view, to show that the controls are switched off again and not
    // just left over from the first time.
    auto verificaSomenteLeitura = [&] {
        for (QToolButton* b : {dlg->B_Novo, dlg->B_Grava, dlg->B_Extra})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_TRUE(dlg->B_Sair->isEnabled());
        for (QAction* a : {dlg->Novo1, dlg->Grava1, dlg->N1, dlg->Adiciona1, dlg->Modifica1, dlg->Exclui1})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_TRUE(dlg->Sair1->isEnabled());
        EXPECT_TRUE(dlg->Grid_Outras->ReadOnly());
        EXPECT_FALSE(dlg->View_Outras->Editing()); // grid views take no typing either
        // The data editors are off: a view takes no typing.
        EXPECT_FALSE(dlg->Edit_Razao->isEnabled());
        EXPECT_TRUE(outro->isEnabled());
    };
    naTela([&] {
        verificaSomenteLeitura();
        // Sent straight to the edit, because a disabled widget cannot take the focus that `digita`
        // asks for.
        QTest::keyClicks(dlg->Edit_Razao, "Tentativa");
        EXPECT_EQ(dlg->Edit_Razao->text(), "Kavro Alimentos S.A.");
        tecla(Qt::Key_S, Qt::ControlModifier);
        tecla(Qt::Key_Insert);
        EXPECT_EQ(dlg->gravacoes + dlg->novos, 0);
        EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
        // A save forced all the same says why it is refused.
        EXPECT_THROW(dlg->Grava(), core::Abort);
        EXPECT_EQ(script->texts(), QStringList{QString::fromUtf8("Usuário sem permissão para alterar registros.")});
        EXPECT_TRUE(dlg->isVisible());
        script->clear();
        tecla(Qt::Key_Escape); // no question
    });
    dlg->AlteraRegistro(*empresas);
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    EXPECT_EQ(razao(1), "Kavro Alimentos S.A.");
    EXPECT_EQ(campo("RAZAO_SOCIAL").AsString(), "Kavro Alimentos S.A.");
    EXPECT_EQ(empresas->State(), db::DataSetState::Browse);
    EXPECT_EQ(dlg->mostrado, 1);

    // A second view on the same dialog: the show handler comes back, the controls stay off.
    naTela([&] {
        verificaSomenteLeitura();
        tecla(Qt::Key_Escape);
    });
    dlg->AlteraRegistro(*empresas);
    EXPECT_EQ(dlg->mostrado, 2);

    // Inserting and deleting are refused with the database unchanged, and the user told why.
    dlg->NovoRegistro(*empresas);
    EXPECT_EQ(dlg->mostrado, 2); // nothing shown
    EXPECT_EQ(empresas->RecordCount(), 3);
    EXPECT_EQ(empresas->State(), db::DataSetState::Browse);
    EXPECT_EQ(script->texts(), QStringList{QString::fromUtf8("Usuário sem permissão para incluir registros.")});
    script->clear();
    // Ready in case the question were asked: the deletion would then be confirmed, and the count
    // of 3 would show it.
    script->answer(ui::DialogResult::Yes);
    dlg->ExcluiRegistro(*empresas, true, 6);
    // Only the refusal is shown: the question is not asked.
    EXPECT_EQ(script->texts(), QStringList{QString::fromUtf8("Usuário sem permissão para excluir registros.")});
    EXPECT_EQ(empresasNoBanco(), 3);
    script->clear();

    entraComo("KAVRO");
    naTela([&] {
        for (QToolButton* b : {dlg->B_Novo, dlg->B_Grava, dlg->B_Extra, dlg->B_Sair})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        for (QAction* a : {dlg->Novo1, dlg->Grava1, dlg->Sair1, dlg->Adiciona1, dlg->Modifica1, dlg->Exclui1})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_FALSE(dlg->Grid_Outras->ReadOnly());
        script->answer(ui::DialogResult::No); // the defaults count as typed
        tecla(Qt::Key_Escape);
    });
    dlg->NovoRegistro(*empresas);
    EXPECT_EQ(dlg->mostrado, 3); // the show handler is back
    EXPECT_EQ(empresas->RecordCount(), 3);
    EXPECT_EQ(empresasNoBanco(), 3);
}

TEST_F(TFDetailGrid5, WithoutTheRightToInsertTheDialogsOwnWaysToInsertAreOff)
{
    sql("UPDATE KAVRO.PERMISSAO_USUARIO SET NO_INSERT = 1 WHERE USUARIO = 'FISCAL'"); // may change, not insert
    entraComo("FISCAL");
    vaiPara(1);
    naTela([&] {
        // Exclui1 is off for another reason than the rest: FISCAL has no right to delete either,
        // as the test of ExcluiRegistro shows.
        for (QObject* o : std::initializer_list<QObject*>{dlg->B_Novo, dlg->Novo1, dlg->Adiciona1, dlg->Exclui1})
            EXPECT_FALSE(o->property("enabled").toBool()) << o->objectName().toStdString();
        for (QObject* o : std::initializer_list<QObject*>{dlg->B_Grava, dlg->Grava1, dlg->Modifica1, dlg->B_Extra})
            EXPECT_TRUE(o->property("enabled").toBool()) << o->objectName().toStdString();
        EXPECT_FALSE(dlg->Grid_Outras->ReadOnly());
        digita(dlg->Edit_Fantasia, "Kavro Matriz");
        tecla(Qt::Key_Insert);
        EXPECT_EQ(dlg->novos, 0);
        // The change is saved first and the insertion refused afterwards. So the query is back in
        // Browse with 3 records, and it is this call, not the later Esc, that stores "Kavro
        // Matriz".
        EXPECT_THROW(dlg->B_NovoClick(), core::Abort); // as a descendant calls it: saves, refuses to insert
        EXPECT_EQ(empresas->State(), db::DataSetState::Browse);
        EXPECT_EQ(empresas->RecordCount(), 3);
        EXPECT_EQ(dlg->mostrado, 1);
        tecla(Qt::Key_Escape);
    });
    dlg->AlteraRegistro(*empresas);
    EXPECT_EQ(banco("SELECT NOME_FANTASIA FROM KAVRO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1"), "Kavro Matriz");
    EXPECT_EQ(empresasNoBanco(), 3);
    dlg->NovoRegistro(*empresas); // shows nothing
    EXPECT_EQ(dlg->mostrado, 1);
    EXPECT_EQ(empresas->RecordCount(), 3);
}

TEST_F(TFDetailGrid5, ExcluiRegistroFollowsTheUsersRightToDelete)
{
    struct Caso {
        const char* usuario;
        int codigo;
        bool exclui;
    };
    // Company 1 serves the users who are refused and so is still there for both; companies 3 and 2
    // are deleted once each.
    const Caso casos[] = {
        {"FISCAL", 1, false},
        {"CONSULTA", 1, false},
        {"KAVRO", 3, true},
        {"AUDITOR", 2, true}, // no rights row: everything allowed
    };
    db::Database& database = context->dataModule().Database1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.usuario);
        entraComo(c.usuario);
        script->clear();
        vaiPara(c.codigo);
        if (!c.exclui)
            database.StartTransaction(); // the caller's, left alone by a refusal
        script->answer(ui::DialogResult::Yes);
        dlg->ExcluiRegistro(*empresas, true, 0);
        // A refusal asks nothing and says why.
        EXPECT_EQ(script->texts(),
                  c.exclui ? QStringList{"Deseja excluir registro?"}
                           : QStringList{QString::fromUtf8("Usuário sem permissão para excluir registros.")});
        EXPECT_EQ(razao(c.codigo) == "<0 rows>", c.exclui);
        // A refusal must return before touching the transaction, so the caller's is still open. An
        // allowed deletion has committed and leaves none.
        EXPECT_EQ(emTransacao(), !c.exclui);
        // Ends the transaction a refused case left open, so that the next case can start its own.
        database.Rollback();
    }
}

TEST_F(TFDetailGrid5, AFailingFlagsQueryShowsNothing)
{
    // Replaces one of the routines that report the rights with one that throws, so that reading
    // the rights fails before anything else can happen.
    erpdb::registerRoutine(handle, std::make_shared<erpdb::Session>(),
                           {"KAVRO.PKG_KAVRO.GET_NO_UPDATE", erpdb::RoutineKind::Function, 0, [](erpdb::Call&) {
                                throw erpdb::RoutineError("ORA-06508: PL/SQL: unidade chamada não encontrada");
                            }});
    vaiPara(1);
    // The three ways in are run through the same checks. No steps are queued, since each call has
    // to throw before a modal loop begins.
    for (const auto& entrada : std::vector<std::function<void()>>{[&] { dlg->AlteraRegistro(*empresas); },
                                                                  [&] { dlg->NovoRegistro(*empresas); },
                                                                  [&] { dlg->ExcluiRegistro(*empresas, false, 6); }}) {
        try {
            entrada();
            ADD_FAILURE() << "the entry operation did not fail";
        } catch (const std::exception& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("ORA-06508")) << e.what();
        }
        EXPECT_EQ(dlg->mostrado, 0);
        EXPECT_FALSE(dlg->isVisible());
        // The query was not put into editing or inserting before the rights were known, so there
        // is nothing for the caller to undo.
        EXPECT_EQ(empresas->State(), db::DataSetState::Browse);
        EXPECT_EQ(empresas->RecordCount(), 3);
        EXPECT_EQ(empresasNoBanco(), 3);
    }
    EXPECT_TRUE(script->texts().isEmpty());
}

TEST_F(TFDetailGrid5, WithoutTheRightToChangeSavingAnExistingRecordWritesNothingEvenUnshown)
{
    entraComo("CONSULTA");
    // Asks nothing and would delete with 6 if it were allowed. It is called only so that the
    // dialog reads the rights of CONSULTA without being shown.
    dlg->ExcluiRegistro(*empresas, false, 6); // reads the rights, refuses
    ASSERT_TRUE(dlg->NO_Update);
    vaiPara(1);
    empresas->Edit();
    campo("RAZAO_SOCIAL").setAsString("Alterada sem direito");
    // Set by hand because no entry method has opened the dialog on this query, and Grava saves the
    // table named here.
    dlg->MainTable = empresas.get();
    EXPECT_THROW(dlg->Grava(), core::Abort);
    EXPECT_EQ(razao(1), "Kavro Alimentos S.A.");
    EXPECT_FALSE(emTransacao());
    // Drops the typed name, so the query is not left in the middle of an edit when the fixture
    // closes it.
    empresas->Cancel();
}

TEST_F(TFDetailGrid5, CliqueTituloOrdersTheGridsQueryAtTheMarkers)
{
    const QString select = "SELECT CODIGO_EMPRESA, NOME_FANTASIA, CIDADE, UF FROM KAVRO_FIS.EMPRESA";
    struct Caso {
        const char* nome;
        QStringList sql;
        QString campo;
        QStringList esperado;
        int primeira; // company of the first row
    };
    // Without markers both are appended, followed by the ORDER BY. With markers everything after
    // the second is replaced, "-- fim" included. A marker on the first line, before the SELECT, is
    // left alone and a new pair appended. The field name is quoted and a quote in it doubled:
    // CID"ADE becomes "CID""ADE".
    const Caso casos[] = {
        {"sem marcador",
         {select},
         "CIDADE",
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"CIDADE\""},
         2},
        {"com marcador",
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY CODIGO_EMPRESA DESC", "-- fim"},
         "UF",
         {select, "/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"UF\""},
         2},
        {"marcador na primeira linha",
         {"/* Clausula ORDER BY */", select},
         "NOME_FANTASIA",
         {"/* Clausula ORDER BY */", select, "/* Clausula WHERE */", "/* Clausula ORDER BY */",
          "ORDER BY \"NOME_FANTASIA\""},
         1},
        {"aspas no nome do campo",
         {"SELECT CODIGO_EMPRESA, CIDADE AS \"CID\"\"ADE\" FROM KAVRO_FIS.EMPRESA"},
         "CID\"ADE",
         {"SELECT CODIGO_EMPRESA, CIDADE AS \"CID\"\"ADE\" FROM KAVRO_FIS.EMPRESA", "/* Clausula WHERE */",
          "/* Clausula ORDER BY */", "ORDER BY \"CID\"\"ADE\""},
         2},
    };
    // Shown directly and not through an entry method, so there is no modal loop and the test runs
    // straight on. The window must be exposed before the header has positions to click on.
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ui::DbGrid* grid = dlg->Grid_Outras;
    QHeaderView* titulos = grid->tableView()->horizontalHeader();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dlg->Q_Outras.SQL().setText(c.sql.join('\n'));
        dlg->Q_Outras.Open();
        ui::GridColumn* coluna = grid->columnByField(c.campo);
        ASSERT_NE(coluna, nullptr);
        int indice = 0;
        // Finds the position of the column by comparing addresses. The loop ends because the
        // ASSERT above made sure the grid has this column.
        while (&grid->Columns(indice) != coluna)
            ++indice;
        // Lets the header lay out the columns of the newly opened query before their positions are
        // read.
        QApplication::processEvents();
        const QPoint titulo(titulos->sectionViewportPosition(indice) + titulos->sectionSize(indice) / 2,
                            titulos->height() / 2);
        QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {}, titulo); // the grid's title-click handler
        EXPECT_EQ(dlg->Q_Outras.SQL().lines(), c.esperado);
        ASSERT_TRUE(dlg->Q_Outras.Active());
        // The first row shows that the new order reached the data and not just the text: company 2
        // leads by CIDADE and by UF, company 1 by NOME_FANTASIA.
        dlg->Q_Outras.First();
        EXPECT_EQ(dlg->Q_Outras.FieldByName("CODIGO_EMPRESA").AsInteger(), c.primeira);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the hourglass is gone
    }
    EXPECT_TRUE(script->texts().isEmpty()) << script->texts().join('|').toStdString();
    dlg->hide();
}

TEST_F(TFDetailGrid5, Screenshot)
{
    vaiPara(1);
    QString arquivo;
    naTela([&] {
        QApplication::processEvents();
        // The frame: the tool bar across the top, its buttons in the template's order.
        EXPECT_LT(dlg->B_Novo->x(), dlg->B_Grava->x());
        EXPECT_LT(dlg->B_Grava->x(), dlg->B_Sair->x());
        EXPECT_EQ(dlg->Panel_ToolBar->y(), 0);
        // The position is mapped to the dialog because y() of the edit counts from its parent. The
        // bar must end above the first editor.
        EXPECT_LT(dlg->Panel_ToolBar->height(), dlg->Edit_Razao->mapTo(dlg.get(), QPoint()).y());
        // Saving an image does not create folders, so the folder has to exist first; mkpath also
        // succeeds when it already does.
        QDir().mkpath(KAVRO_BINARY_DIR "/screenshots");
        arquivo = KAVRO_BINARY_DIR "/screenshots/TF_DetailGrid5.png";
        EXPECT_TRUE(dlg->grab().save(arquivo));
        tecla(Qt::Key_Escape);
    });
    dlg->AlteraRegistro(*empresas);
    EXPECT_TRUE(QFile::exists(arquivo));
}

} // namespace
