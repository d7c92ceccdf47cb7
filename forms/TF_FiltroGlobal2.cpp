// The criteria filter dialog.
#include "forms/TF_FiltroGlobal2.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/PesquisaSql.h"
#include "platform/db/Params.h"
#include "platform/ui/DbComboBox.h"
#include "platform/ui/DbCtrlGrid.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ModalLoop.h"
#include "shell/LibraryContext.h"

namespace forms {

namespace {

const char* const erroCriterio = "Erro no Critério de Seleção!";

// The result is stored in a dynamic property of the form. Both buttons set it before they hide the
// dialog, so it is in place when the modal loop ends.
void setModalResult(QWidget* form, ui::DialogResult result)
{
    form->setProperty("ModalResult", static_cast<int>(result));
}

// Where the editors stand on a panel, and the column headings over them.
constexpr int panelHeight = 28;
// The boxes are laid out with gaps of 4: the first ends at 4 + 46 = 50 and the next starts at 54,
// that one ends at 224 and the next starts at 228, and so on to 476. The height, 3 + 22 = 25, fits
// the panel's 28. A change in one width moves all the boxes to its right.
const QRect conectorBox(4, 3, 46, 22);
const QRect campoBox(54, 3, 170, 22);
const QRect operadorBox(228, 3, 110, 22);
const QRect valor1Box(342, 3, 130, 22);
const QRect valor2Box(476, 3, 130, 22);

// A marker on the very first line counts as absent.
int ultimaLinha(const QStringList& linhas, const char* marcador)
{
    // The search runs from the end and stops before index 0. An empty list starts at -1, skips the
    // loop and gives -1 too.
    for (int i = static_cast<int>(linhas.size()) - 1; i > 0; --i)
        if (linhas[i].contains(QLatin1String(marcador), Qt::CaseInsensitive))
            return i;
    return -1;
}

} // namespace

// QryTeste uses the same session and database as the browse form's list, so a statement can be
// tried there while the list itself stays open.
TF_FiltroGlobal2::TF_FiltroGlobal2(shell::LibraryContext& context, QWidget* parent)
    : TF_Global_Form5(parent), DS_Criterio(&Q_Criterio), QryTeste(context.session(), QStringLiteral("Data_Base")),
      m_context(context)
{
    setObjectName(QStringLiteral("F_FiltroGlobal2"));
    setWindowTitle(QStringLiteral("Filtro"));

    defineTabelaCriterios(Q_Criterio, Upd_Criterio);
    // Set before the table has rows, so that inserted criteria start with the defaults of
    // Q_CriterioAfterInsert.
    Q_Criterio.AfterInsert = [this](db::Dataset& ds) { Q_CriterioAfterInsert(ds); };

    B_OK = addSpeedButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QString());
    B_Cancela = addSpeedButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString());
    ui::connectGuarded(B_OK, &QToolButton::clicked, this, &TF_FiltroGlobal2::B_OK1Click);
    ui::connectGuarded(B_Cancela, &QToolButton::clicked, this, &TF_FiltroGlobal2::B_Cancela1Click);
    // Esc leaves as Cancel does (an open drop-down list takes its own Esc first).
    auto* sair = new QAction(this);
    sair->setObjectName(QStringLiteral("Cancela1"));
    sair->setShortcut(QKeySequence(Qt::Key_Escape));
    sair->setShortcutContext(Qt::WindowShortcut);
    addAction(sair);
    connect(sair, &QAction::triggered, B_Cancela, &QToolButton::click);

    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    Label_Criterio = new QLabel(QStringLiteral("Critério de Seleção"), clientArea());
    Label_Criterio->setObjectName(QStringLiteral("Label_Criterio"));
    QFont negrito = Label_Criterio->font();
    negrito.setBold(true);
    Label_Criterio->setFont(negrito);
    layout->addWidget(Label_Criterio);

    auto* titulos = new QWidget(clientArea());
    titulos->setObjectName(QStringLiteral("Panel_Titulos"));
    titulos->setFixedHeight(16);
    auto titulo = [&](const char* nome, const char* texto, const QRect& sobre) {
        auto* label = new QLabel(QString::fromUtf8(texto), titulos);
        label->setObjectName(QLatin1String(nome));
        label->move(sobre.left() + 1, 0);
        return label;
    };
    Label_Campo = titulo("Label_Campo", "Campo", campoBox);
    Label_Operador = titulo("Label_Operador", "Operador", operadorBox);
    Label_Valor = titulo("Label_Valor", "Valor", valor1Box);
    layout->addWidget(titulos);

    DBCtrlGrid1 = new ui::DbCtrlGrid(clientArea());
    DBCtrlGrid1->setObjectName(QStringLiteral("DBCtrlGrid1"));
    DBCtrlGrid1->setPanelHeight(panelHeight);
    DBCtrlGrid1->setRowCount(8);
    // QRect::right() is left + width - 1, so the minimum is 476 + 130 - 1 + 28 = 633.
    DBCtrlGrid1->setMinimumWidth(valor2Box.right() + 28); // the editors and the scroll bar
    layout->addWidget(DBCtrlGrid1, 1);

    // The editors are children of the grid's edit panel and exist once, not once per criterion:
    // what they show and change is the current row of Q_Criterio.
    QWidget* painel = DBCtrlGrid1->editPanel();
    auto combo = [&](const char* nome, const char* campo, const QRect& onde) {
        auto* c = new ui::DbComboBox(painel);
        c->setObjectName(QLatin1String(nome));
        c->setGeometry(onde);
        c->setDataSource(&DS_Criterio);
        c->setDataField(QLatin1String(campo));
        return c;
    };
    DBComboBox3 = combo("DBComboBox3", "CONECTOR", conectorBox);
    DBComboBox3->setItems({QStringLiteral("E"), QStringLiteral("OU")});
    DBComboBox1 = combo("DBComboBox1", "CAMPO", campoBox);
    DBComboBox2 = combo("DBComboBox2", "OPERADOR", operadorBox);
    DBComboBox2->setSorted(true);
    DBComboBox2->setItems(operadoresFiltro());
    auto edit = [&](const char* nome, const char* campo, const QRect& onde) {
        auto* e = new ui::DbEdit(painel);
        e->setObjectName(QLatin1String(nome));
        e->setGeometry(onde);
        e->setDataSource(&DS_Criterio);
        e->setDataField(QLatin1String(campo));
        // The dialog watches both value editors, since eventFilter decides whether they may be
        // written to according to the row's operator.
        e->installEventFilter(this);
        return e;
    };
    DBEdit1 = edit("DBEdit1", "VALOR1", valor1Box);
    DBEdit2 = edit("DBEdit2", "VALOR2", valor2Box);
    DBCtrlGrid1->setDataSource(&DS_Criterio);
    ui::connectGuarded(DBComboBox2, &ui::DbComboBox::changed, this, &TF_FiltroGlobal2::DBComboBox2Change);

    auto* rodape = new QHBoxLayout;
    DBNavigator1 = new ui::DbNavigator(clientArea());
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setDataSource(&DS_Criterio);
    rodape->addWidget(DBNavigator1);
    rodape->addStretch(1);
    layout->addLayout(rodape);

    // Fixed only after all the controls are in the layout, because sizeHint() depends on them.
    setFixedSize(sizeHint());
}

