// What the lookup dialogs share.
#include "forms/TF_PesquisaBase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/KeyPreview.h"
#include "forms/PesquisaSql.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ModalLoop.h"
#include "shell/LibraryContext.h"

namespace forms {

namespace {
QAction* menuItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    return item;
}

// Kept as an int in a dynamic property, so it can be set on the form as a plain QWidget.
void setModalResult(QWidget* form, ui::DialogResult result)
{
    form->setProperty("ModalResult", static_cast<int>(result));
}
} // namespace

// Builds the commands, menus and search box only. The grid exists after criaGrade, and the column,
// operator and case selectors after criaPainelColunas; preencheColunas and linhaPesquisa need
// those selectors.
TF_PesquisaBase::TF_PesquisaBase(shell::LibraryContext& context, const QString& searchName,
                                 const QString& searchCaption, QWidget* parent)
    : TF_Global_Form5(parent), Query(context.session(), QStringLiteral("Data_Base")), DataSource1(&Query),
      m_context(context)
{
    setWindowTitle(QStringLiteral("Pesquisa "));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    B_OK = addSpeedButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = addSpeedButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    B_Localiza = addSpeedButton(searchName, searchCaption, QStringLiteral("Localiza um registro"));
    B_Tabela = addSpeedButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString());
    mostraBotao(B_Tabela, false); // invisible, no handler
    ui::connectGuarded(B_OK, &QToolButton::clicked, this, &TF_PesquisaBase::B_OKClick);
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, &TF_PesquisaBase::B_CancelaClick);
    ui::connectGuarded(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaBase::B_LocalizaClick);

    // Enter belongs to the search box's menu there and to the form's menu elsewhere: it is
    // dispatched by the key preview, the two items only show it.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 =
        menuItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"), QKeySequence(Qt::Key_F3));
    OK1 = menuItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), QKeySequence(Qt::Key_Return));
    Cancela1 =
        menuItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape));
    // A shortcut in a popup menu works with the menu closed only if its action also belongs to a
    // widget, hence addAction on the form. OK1 is left out, since its Return would otherwise fire
    // in the search box too.
    for (QAction* item : {Pesquisar1, Cancela1}) {
        item->setShortcutContext(Qt::WindowShortcut);
        addAction(item);
    }
    ui::connectGuarded(Pesquisar1, &QAction::triggered, this, &TF_PesquisaBase::Pesquisar1Click);
    ui::connectGuarded(OK1, &QAction::triggered, this, &TF_PesquisaBase::OK1Click);
    ui::connectGuarded(Cancela1, &QAction::triggered, this, &TF_PesquisaBase::Cancela1Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    auto* client = new QVBoxLayout(clientArea());
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    Panel1 = new QWidget(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    m_painel = new QHBoxLayout(Panel1);
    m_painel->setContentsMargins(6, 6, 6, 6);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setMinimumWidth(180);
    m_painel->addWidget(Word_Search, 1);
    client->addWidget(Panel1);

    PopupMenu2 = new QMenu(Word_Search);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 =
        menuItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"), QKeySequence(Qt::Key_Return));
    ui::connectGuarded(Localizar1, &QAction::triggered, this, &TF_PesquisaBase::Localizar1Click);
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(Word_Search->mapToGlobal(pos)); });
    ui::connectGuarded(Word_Search, &QLineEdit::textChanged, this, &TF_PesquisaBase::Word_SearchChange);

    // Installed after the menus, because teclaPrevia uses Localizar1 and OK1.
    m_keyPreview = std::make_unique<KeyPreview>(this, [this](QKeyEvent& key) { teclaPrevia(key); });
    resize(560, 400);
}

TF_PesquisaBase::~TF_PesquisaBase() = default;

// The cast relies on the QVBoxLayout the constructor gave the client area. The grid is parented
// there, so Qt deletes it with the form, and its stretch of 1 gives it the height left under
// Panel1.
ui::DbGrid* TF_PesquisaBase::criaGrade()
{
    auto* grid = new ui::DbGrid(clientArea());
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setDataSource(&DataSource1);
    grid->setReadOnly(true);
    QFont titulos(QStringLiteral("MS Sans Serif"));
    titulos.setPixelSize(11);
    titulos.setBold(true);
    grid->tableView()->horizontalHeader()->setFont(titulos);
    static_cast<QVBoxLayout*>(clientArea()->layout())->addWidget(grid, 1);
    setTabOrder(Word_Search, grid);
    return grid;
}

void TF_PesquisaBase::criaPainelColunas(const QStringList& operadores)
{
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(130);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operadores);
    m_painel->addWidget(ComboBox1);
    m_painel->addWidget(ComboBox2);
    auto radio = [this](const char* name, const char* caption) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), Panel1);
        r->setObjectName(QString::fromLatin1(name));
        m_painel->addWidget(r);
        return r;
    };
    // The three radios share Panel1 as parent, which makes them exclusive: checking one clears the
    // others. Upper case is the starting choice.
    RadioMaiuscula = radio("RadioMaiuscula", "&Maiúsculas");
    RadioMinuscula = radio("RadioMinuscula", "Mi&núsculas");
    RadioIdentico = radio("RadioIdentico", "&Idêntico");
    RadioMaiuscula->setChecked(true);
    setTabOrder(Word_Search, ComboBox1);
    setTabOrder(ComboBox1, ComboBox2);
}

// Both defaults count from 1, while combo indexes count from 0. With five columns, campoPadrao 3
// selects index 2, and 0 or 7 selects index 0. Only the columns are refilled here; the operators
// come from criaPainelColunas.
void TF_PesquisaBase::preencheColunas(const QStringList& campos, int campoPadrao, int operadorPadrao)
{
    ComboBox1->clear();
    ComboBox1->addItems(campos);
    // A column or operator the list lacks falls back to the first one, never to none.
    ComboBox1->setCurrentIndex(campoPadrao >= 1 && campoPadrao <= campos.size() ? campoPadrao - 1 : 0);
    ComboBox2->setCurrentIndex(operadorPadrao >= 1 && operadorPadrao <= ComboBox2->count() ? operadorPadrao - 1 : 0);
}

