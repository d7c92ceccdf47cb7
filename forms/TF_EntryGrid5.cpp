// The browse form template.
#include "forms/TF_EntryGrid5.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/EnterKey.h"
#include "forms/FiltroSql.h"
#include "forms/Permissoes.h"
#include "forms/PesquisaSql.h"
#include "forms/TF_FiltroGlobal2.h"
#include "forms/TF_Listagem5.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/Translation.h"
#include "shell/LibraryContext.h"
#include "shell/TDataModule_Library.h"

namespace forms {

namespace {

// Each key except IDS_0 is the object name of a button or menu item that the constructor creates;
// B_PrintClick asks for IDS_0 by its key. The trailing blank of the IDS_0 texts matters, because
// the window title is appended directly to them.
std::vector<ui::TranslatedText> translations()
{
    auto par = [](const char* key, const char* pt, const char* es, const char* en) {
        return ui::TranslatedText{QLatin1String(key),
                                  {QString::fromUtf8(pt), QString::fromUtf8(es), QString::fromUtf8(en)}};
    };
    return {
        par("IDS_0", "Listagem ", "Listado ", "Report "),
        par("B_Novo", "&Novo", "&Nuevo", "&New"),
        par("Novo1", "&Novo", "&Nuevo", "&New"),
        par("B_Altera", "&Altera", "&Edita", "&Edit"),
        par("Altera1", "&Altera", "&Edita", "&Edit"),
        par("B_Exclui", "&Exclui", "&Borra", "&Delete"),
        par("Exclui1", "&Exclui", "&Borra", "&Delete"),
        par("B_Localiza", "&Localiza", "&Localiza", "&Find"),
        par("B_Filtro", "&Filtro", "&Filtro", "&Filter"),
        par("Filtro1", "&Filtro", "&Filtro", "&Filter"),
        par("B_Print", "&Imprime", "&Imprime", "&Print"),
        par("Imprime1", "&Imprime", "&Imprime", "&Print"),
        par("B_Pesquisa_Principal", "&Pesquisa", "Bus&ca", "&Search"),
        par("B_Sair", "&Sair", "&Salir", "E&xit"),
        par("Sair1", "&Sair", "&Salir", "E&xit"),
    };
}

QAction* menuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QLatin1String(name));
    item->setShortcut(shortcut);
    return item;
}

QAction* separator(QToolBar* bar, const char* name)
{
    QAction* s = bar->addSeparator();
    s->setObjectName(QLatin1String(name));
    return s;
}

// The order clause goes where the last ORDER BY marker stood (one on the first line counts as
// absent); the WHERE marker is added only when the text has none anywhere. The field name is a
// copy: changing the text closes the query, and a grid's own columns go with it.
void ordena(db::Query& query, QString campo, const QString& direcao)
{
    db::SqlStrings& sql = query.SQL();
    const bool temWhere = sql.indexContaining(QLatin1String(marcadorWhere)) >= 0;
    const int ordem = sql.lastIndexContaining(QLatin1String(marcadorOrderBy));
    if (ordem > 0)
        while (sql.Count() > ordem)
            sql.Delete(sql.Count() - 1);
    // The WHERE marker is added ahead of the ORDER BY marker, so a condition later put in its
    // place stands before the ordering clause, as SQL requires.
    if (!temWhere)
        sql.Add(QLatin1String(marcadorWhere));
    sql.Add(QLatin1String(marcadorOrderBy));
    // direcao brings its own leading blank (" DESC"); an empty one leaves the order to SQL's
    // default, which is ascending.
    sql.Add(QStringLiteral("ORDER BY ") + nomeEntreAspas(campo) + direcao);
    query.Open();
}

} // namespace