// The child widgets are deleted by the QWidget destructor, which runs after this class's members
// are gone. Without detaching them here they would still point to DS_Criterio, a destroyed member.
// A new data-bound editor must be added to this list.
TF_FiltroGlobal2::~TF_FiltroGlobal2()
{
    // The editors follow the criteria table: they go first.
    DBCtrlGrid1->setDataSource(nullptr);
    DBNavigator1->setDataSource(nullptr);
    for (auto* c : {DBComboBox1, DBComboBox2, DBComboBox3})
        c->setDataSource(nullptr);
    DBEdit1->setDataSource(nullptr);
    DBEdit2->setDataSource(nullptr);
}

// ---------------------------------------------------------------- row editing

QString TF_FiltroGlobal2::operadorAtual()
{
    // A closed or empty table gives an empty operator, which equals neither NULO nor ENTRE:
    // DBEdit1 is then writable and DBEdit2 read-only.
    if (!Q_Criterio.Active() || Q_Criterio.IsEmpty())
        return {};
    return Q_Criterio.FieldByName(QStringLiteral("OPERADOR")).AsString().trimmed();
}

void TF_FiltroGlobal2::Q_CriterioAfterInsert(db::Dataset& DataSet)
{
    DataSet.FieldByName(QStringLiteral("CONECTOR")).setAsString(QStringLiteral("E"));
    DataSet.FieldByName(QStringLiteral("OPERADOR")).setAsString(QStringLiteral("IGUAL"));
    // CAMPO gets the list's first column only when the box has no column selected.
    if (DBComboBox1->currentIndex() < 0)
        DataSet.FieldByName(QStringLiteral("CAMPO")).setAsString(CampoDefault);
}