// Folds the column and the typed value the same way, so the comparison ignores case: with
// RadioMaiuscula, "Silva" becomes "SILVA" and is compared with Upper(column). With RadioIdentico
// neither side changes. The value itself is handed to Predicado, which keeps it for abreConsulta.
QString TF_PesquisaBase::linhaPesquisa(const QStringList& campos)
{
    const QString coluna = ComboBox1->currentText();
    // The list offers only the result's fields; anything else never reaches the statement.
    if (!campos.contains(coluna))
        throw core::Error("A coluna de pesquisa \"" + coluna.toStdString() + "\" não pertence à consulta.");
    QString valor = Word_Search->text();
    QString expressao = nomeEntreAspas(coluna);
    if (RadioMaiuscula->isChecked()) {
        valor = valor.toUpper();
        expressao = QStringLiteral("Upper(") + expressao + QLatin1Char(')');
    } else if (RadioMinuscula->isChecked()) {
        valor = valor.toLower();
        expressao = QStringLiteral("Lower(") + expressao + QLatin1Char(')');
    }
    return QStringLiteral("WHERE ") + expressao + QLatin1Char(' ') + Predicado(ComboBox2->currentText(), valor);
}

// Besides returning the comparison text, records the value to bind and marks the search as active.
// Call it after defineConsulta, which picks m_parametro and clears that mark; in the reverse order
// the value would not be bound.
QString TF_PesquisaBase::Predicado(const QString& operador, const QString& valor)
{
    const ComparacaoPesquisa c = comparacaoPesquisa(operador, valor, m_parametro);
    m_valorPesquisa = c.valor;
    m_temPesquisa = true;
    return c.comparacao;
}

void TF_PesquisaBase::mostraBotao(QToolButton* button, bool visible)
{
    for (QAction* action : toolBar()->actions())
        if (toolBar()->widgetForAction(action) == button)
            action->setVisible(visible);
}

// Starts a new statement and drops the previous search. The order of use is defineConsulta, then a
// search line if one is wanted, then abreConsulta. The parameter name is chosen against the
// caller's SQL, so the search value does not take over one of the caller's parameters.
void TF_PesquisaBase::defineConsulta(const QStringList& linhas, const QString& sqlChamador, ValoresParametros valores)
{
    Query.Close();
    m_parametro = parametroLivre(sqlChamador, QStringLiteral("PESQUISA_VALOR"));
    m_temPesquisa = false;
    m_valores = std::move(valores);
    Query.SQL().Clear();
    for (const QString& linha : linhas)
        Query.SQL().Add(linha);
}

// Can be called again for the same statement, as the caller's values are kept in m_valores and
// bound anew each time.
void TF_PesquisaBase::abreConsulta()
{
    Query.Close();
    for (const auto& [nome, valor] : m_valores)
        Query.ParamByName(nome).setValue(valor);
    // The search value is bound as text, whatever the column's type. A comparison that leaves the
    // parameter out of the statement makes FindParam return null, and nothing is bound.
    if (m_temPesquisa)
        if (db::Param* p = Query.params().FindParam(m_parametro))
            p->setAsString(m_valorPesquisa.toString());
    Query.Open();
}

bool TF_PesquisaBase::executa()
{
    // Cancel is set first, so a result left from an earlier run cannot count as a confirmation
    // when the window is closed without a button.
    setModalResult(this, ui::DialogResult::Cancel);
    return ui::showModal(this) == ui::DialogResult::Ok;
}

void TF_PesquisaBase::B_OKClick()
{
    // The result is stored before hiding, so it is already in place when the form goes away.
    setModalResult(this, ui::DialogResult::Ok);
    hide();
}

void TF_PesquisaBase::B_CancelaClick()
{
    setModalResult(this, ui::DialogResult::Cancel);
    hide();
}

void TF_PesquisaBase::Word_SearchChange() { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); }

// click() does nothing on a disabled button, so the menu item and the Enter key obey the state of
// B_OK.
void TF_PesquisaBase::OK1Click() { B_OK->click(); }
void TF_PesquisaBase::Cancela1Click() { B_Cancela->click(); }
// Calls the search directly, so F3 does not depend on whether B_Localiza is enabled.
void TF_PesquisaBase::Pesquisar1Click() { B_LocalizaClick(); }

void TF_PesquisaBase::Localizar1Click()
{
    B_LocalizaClick();
    // The search may have hidden the form, and a dialog without a grid has no grade(); focus moves
    // only when both are there.
    if (isVisible() && grade())
        grade()->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaBase::B_SairClick() { close(); }
void TF_PesquisaBase::B_SairClick2() { close(); }

void TF_PesquisaBase::teclaPrevia(QKeyEvent& key)
{
    // Takes only plain Enter. The keypad's Enter carries KeypadModifier, which is masked out so
    // that it counts as plain; Ctrl+Enter or Shift+Enter passes through untouched.
    if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter)
        || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return;
    // Accepted before the choice below, so Enter is consumed even when the matching action is
    // disabled.
    key.accept();
    // Enter searches while the search box has the focus and confirms anywhere else, which lets the
    // user type, press Enter to search and reach the grid, then press Enter again to accept the
    // row.
    if (QApplication::focusWidget() == Word_Search) {
        if (Localizar1->isEnabled())
            Localizar1->trigger();
    } else if (OK1->isEnabled()) {
        OK1->trigger();
    }
}

} // namespace forms