// Builds the controls and wires the events, but opens no dataset: that waits for FormShow, when
// the descendant has been able to set the query text and the update statements.
TF_EntryGrid5::TF_EntryGrid5(shell::LibraryContext& context, QWidget* parent)
    : TF_Global_Form5(parent), MainTable(context.session(), QStringLiteral("Data_Base")), DS_MainTable(&MainTable),
      m_context(context)
{
    setObjectName(QStringLiteral("F_EntryGrid5"));

    // The frame sits in the template's top panel.
    Template_Panel1 = new QWidget(this);
    Template_Panel1->setObjectName(QStringLiteral("Template_Panel1"));
    auto* top = new QVBoxLayout(Template_Panel1);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    // The cast is unchecked, so the base form's layout must be a QVBoxLayout. The tool bar panel
    // leaves that layout before it joins the inner one, and Template_Panel1 takes its place at
    // position 0, above whatever else the form holds.
    auto* formLayout = static_cast<QVBoxLayout*>(layout());
    formLayout->removeWidget(Panel_ToolBar);
    top->addWidget(Panel_ToolBar);
    formLayout->insertWidget(0, Template_Panel1);

    MainTable.setCachedUpdates(true);
    MainTable.setUpdateObject(&UPD_MainTable);
    // The lambdas call the virtual handlers at the time of the event, so a descendant's override
    // is the one that runs. An override that skips the template's version leaves the buttons as
    // they were before the event.
    MainTable.AfterOpen = [this](db::Dataset& ds) { MainTableAfterOpen(ds); };
    MainTable.AfterPost = [this](db::Dataset& ds) { MainTableAfterPost(ds); };
    MainTable.AfterDelete = [this](db::Dataset& ds) { MainTableAfterDelete(ds); };

    // The filter dialog defines its own criteria table with this same function. CopiaCriterios
    // matches fields by position, so both tables must keep the same field order.
    defineTabelaCriterios(Q_Criterio_Filtro2, Upd_Criterio);

    Template_Separator1 = separator(ToolBar1, "Template_Separator1");
    B_Novo = addSpeedButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"), QStringLiteral("Cria um novo registro"));
    B_Altera = addSpeedButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                              QStringLiteral("Altera o registro corrente"));
    B_Exclui = addSpeedButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                              QStringLiteral("Exclui o registro corrente"));
    Template_Separator2 = separator(ToolBar1, "Template_Separator2");
    B_Localiza = addSpeedButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"),
                                QStringLiteral("Localiza um registro"));
    B_Pesquisa_Principal = addSpeedButton(QStringLiteral("B_Pesquisa_Principal"), QStringLiteral("&Pesquisa"),
                                          QStringLiteral("Localiza um registro"));
    // Stays hidden, and no click handler is connected to it here: a descendant that shows the
    // button has to connect one.
    setButtonVisible(B_Pesquisa_Principal, false);
    B_Filtro = addSpeedButton(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"), QStringLiteral("Filtra os dados"));
    B_Print = addSpeedButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                             QStringLiteral("Imprime relatório de conferência"));
    Template_Separator3 = separator(ToolBar1, "Template_Separator3");
    B_Sair = addSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    // The pointers name virtual methods, so a click reaches the descendant's override. For B_Novo,
    // B_Altera and B_Exclui the template's own handlers are empty.
    ui::connectGuarded(B_Novo, &QToolButton::clicked, this, &TF_EntryGrid5::B_NovoClick);
    ui::connectGuarded(B_Altera, &QToolButton::clicked, this, &TF_EntryGrid5::B_AlteraClick);
    ui::connectGuarded(B_Exclui, &QToolButton::clicked, this, &TF_EntryGrid5::B_ExcluiClick);
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_EntryGrid5::B_LocalizaClick);
    ui::connectGuarded(B_Filtro, &QToolButton::clicked, this, &TF_EntryGrid5::B_FiltroClick);
    ui::connectGuarded(B_Print, &QToolButton::clicked, this, &TF_EntryGrid5::B_PrintClick);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_EntryGrid5::B_SairClick);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = menuItem(PopupMenu1, "Novo1", "&Novo", QKeySequence(Qt::Key_Insert));
    Altera1 = menuItem(PopupMenu1, "Altera1", "&Altera", QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = menuItem(PopupMenu1, "Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Filtro1 = menuItem(PopupMenu1, "Filtro1", "&Filtro", QKeySequence(Qt::CTRL | Qt::Key_F));
    Imprime1 = menuItem(PopupMenu1, "Imprime1", "&Imprime", QKeySequence(Qt::CTRL | Qt::Key_P));
    N2 = PopupMenu1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Sair1 = menuItem(PopupMenu1, "Sair1", "&Sair", QKeySequence(Qt::ALT | Qt::Key_F4));
    // N1 and N2 are left out because separators have no shortcut. Belonging to the menu alone
    // would not be enough: an action's shortcut needs a widget of the active window to which the
    // action has been added.
    for (QAction* item : {Novo1, Altera1, Exclui1, Filtro1, Imprime1, Sair1}) {
        item->setShortcutContext(Qt::WindowShortcut);
        addAction(item); // the shortcuts work anywhere in the window
    }
    ui::connectGuarded(Novo1, &QAction::triggered, this, &TF_EntryGrid5::Novo1Click);
    ui::connectGuarded(Altera1, &QAction::triggered, this, &TF_EntryGrid5::Altera1Click);
    ui::connectGuarded(Exclui1, &QAction::triggered, this, &TF_EntryGrid5::Exclui1Click);
    ui::connectGuarded(Filtro1, &QAction::triggered, this, &TF_EntryGrid5::Filtro1Click);
    ui::connectGuarded(Imprime1, &QAction::triggered, this, &TF_EntryGrid5::Imprime1Click);
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TF_EntryGrid5::Sair1Click);
    // With this policy Qt emits the signal instead of calling contextMenuEvent. The position comes
    // in the form's coordinates, hence mapToGlobal before the popup.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    // Created last, once the buttons and menu items named in translations() exist. A context
    // without a data module is accepted: the translation then gets a null dispatcher.
    shell::TDataModule_Library* dataModule = context.DataModule_Library();
    siLang_F_EntryGrid5 =
        new ui::FormTranslation(this, dataModule ? &dataModule->siLangDispatcher_Main : nullptr, translations());
    siLang_F_EntryGrid5->setObjectName(QStringLiteral("siLang_F_EntryGrid5"));
}