void TF_FiltroGlobal2::DBComboBox2Change()
{
    const QString op = DBComboBox2->currentText();
    // ENTRE needs both values, so the row is left alone. For the other operators the second value
    // goes, and for NULO the first as well: 10 and 20 under ENTRE become just 10 under IGUAL and
    // nothing under NULO. Leftovers would otherwise stay in the criterion.
    if (op == QLatin1String("ENTRE"))
        return;
    // The row must be in edit state before its fields can be cleared.
    Q_Criterio.Edit();
    if (op == QLatin1String("NULO"))
        Q_Criterio.FieldByName(QStringLiteral("VALOR1")).Clear();
    Q_Criterio.FieldByName(QStringLiteral("VALOR2")).Clear();
}

void TF_FiltroGlobal2::DBEdit1Click()
{
    const bool nulo = operadorAtual() == QLatin1String("NULO");
    DBEdit1->setReadOnly(nulo);
    DBEdit1->setCursor(nulo ? Qt::ForbiddenCursor : Qt::IBeamCursor);
}

void TF_FiltroGlobal2::DBEdit2Click()
{
    const bool entre = operadorAtual() == QLatin1String("ENTRE");
    DBEdit2->setReadOnly(!entre);
    DBEdit2->setCursor(entre ? Qt::IBeamCursor : Qt::ForbiddenCursor);
}

bool TF_FiltroGlobal2::eventFilter(QObject* watched, QEvent* event)
{
    // DBEdit2 is also checked on gaining focus, so reaching it with the Tab key updates its state
    // before anything is typed. The events are not consumed here; they go on to the base class and
    // the editor still reacts to them.
    const QEvent::Type t = event->type();
    if (watched == DBEdit1 && t == QEvent::MouseButtonPress)
        ui::guarded(this, [this] { DBEdit1Click(); });
    else if (watched == DBEdit2
             && (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick || t == QEvent::FocusIn))
        ui::guarded(this, [this] { DBEdit2Click(); });
    return TF_Global_Form5::eventFilter(watched, event);
}

// ---------------------------------------------------------------- buttons

