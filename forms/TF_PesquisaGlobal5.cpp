// The lookup dialog of the apportionment forms.
#include "forms/TF_PesquisaGlobal5.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "forms/PesquisaSql.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/Guard.h"
#include "platform/ui/HourglassCursor.h"
#include "shell/LibraryContext.h"

namespace forms {

namespace {
// Shows a caller's SELECT as an inner query and returns one column of the chosen row. Open lays
// out the statement with marker lines, and executaPesquisa opens it, sets up the panel and runs
// the dialog. While it is shown, a search replaces the condition and a title click the order in
// the text of Query, and abreConsulta opens it again with the values bound. The options in
// m_variante let a derived form change the operators, the automatic pick and the handling of
// ROWID.
TF_PesquisaGlobal5::Variante variante5()
{
    TF_PesquisaGlobal5::Variante v;
    v.operadores = operadoresPesquisa();
    return v;
}

bool isRowid(const QString& name) { return name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0; }

// Closes the query when the run ends, whatever way.
struct FechaAoSair {
    db::Query& query;
    ~FechaAoSair() { query.Close(); }
};
} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(shell::LibraryContext& context, QWidget* parent)
    : TF_PesquisaGlobal5(context, variante5(), parent)
{
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(shell::LibraryContext& context, const Variante& variante, QWidget* parent)
    : TF_PesquisaBase(context, variante.botaoPesquisa, variante.legendaPesquisa, parent), m_variante(variante)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    criaPainelColunas(m_variante.operadores);
    // With buscaSegueTexto the button waits for the first text; without it the button stays
    // enabled, because Word_SearchChange then does nothing.
    B_Localiza->setEnabled(!m_variante.buscaSegueTexto);

    DBGrid1 = criaGrade();
    ui::connectGuarded(DBGrid1, &ui::DbGrid::titleClicked, this, &TF_PesquisaGlobal5::DBGrid1TitleClick);
    ui::connectGuarded(DBGrid1, &ui::DbGrid::doubleClicked, this, &TF_PesquisaGlobal5::DBGrid1DblClick);
    // Hooked to the query, so ROWID is hidden again after the first opening, each search and each
    // title click.
    Query.AfterOpen = [this](db::Dataset&) { QueryAfterOpen(); };
}

// The grid must drop DataSource1 before that base-class member is destroyed, since Qt deletes
// child widgets later.
TF_PesquisaGlobal5::~TF_PesquisaGlobal5() { DBGrid1->setDataSource(nullptr); }

QWidget* TF_PesquisaGlobal5::grade() const { return DBGrid1; }

core::Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                       pgStyle Style, const QString& OrderField, ValoresParametros Valores)
{
    QStringList linhas = {QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(")"), QLatin1String(marcadorWhere),
                          QLatin1String(marcadorOrderBy)};
    // An empty name adds no line, which leaves the order to the database.
    if (!OrderField.isEmpty())
        linhas << QStringLiteral("ORDER BY ") + nomeEntreAspas(OrderField.trimmed());
    return executaPesquisa(linhas, SQL, ResultField, DefaultField, DefaultOperator, Style, std::move(Valores));
}

core::Variant TF_PesquisaGlobal5::executaPesquisa(const QStringList& linhas, const QString& SQL, int ResultField,
                                                  int DefaultField, int DefaultOperator, pgStyle Style,
                                                  ValoresParametros Valores)
{
    // Stands before the first opening, so a statement the database refuses also ends with a closed
    // query.
    const FechaAoSair fecha{Query};
    defineConsulta(linhas, SQL, std::move(Valores));
    // Opened before the panel is filled, because the column list comes from the fields of the
    // result.
    abreConsulta();
    if (Style == pgWordSearch) {
        mostraBotao(B_Localiza, true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        preencheColunas(Query.fieldNames(), DefaultField, DefaultOperator);
        // Counts down, so removing entry 2 shifts only entries that have already been tested.
        if (m_variante.escondeRowid)
            for (int i = ComboBox1->count() - 1; i >= 0; --i)
                if (isRowid(ComboBox1->itemText(i)))
                    ComboBox1->removeItem(i);
        // The search needs a column from the list, so the first one steps in when none is
        // selected.
        if (ComboBox1->currentIndex() < 0 && ComboBox1->count() > 0)
            ComboBox1->setCurrentIndex(0);
        // FormShow reads Tag to choose between the search box and the grid for the focus.
        setProperty("Tag", 1);
    } else {
        mostraBotao(B_Localiza, false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        setProperty("Tag", 0);
    }
    if (!executa() || !Query.Active() || Query.IsEmpty())
        return {};
    // ResultField 1 reads Fields(0). The value is taken before fecha closes the query.
    return Query.Fields(ResultField - 1).Value();
}

void TF_PesquisaGlobal5::FormShow()
{
    TF_PesquisaBase::FormShow();
    if (property("Tag").toInt() == 1) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen()
{
    if (!m_variante.escondeRowid)
        return;
    for (int i = 0; i < DBGrid1->ColumnCount(); ++i)
        if (isRowid(DBGrid1->Columns(i).FieldName()))
            DBGrid1->Columns(i).setVisible(false);
}

void TF_PesquisaGlobal5::B_LocalizaClick()
{
    const ui::HourglassCursor hourglass;
    QStringList campos = Query.fieldNames();
    // linhaPesquisa also sets the search value that abreConsulta binds, so it has to run before
    // the reopening.
    trocaCondicao(Query.SQL(), linhaPesquisa(campos));
    abreConsulta();
    // A single hit ends the dialog with OK on that row; with no hit the dialog stays open for
    // another search.
    if (m_variante.escolheUnico && Query.RecordCount() == 1)
        B_OK->click();
    else if (Query.RecordCount() > 1)
        Query.First();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(ui::GridColumn* Column)
{
    if (!Column)
        return;
    const ui::HourglassCursor hourglass;
    trocaOrdem(Query.SQL(), Column->FieldName());
    abreConsulta();
}

void TF_PesquisaGlobal5::DBGrid1DblClick() { B_OK->click(); }

void TF_PesquisaGlobal5::Word_SearchChange()
{
    if (m_variante.buscaSegueTexto)
        TF_PesquisaBase::Word_SearchChange();
}

TF_PesquisaGlobal5& F_PesquisaGlobal5(shell::LibraryContext& context)
{
    return dialogoGlobal<TF_PesquisaGlobal5>(context, shell::GlobalForm::F_PesquisaGlobal5, "F_PesquisaGlobal5");
}

} // namespace forms