TF_EntryGrid5::~TF_EntryGrid5() = default;

// ---------------------------------------------------------------- handlers

void TF_EntryGrid5::FormShow()
{
    // The order counts. The criteria table is reopened so that each showing starts without an old
    // filter, and pending events are processed so the window can paint before the list query runs.
    // The rights are read before MainTable opens, because its AfterOpen event already sets the
    // buttons from NO_Insert and NO_Delete.
    TF_Global_Form5::FormShow();
    Q_Criterio_Filtro2.Close();
    Q_Criterio_Filtro2.Open();
    QApplication::processEvents();
    const Permissoes flags = lePermissoes(m_context);
    NO_Insert = flags.NO_Insert;
    NO_Update = flags.NO_Update;
    NO_Delete = flags.NO_Delete;
    MainTable.Open();
    // Called directly as well, so the buttons are right even when opening did not lead to
    // MainTableAfterOpen's template version.
    Ativa_Desativa_Botoes();
}

// Only the criteria go here; the list stays open until FormDestroy. After this, Q_Criterio_Filtro2
// is inactive until the next FormShow.
void TF_EntryGrid5::FormClose() { Q_Criterio_Filtro2.Close(); }

void TF_EntryGrid5::FormDestroy()
{
    TF_Global_Form5::FormDestroy();
    MainTable.Close();
}

void TF_EntryGrid5::closeEvent(QCloseEvent* event)
{
    ui::guarded(this, [this] { FormClose(); });
    TF_Global_Form5::closeEvent(event);
}

void TF_EntryGrid5::keyPressEvent(QKeyEvent* event)
{
    // Without key preview only a key sent to the form itself counts, not one a control let by.
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused != this) {
        TF_Global_Form5::keyPressEvent(event);
        return;
    }
    // Qt delivers key events already accepted. Ignoring it first makes the later isAccepted() test
    // tell whether FormKeyPress consumed the key; if not, the base class gets it.
    event->ignore();
    ui::guarded(this, [&] { FormKeyPress(*event); });
    if (!event->isAccepted())
        TF_Global_Form5::keyPressEvent(event);
}

void TF_EntryGrid5::FormKeyPress(QKeyEvent& Key)
{
    if (applyEnterRule(this, Key, MemoEnter::MovesOn, KitGridEnter::MovesOn))
        Key.accept();
}