void TF_FiltroGlobal2::B_OK1Click()
{
    // A value a column cannot take is said with the column's caption, and the dialog stays with
    // the criteria as typed, for the user to mend.
    if (m_lista) {
        // Posts the row being edited, so criterios() reads what the user sees. m_lista is set only
        // while Filtro shows the dialog; without it there are no columns to check against and the
        // button simply closes.
        Q_Criterio.CheckBrowseMode();
        try {
            // A trial run: the result is dropped and only the exceptions matter. The fixed prefix
            // is enough here because the condition is not executed; Filtro builds it again with a
            // prefix that is free in the list's text. A CriterioInvalido lets the dialog close,
            // and that second build raises it again and shows the message.
            montaCondicao(criterios(), *m_lista, QStringLiteral("FILTRO"));
        } catch (const ValorInvalido& e) {
            m_context.dialogs().messageDlg(QString::fromUtf8(e.what()), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
            return;
        } catch (const CriterioInvalido&) {
            // Said once the dialog is left, and the list kept as it was.
        }
    }
    setModalResult(this, ui::DialogResult::Ok);
    hide();
}

std::vector<Criterio> TF_FiltroGlobal2::criterios()
{
    std::vector<Criterio> lidos;
    if (!Q_Criterio.Active())
        return lidos;
    // Values are read by record number and field index, so the table's current row, and with it
    // the editors, does not move while the user is still in the dialog.
    auto coluna = [this](int registro, const char* nome) {
        return Q_Criterio.recordValue(registro, Q_Criterio.FieldByName(QLatin1String(nome)).Index()).toString();
    };
    for (int r = 0; r < Q_Criterio.RecordCount(); ++r)
        lidos.push_back({coluna(r, "CONECTOR"), coluna(r, "CAMPO"), coluna(r, "OPERADOR"), coluna(r, "VALOR1"),
                         coluna(r, "VALOR2")});
    return lidos;
}

void TF_FiltroGlobal2::B_Cancela1Click()
{
    // The edited rows stay in the dialog's own table. OK remains false, so the caller does not
    // copy them back.
    setModalResult(this, ui::DialogResult::Cancel);
    hide();
}

// ---------------------------------------------------------------- the filter

void TF_FiltroGlobal2::Filtro(db::Query& lista)
{
    // The list has to be open for its field names and captions to be known.
    if (!lista.Active())
        lista.Open();
    // The columns by their captions; the criterion keeps the column's name.
    const QStringList campos = lista.fieldNames();
    QStringList titulos;
    for (const QString& campo : campos)
        titulos << lista.FieldByName(campo).DisplayLabel();
    // Makes equal captions distinct. With two columns captioned Nome, fields A1 and B1, the first
    // finds a count of 2 and becomes "Nome (A1)"; the second then finds a count of 1 and keeps
    // "Nome".
    for (int i = 0; i < titulos.size(); ++i)
        if (titulos.count(titulos[i]) > 1)
            titulos[i] += QStringLiteral(" (") + campos[i] + QLatin1Char(')');
    DBComboBox1->setItems(titulos, campos);
    CampoDefault = campos.value(0);

    // ParametersValues and m_parametros run in parallel, with the same index for the same
    // parameter. They are saved now because the SQL text changes later and restauraParametros has
    // to put the values back.
    ParametersValues.clear();
    m_parametros.clear();
    for (int i = 0; i < lista.ParamCount(); ++i) {
        const db::Param& p = lista.params().Items(i);
        ParametersValues.push_back(p.Value());
        m_parametros.push_back({p.Name(), p.DataType()});
    }
    // The destructor clears the saved state on every way out, exceptions included, so m_lista
    // cannot outlive the call and point to a list that is gone.
    struct Esquece {
        TF_FiltroGlobal2& f;
        ~Esquece()
        {
            f.ParametersValues.clear();
            f.m_parametros.clear();
            f.m_valores.clear();
            f.m_lista = nullptr;
        }
    } esquece{*this};

    QStringList linhas = lista.SQL().lines();
    if (!Q_Criterio.Active())
        Q_Criterio.Open();
    Q_Criterio.First();
    // False from here on; only the end of aplica sets it to true, so each early return reports a
    // filter that was not applied.
    OK = false;

    const int b = ultimaLinha(linhas, marcadorWhere);
    const int n = ultimaLinha(linhas, marcadorOrderBy);
    QStringList ordem;
    if (n >= 0) {
        ordem = linhas.mid(n);
        linhas = linhas.mid(0, n);
    }
    // A WHERE marker below the ORDER BY marker has already gone into ordem, and its index is then
    // beyond the shortened text.
    if (b >= 0 && b < linhas.size())
        linhas = linhas.mid(0, b);
    // The list's own parameters, which the condition's names must not meet.
    const QStringList usados = db::parseParamNames((linhas + ordem).join(QLatin1Char('\n')));

    // Preset to Cancel, so closing the window without either button counts as cancelling.
    setModalResult(this, ui::DialogResult::Cancel);
    m_lista = &lista;
    const ui::DialogResult resultado = ui::showModal(this);
    m_lista = nullptr;
    if (resultado != ui::DialogResult::Ok)
        return;
    // A value still being typed reaches its row.
    Q_Criterio.CheckBrowseMode();
    CondicaoFiltro condicao;
    try {
        // Any failure up to this point returns before the list is touched: it keeps its text, its
        // rows and its parameters.
        condicao = montaCondicao(criterios(), lista, prefixoLivre(usados));
    } catch (const ValorInvalido& e) {
        m_context.dialogs().messageDlg(QString::fromUtf8(e.what()), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return;
    } catch (const CriterioInvalido&) {
        m_context.dialogs().messageDlg(QString::fromUtf8(erroCriterio), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return;
    }
    m_valores = condicao.valores;
    // TestaFiltro needs to know whether the text ends in a condition, to choose between AND and
    // WHERE for its extra line.
    m_temCondicao = !condicao.linhas.isEmpty();
    aplica(lista, linhas + condicao.linhas, ordem, usados);
}

void TF_FiltroGlobal2::aplica(db::Query& lista, const QStringList& linhas, const QStringList& ordem,
                              const QStringList& usados)
{
    // The candidate is tried first in QryTeste, without the ordering clause. If it fails there,
    // the list has not been closed and the user keeps the rows on screen.
    QryTeste.Close();
    QryTeste.SQL().setText(linhas.join(QLatin1Char('\n')));
    if (!TestaFiltro(QryTeste)) {
        m_context.dialogs().messageDlg(QString::fromUtf8(erroCriterio), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return;
    }
    const QString anterior = lista.SQL().Text();
    lista.SQL().setText((linhas + ordem).join(QLatin1Char('\n')));
    // The list's own parameters come back first, then the new condition's values are bound. usados
    // leaves out the parameters of a previous filter, so their old values do not reach the new
    // condition.
    restauraParametros(lista, usados);
    ligaValores(lista, m_valores);
    try {
        lista.Open();
    } catch (const std::exception&) {
        // Refused after all: the list goes back to what it was.
        lista.SQL().setText(anterior);
        // The old text may hold a previous filter's condition, so the names are parsed from it
        // again; usados would miss those parameters. If this reopening fails too, the list stays
        // closed and the message is still shown.
        restauraParametros(lista, db::parseParamNames(anterior));
        try {
            lista.Open();
        } catch (const std::exception&) {
        }
        m_context.dialogs().messageDlg(QString::fromUtf8(erroCriterio), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return;
    }
    OK = true;
}

bool TF_FiltroGlobal2::TestaFiltro(db::Query& query)
{
    // 1 = 0 is false for every row: the open is meant to have the database check the statement and
    // its parameters, not to load the list. The line continues an existing condition with AND, or
    // starts one with WHERE.
    query.SQL().Add(m_temCondicao ? QStringLiteral("AND 1 = 0") : QStringLiteral("WHERE 1 = 0"));
    restauraParametros(query, db::parseParamNames(query.SQL().Text()));
    bool aberta = false;
    try {
        // Binding is inside the try block, so a value that cannot be bound counts as a failed test
        // just like a refused statement.
        ligaValores(query, m_valores);
        query.Open();
        aberta = query.Active();
    } catch (const std::exception&) {
        aberta = false;
    }
    query.Close();
    return aberta;
}

void TF_FiltroGlobal2::restauraParametros(db::Query& query, const QStringList& nomes)
{
    // Parameters whose names are not in nomes, or that the query does not have, are skipped
    // silently. Names are compared without regard to case. This must run after the query's text is
    // set, because it looks the parameters up in the query as it now stands.
    for (std::size_t i = 0; i < m_parametros.size(); ++i) {
        if (!nomes.contains(m_parametros[i].nome, Qt::CaseInsensitive))
            continue;
        if (db::Param* p = query.params().FindParam(m_parametros[i].nome)) {
            p->setDataType(m_parametros[i].tipo);
            p->setValue(ParametersValues[i]);
        }
    }
}

} // namespace forms
