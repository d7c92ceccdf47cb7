// The lookup dialog that picks one row or several.
#include "forms/TF_PesquisaGlobal5Report.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/PesquisaSql.h"
#include "platform/core/Errors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/HourglassCursor.h"
#include "shell/LibraryContext.h"

namespace forms {

namespace {
// Runs a lookup that returns the value of one row or, in a multiple selection, of each marked row.
// The caller fills parametrosPesquisa and calls Open, which wraps the SELECT, opens it to learn
// its fields, builds the grid and starts the modal run; FormShow then searches through
// B_LocalizaClick. Marks live in the SEL field of the query's cached rows: check boxes, buttons
// and a double click write them, and Open reads them after OK. Each run ends by closing the query
// and resetting parametrosPesquisa, so it must be filled anew before every Open.
const QString campoSel = QStringLiteral("SEL");
// Upper limit of data columns in the grid; SEL and the active flag are not counted.
constexpr int colunasDeDados = 9;

bool mesmoNome(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// SEL and the active flag hold 1 for yes, as a number or as text.
bool marcado(const core::Variant& v)
{
    // Null counts as no, so a row whose active flag is Null is drawn in the inactive colour.
    if (v.isNull())
        return false;
    if (v.isNumeric())
        return v.toDouble() == 1;
    // Text must be exactly 1 after trimming: " 1 " counts, "01" does not.
    return v.toString().trimmed() == QLatin1String("1");
}

// 1 or 0 of the field's own kind.
core::Variant valorSel(const db::Field& sel, bool sim)
{
    // The same pair serves as the check values of the SEL column and as what marcaTodos writes, so
    // grid and code agree on a mark.
    if (db::isNumericType(sel.DataType()))
        return core::Variant(std::int64_t(sim ? 1 : 0));
    return core::Variant(QString(QLatin1Char(sim ? '1' : '0')));
}

// Only Null falls back to padrao; a 0 is passed on as it is.
int posicao(const core::Variant& v, int padrao)
{
    if (v.isNull())
        return padrao;
    return static_cast<int>(v.toInt64());
}

enum ModoSel { Todos, Nenhum, Inverte };
} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(shell::LibraryContext& context, QWidget* parent)
    : TF_PesquisaBase(context, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    criaPainelColunas(operadoresPesquisa());
    B_Localiza->setEnabled(false);

    auto* opcoes = new QWidget(clientArea());
    opcoes->setObjectName(QStringLiteral("pnlOpcoes"));
    auto* linha = new QHBoxLayout(opcoes);
    linha->setContentsMargins(6, 0, 6, 6);
    pnlAtivos = new QWidget(opcoes);
    pnlAtivos->setObjectName(QStringLiteral("pnlAtivos"));
    auto* ativos = new QHBoxLayout(pnlAtivos);
    ativos->setContentsMargins(0, 0, 0, 0);
    cbAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivos);
    cbAtivos->setObjectName(QStringLiteral("cbAtivos"));
    cbInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivos);
    cbInativos->setObjectName(QStringLiteral("cbInativos"));
    ativos->addWidget(cbAtivos);
    ativos->addWidget(cbInativos);
    // The clicked signal comes from the user's click and not from setChecked, so presetting the
    // boxes in FormShow starts no search.
    for (QCheckBox* box : {cbAtivos, cbInativos})
        ui::connectGuarded(box, &QCheckBox::clicked, this, &TF_PesquisaGlobal5Report::B_LocalizaClick);

    pnlSelecao = new QWidget(opcoes);
    pnlSelecao->setObjectName(QStringLiteral("pnlSelecao"));
    auto* selecao = new QHBoxLayout(pnlSelecao);
    selecao->setContentsMargins(0, 0, 0, 0);
    auto botao = [this, selecao](const char* name, const char* caption, void (TF_PesquisaGlobal5Report::*handler)()) {
        auto* b = new QPushButton(QString::fromUtf8(caption), pnlSelecao);
        b->setObjectName(QString::fromLatin1(name));
        // In a Qt dialog Enter can press an auto-default button; turning this off keeps the key
        // from changing the marks.
        b->setAutoDefault(false);
        selecao->addWidget(b);
        ui::connectGuarded(b, &QPushButton::clicked, this, handler);
        return b;
    };
    b_SelecionarTodos =
        botao("b_SelecionarTodos", "Selecionar todos", &TF_PesquisaGlobal5Report::b_SelecionarTodosClick);
    b_DesmarcarTodos = botao("b_DesmarcarTodos", "Desmarcar todos", &TF_PesquisaGlobal5Report::b_DesmarcarTodosClick);
    b_InverterSelecao =
        botao("b_InverterSelecao", "Inverter seleção", &TF_PesquisaGlobal5Report::b_InverterSelecaoClick);
    linha->addWidget(pnlAtivos);
    linha->addStretch(1);
    linha->addWidget(pnlSelecao);
    // The cast is unchecked: the base class has to give the client area a QVBoxLayout. The options
    // row is added before the grid and so lies above it.
    auto* client = static_cast<QVBoxLayout*>(clientArea()->layout());
    client->addWidget(opcoes);