void TF_EntryGrid5::B_LocalizaClick()
{
    // This is the form's own focus child, which may be null, and not the application-wide focus
    // that keyPressEvent asks for.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void TF_EntryGrid5::B_FiltroClick()
{
    // Released on leaving, also after an error.
    FormPtr<TF_FiltroGlobal2> dialogo = Create<TF_FiltroGlobal2>(m_context, this);
    F_FiltroGlobal2 = dialogo.get();
    // The dialog starts with the criteria of the last confirmed filter. Filtro leaves an already
    // open criteria table open, so these rows are still there when it is shown. They are copied
    // back only when OK is true, so a cancelled or refused filter leaves the kept criteria
    // unchanged.
    CopiaCriterios(Q_Criterio_Filtro2, dialogo->Q_Criterio);
    dialogo->Filtro(MainTable);
    if (dialogo->OK)
        CopiaCriterios(dialogo->Q_Criterio, Q_Criterio_Filtro2);
}

void TF_EntryGrid5::B_PrintClick()
{
    // Without a grid to print, the method leaves before a report is created.
    if (!Grid && !cxGridTV && !cxGridBandTV)
        return;
    TF_Listagem5 relatorio(m_context); // freed on leaving, also after an error
    if (Grid)
        relatorio.CriaRelatorio(*Grid);
    else if (cxGridTV)
        relatorio.CriaRelatorio(*cxGridTV);
    else
        relatorio.CriaRelatorio(*cxGridBandTV);
    relatorio.QRLabel1->Caption = siLang_F_EntryGrid5->text(QStringLiteral("IDS_0")) + windowTitle();
    relatorio.Preview();
}

void TF_EntryGrid5::B_SairClick() { close(); }

// The menu items go through the buttons, so both share one handler. QToolButton::click() does
// nothing on a disabled button, which makes the button's state the one that decides.
void TF_EntryGrid5::Novo1Click() { B_Novo->click(); }
void TF_EntryGrid5::Altera1Click() { B_Altera->click(); }
void TF_EntryGrid5::Exclui1Click() { B_Exclui->click(); }
void TF_EntryGrid5::Filtro1Click() { B_Filtro->click(); }
void TF_EntryGrid5::Imprime1Click() { B_Print->click(); }
void TF_EntryGrid5::Sair1Click() { B_Sair->click(); }

// Opening, posting and deleting can each change whether the list has a record: deleting the last
// one turns alter, print and delete off, and posting the first one turns them on.
void TF_EntryGrid5::MainTableAfterOpen(db::Dataset&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost(db::Dataset&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete(db::Dataset&) { Ativa_Desativa_Botoes(); }

// ---------------------------------------------------------------- operations

void TF_EntryGrid5::Ativa_Desativa_Botoes()
{
    auto ajusta = [this](QToolButton* botao, bool ativo) {
        if (ButtonVisible(botao))
            botao->setEnabled(ativo);
    };
    ajusta(B_Novo, !NO_Insert);
    // IsEmpty is asked only of an open list; a closed one counts as having no record. With three
    // records and NO_Delete set, alter and print are enabled and delete is not.
    const bool temRegistro = MainTable.Active() && !MainTable.IsEmpty();
    ajusta(B_Altera, temRegistro);
    ajusta(B_Print, temRegistro);
    ajusta(B_Exclui, temRegistro && !NO_Delete);
    // Runs after the buttons are set, since the items copy their state, including that of a hidden
    // button left untouched above. Filtro1 and Sair1 are absent because their buttons do not
    // depend on rights or records.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
}

void TF_EntryGrid5::CliqueTitulo(ui::GridColumn& Column)
{
    // The cursor object lives until the end of the method, so the hourglass covers the reopening
    // of the query. A grid on a dataset that is not a db::Query is left unsorted.
    const ui::HourglassCursor hourglass;
    if (auto* query = dynamic_cast<db::Query*>(Column.view().dataSet()))
        ordena(*query, Column.FieldName(), QString());
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::GridView& View, ui::GridColumn*)
{
    const ui::HourglassCursor hourglass;
    auto* query = dynamic_cast<db::Query*>(View.dataSet());
    ui::GridColumn* focada = View.FocusedColumn();
    if (!query || !focada)
        return;
    // Any order other than Ascending gives DESC, a column without a sort order included. The
    // direction is read before ordena, because reopening the query may change the view.
    const bool asc = focada->SortOrder() == ui::GridSortOrder::Ascending;
    ordena(*query, focada->FieldName(), asc ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    // Reopened, the view keeps its focused column for the next click.
    View.setFocusedColumn(focada);
}

void TF_EntryGrid5::CopiaCriterios(db::Dataset& origem, db::Dataset& destino)
{
    // The target is emptied even when the source is closed, so copying from a closed table clears
    // it. The two must be different datasets, or the rows would be lost before they are read.
    destino.Close();
    destino.Open();
    if (!origem.Active())
        return;
    origem.First();
    while (!origem.Eof()) {
        destino.Append();
        // The shorter field list sets the limit. Values are written after Append, so they replace
        // any defaults that an insert handler of the target has filled in.
        for (int i = 0; i < origem.FieldCount() && i < destino.FieldCount(); ++i)
            destino.Fields(i).setValue(origem.Fields(i).Value());
        destino.Post();
        origem.Next();
    }
}

} // namespace forms