    GridView1 = new ui::GridView(clientArea());
    GridView1->setObjectName(QStringLiteral("GridView1"));
    GridView1->setDataSource(&DataSource1);
    client->addWidget(GridView1, 1);
    setTabOrder(Word_Search, GridView1);
    QPalette cores = GridView1->tableView()->palette();
    // Both groups are set, so the selected row keeps its colours when the window loses the focus.
    for (QPalette::ColorGroup grupo : {QPalette::Active, QPalette::Inactive}) {
        cores.setColor(grupo, QPalette::Highlight, corSelecao());
        cores.setColor(grupo, QPalette::HighlightedText, Qt::white);
    }
    GridView1->tableView()->setPalette(cores);
    // Reads the flag by record index, so asking for a colour does not move the current row.
    // Without a flag field it returns an invalid QColor, which names no colour.
    GridView1->RecordTextColor = [this](int record) -> QColor {
        if (m_ativo.isEmpty() || !Query.Active())
            return {};
        db::Field* ativo = Query.FindField(m_ativo);
        if (!ativo)
            return {};
        return marcado(Query.recordValue(record, ativo->Index())) ? QColor(Qt::black) : corInativo();
    };
    ui::connectGuarded(GridView1, &ui::GridView::cellDoubleClicked, this, &TF_PesquisaGlobal5Report::GridView1DblClick);

    // Only SEL takes typing, and only in a multiple selection: the rows live in the query's cache.
    Query.setCachedUpdates(true);
    resetaParametros();
    resize(700, 440);
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report()
{
    // The function captures this and reads Query, a base-class member that is gone before Qt
    // deletes the child widgets, so both ties are cut here.
    GridView1->RecordTextColor = nullptr;
    GridView1->setDataSource(nullptr);
}

QColor TF_PesquisaGlobal5Report::corInativo() { return QColor(Qt::red); }

// The colour value 6956042 (blue 0x6A, green 0x24, red 0x0A).
QColor TF_PesquisaGlobal5Report::corSelecao() { return QColor(0x0A, 0x24, 0x6A); }

QWidget* TF_PesquisaGlobal5Report::grade() const { return GridView1; }

void TF_PesquisaGlobal5Report::resetaParametros()
{
    parametrosPesquisa = TParametrosPesquisa{};
    // These positions count from 1: result column 1, search column 2, operator 3.
    parametrosPesquisa.ResultField = core::Variant(std::int64_t(1));
    parametrosPesquisa.DefaultField = core::Variant(std::int64_t(2));
    parametrosPesquisa.DefaultOperator = core::Variant(std::int64_t(3));
}

QStringList TF_PesquisaGlobal5Report::Open()
{
    // Whatever way the run ends, the next one starts from the defaults on a closed query.
    struct FimDaExecucao {
        TF_PesquisaGlobal5Report& form;
        ~FimDaExecucao()
        {
            form.Query.Close();
            form.resetaParametros();
        }
    } fim{*this};

    // Works on a copy, so a change to parametrosPesquisa during the modal run does not affect this
    // run.
    const TParametrosPesquisa p = parametrosPesquisa;
    m_multipla = p.utilizaMultiplasSelecao;
    m_ativo = p.nomeCampoAtivo.trimmed();
    // This looks at the text of the statement, not at its fields: "select cod, ativo from t" gives
    // ATIVO. If the result has no such field, the check below throws.
    if (m_ativo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
        m_ativo = QStringLiteral("ATIVO");
    m_sql = p.Sql;
    // Kept in a member, because B_LocalizaClick starts every search from these lines.
    m_linhas = {QStringLiteral("SELECT T.*  FROM ("), p.Sql, QStringLiteral(") T "), QLatin1String(marcadorWhere),
                QLatin1String(marcadorOrderBy)};
    defineConsulta(m_linhas, p.Sql, {});
    // This opening, without a condition, supplies the field names needed below before the dialog
    // is shown.
    abreConsulta();

    const QStringList campos = Query.fieldNames();
    if (!m_ativo.isEmpty()) {
        // Written into the condition as it stands: only a field of the result passes.
        const auto achado =
            std::find_if(campos.begin(), campos.end(), [this](const QString& c) { return mesmoNome(c, m_ativo); });
        if (achado == campos.end())
            throw core::Error("A coluna de situação \"" + m_ativo.toStdString() + "\" não é um campo da consulta.");
        m_ativo = *achado;
    }
    preencheColunas(campos, posicao(p.DefaultField, 2), posicao(p.DefaultOperator, 3));
    // SEL and the active flag have their own controls and are not offered for the word search.
    // Counting down keeps the remaining indexes right after a removal.
    for (int i = ComboBox1->count() - 1; i >= 0; --i)
        if (mesmoNome(ComboBox1->itemText(i), campoSel) || mesmoNome(ComboBox1->itemText(i), m_ativo))
            ComboBox1->removeItem(i);
    // Holds exactly the columns left in the list, and linhaPesquisa accepts no others.
    m_campos.clear();
    for (int i = 0; i < ComboBox1->count(); ++i)
        m_campos << ComboBox1->itemText(i);

    montaColunas();
    pnlAtivos->setVisible(!m_ativo.isEmpty());
    pnlSelecao->setVisible(m_multipla);
    GridView1->setEditing(m_multipla);
    Panel1->setVisible(true);
    mostraBotao(B_Localiza, true);
    Pesquisar1->setEnabled(true);
    setProperty("Tag", 1);

    const int resultado = posicao(p.ResultField, 1);
    if (!executa() || !Query.Active() || Query.IsEmpty())
        return {};
    // Ends an edit that is still open, such as a box ticked just before OK, before the marks are
    // read.
    Query.CheckBrowseMode();
    // In a multiple selection ResultField is used as a zero-based index, otherwise it counts from
    // 1. ResultField 1 thus reads field 1 or field 0, which steps over SEL when that is the first
    // field.
    const int coluna = m_multipla ? resultado : resultado - 1;
    if (coluna < 0 || coluna >= Query.FieldCount())
        throw core::Error("A coluna de resultado " + std::to_string(resultado) + " não existe na consulta.");
    QStringList lista;
    // A single selection takes the current row. In a multiple selection a result of one row is
    // returned whether it is marked or not.
    if (!m_multipla || Query.RecordCount() == 1) {
        if (!m_multipla)
            lista << Query.Fields(coluna).AsString();
        else
            lista << Query.recordValue(0, coluna).toString();
        return lista;
    }
    db::Field* sel = Query.FindField(campoSel);
    if (!sel)
        return lista;
    // Collects in record order. When no row is marked the list stays empty, just as after Cancel.
    for (int r = 0; r < Query.RecordCount(); ++r)
        if (marcado(Query.recordValue(r, sel->Index())))
            lista << Query.recordValue(r, coluna).toString();
    return lista;
}

void TF_PesquisaGlobal5Report::montaColunas()
{
    // Rebuilt on every run, because each statement brings its own fields.
    GridView1->clearColumns();
    const QStringList campos = Query.fieldNames();
    // Added first, so the check boxes stand to the left of the data. A statement without SEL gets
    // no such column.
    if (m_multipla)
        if (db::Field* sel = Query.FindField(campoSel)) {
            ui::GridColumn& c = GridView1->addColumn(QStringLiteral("GridView1SEL"), sel->FieldName(), QString());
            c.setKind(ui::GridColumnKind::CheckBox).setCheckValues(valorSel(*sel, true), valorSel(*sel, false));
            c.setWidth(24);
        }
    int dados = 0;
    for (const QString& campo : campos) {
        if (mesmoNome(campo, campoSel) || mesmoNome(campo, m_ativo))
            continue;
        // Compares before counting up: nine fields pass with dados at 0 to 8, and the tenth ends
        // the loop.
        if (dados++ == colunasDeDados)
            break;
        GridView1->addColumn(QStringLiteral("GridView1") + campo, campo, campo).setReadOnly(true);
    }
    // The flag shows through the text colour of the row, so its own column stays hidden.
    if (!m_ativo.isEmpty())
        GridView1->addColumn(QStringLiteral("GridView1Ativo"), m_ativo, m_ativo).setReadOnly(true).setVisible(false);
}

void TF_PesquisaGlobal5Report::ajustaLarguras()
{
    // Results of up to three fields keep the widths they have.
    if (Query.FieldCount() <= 3)
        return;
    const QFontMetrics texto(GridView1->tableView()->font());
    const QFontMetrics titulo(GridView1->tableView()->horizontalHeader()->font());
    const int linhas = GridView1->ViewRowCount();
    for (const auto& coluna : GridView1->columns()) {
        if (!coluna->Visible() || coluna->Kind() == ui::GridColumnKind::CheckBox)
            continue;
        // The width is the wider of title and longest displayed text, plus 16: a title of 40 and a
        // text of 120 give 136.
        int largura = titulo.horizontalAdvance(coluna->Caption());
        for (int r = 0; r < linhas; ++r)
            largura = std::max(largura, texto.horizontalAdvance(GridView1->displayedText(r, *coluna)));
        coluna->setWidth(largura + 16);
    }
}

void TF_PesquisaGlobal5Report::FormShow()
{
    TF_PesquisaBase::FormShow();
    // Set before the search below, which reads both boxes: with an active flag, each run starts
    // with the active rows only.
    cbAtivos->setChecked(true);
    cbInativos->setChecked(false);
    Word_Search->setFocus(Qt::OtherFocusReason);
    Word_Search->selectAll();
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick()
{
    const ui::HourglassCursor hourglass;
    QString ativo;
    if (!m_ativo.isEmpty()) {
        // With neither box ticked no row could match, so the query is left as it is and the former
        // rows stay on show.
        if (!cbAtivos->isChecked() && !cbInativos->isChecked()) {
            context().dialogs().showMessage(QString::fromUtf8("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
            return;
        }
        // Both boxes ticked need no condition. With only cbInativos ticked and the flag ATIVO this
        // gives " AND ATIVO = 0 ".
        if (cbAtivos->isChecked() != cbInativos->isChecked())
            ativo = QStringLiteral(" AND ") + m_ativo
                + (cbAtivos->isChecked() ? QStringLiteral(" = 1 ") : QStringLiteral(" = 0 "));
    }
    // Goes back to the lines laid out by Open, so nothing of the previous search stays in the
    // text. It also picks the parameter name that linhaPesquisa uses, and so must come first.
    defineConsulta(m_linhas, m_sql, {});
    // The flag's part begins with AND and therefore has to follow the WHERE line from
    // linhaPesquisa.
    trocaCondicao(Query.SQL(), linhaPesquisa(m_campos) + ativo);
    abreConsulta();
    ajustaLarguras();
    // Applies to the first search from FormShow too, so a result of one row is confirmed without
    // any input.
    if (Query.RecordCount() == 1)
        B_OK->click();
    else if (Query.RecordCount() > 1)
        Query.First();
}

void TF_PesquisaGlobal5Report::marcaTodos(int modo)
{
    // Does nothing on a closed query or a result without SEL.
    db::Field* sel = Query.Active() ? Query.FindField(campoSel) : nullptr;
    if (!sel)
        return;
    Query.CheckBrowseMode();
    // On leaving, even through an exception, returns to the former row first and then switches the
    // controls on again, so the grid does not follow the cursor through the loop.
    struct VoltaAoAtual {
        db::Query& query;
        db::Bookmark atual;
        ~VoltaAoAtual()
        {
            if (query.BookmarkValid(atual))
                query.GotoBookmark(atual);
            query.EnableControls();
        }
    } volta{Query, Query.GetBookmark()};
    Query.DisableControls();
    // Covers only the records the grid shows; the marks of others stay as they are.
    for (const int record : GridView1->shownRecords()) {
        // Record indexes start at 0 and RecNo at 1, so record 0 is RecNo 1.
        Query.setRecNo(record + 1);
        // Inverte reads the mark of the row just moved to, so this must follow setRecNo.
        const bool sim = modo == Todos || (modo == Inverte && !marcado(sel->Value()));
        Query.Edit();
        sel->setValue(valorSel(*sel, sim));
        Query.Post();
    }
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() { marcaTodos(Todos); }
void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() { marcaTodos(Nenhum); }
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() { marcaTodos(Inverte); }

void TF_PesquisaGlobal5Report::GridView1DblClick(ui::GridColumn*)
{
    // Marks the current row in addition to those already marked, so that Open finds it in the
    // list. A single selection needs no mark, since Open reads the current row.
    if (m_multipla && Query.Active() && !Query.IsEmpty())
        if (db::Field* sel = Query.FindField(campoSel)) {
            Query.Edit();
            sel->setValue(valorSel(*sel, true));
            Query.Post();
        }
    B_OK->click();
}

TF_PesquisaGlobal5Report& F_PesquisaGlobal5Report(shell::LibraryContext& context)
{
    return dialogoGlobal<TF_PesquisaGlobal5Report>(context, shell::GlobalForm::F_PesquisaGlobal5Report,
                                                   "F_PesquisaGlobal5Report");
}

} // namespace forms
