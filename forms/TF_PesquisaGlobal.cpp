// The lookup dialog on a query of the caller's own.
#include "forms/TF_PesquisaGlobal.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "forms/PesquisaSql.h"
#include "platform/core/Errors.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/Guard.h"
#include "platform/ui/HourglassCursor.h"
#include "shell/LibraryContext.h"

namespace forms {

namespace {
// Runs a modal lookup over a statement the caller has already put into Query. Open sets up the
// controls and starts the modal run, FormShow makes the first search with an empty text, and
// B_LocalizaClick closes the query, binds the pattern to WordSearch and opens it again. After OK
// the current row is copied into m_resultados, from which GetResults answers once the query is
// closed. A title click goes to OrdenaGrid, which rewrites the statement and carries the parameter
// values across the change of text.
const QString parametroPesquisa = QStringLiteral("WordSearch");

struct ValorParametro {
    QString nome;
    db::FieldType tipo;
    core::Variant valor;
};

// Copies by value, so the list stays usable whatever a new SQL text does to the parameters of the
// query.
std::vector<ValorParametro> copiaParametros(db::Query& query)
{
    std::vector<ValorParametro> copia;
    for (int i = 0; i < query.ParamCount(); ++i) {
        const db::Param& p = query.params().Items(i);
        copia.push_back({p.Name(), p.DataType(), p.Value()});
    }
    return copia;
}

// Matches by name, so a parameter the present text does not have is skipped and the order in the
// list does not matter.
void devolveParametros(db::Query& query, const std::vector<ValorParametro>& copia)
{
    for (const ValorParametro& v : copia)
        if (db::Param* p = query.params().FindParam(v.nome)) {
            p->setDataType(v.tipo);
            p->setValue(v.valor);
        }
}
} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(shell::LibraryContext& context, QWidget* parent)
    : TF_PesquisaBase(context, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"), parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    auto radio = [this](const char* name, const char* caption) {
        auto* r = new QRadioButton(QString::fromUtf8(caption), Panel1);
        r->setObjectName(QString::fromLatin1(name));
        linhaPainel()->addWidget(r);
        return r;
    };
    RadioConteudo = radio("RadioConteudo", "Conteúdo");
    RadioIniciado = radio("RadioIniciado", "Iniciado por");
    RadioFinalizado = radio("RadioFinalizado", "Finalizado por");
    RadioConteudo->setChecked(true);
    {
        // Without the blocker the change signal could start the search handler while the dialog is
        // still being built and DBGrid1 does not exist yet.
        const QSignalBlocker quiet(Word_Search);
        Word_Search->setText(QStringLiteral("%"));
    }
    // An empty text is a valid search here, and this class's Word_SearchChange does not touch the
    // button.
    B_Localiza->setEnabled(true);

    DBGrid1 = criaGrade();
    ui::connectGuarded(DBGrid1, &ui::DbGrid::titleClicked, this, &TF_PesquisaGlobal::DBGrid1TitleClick);
    ui::connectGuarded(DBGrid1, &ui::DbGrid::doubleClicked, this, &TF_PesquisaGlobal::DBGrid1DblClick);
}

// DataSource1 is a member of the base class and is destroyed before Qt deletes the child widgets,
// so the grid lets go of it here.
TF_PesquisaGlobal::~TF_PesquisaGlobal() { DBGrid1->setDataSource(nullptr); }

QWidget* TF_PesquisaGlobal::grade() const { return DBGrid1; }

core::Variant TF_PesquisaGlobal::Open()
{
    // Closes the query on every way out, after the return value has been built.
    struct FechaAoSair {
        db::Query& query;
        ~FechaAoSair() { query.Close(); }
    } fecha{Query};
    // Cleared first, so a cancelled run leaves nothing of the run before it in GetResults.
    m_resultados.clear();
    Panel1->setVisible(WordSearch);
    mostraBotao(B_Localiza, WordSearch);
    Pesquisar1->setEnabled(WordSearch);
    setProperty("Tag", WordSearch ? 1 : 0);
    if (!executa() || !Query.Active() || Query.IsEmpty())
        return {};
    for (int i = 0; i < Query.FieldCount(); ++i)
        m_resultados.push_back(Query.Fields(i).Value());
    return GetResults(ResultField);
}

core::Variant TF_PesquisaGlobal::GetResults(int index) const
{
    // With three columns 1 to 3 are valid; 0, the initial ResultField, and 4 give Null.
    if (index < 1 || index > static_cast<int>(m_resultados.size()))
        return {};
    return m_resultados[static_cast<std::size_t>(index - 1)];
}

void TF_PesquisaGlobal::FormShow()
{
    TF_PesquisaBase::FormShow();
    // Emptying the box is the first search: every row.
    {
        // Blocked so that clearing the box does not search by itself; the call below is the one
        // first search.
        const QSignalBlocker quiet(Word_Search);
        Word_Search->clear();
    }
    B_LocalizaClick();
    if (WordSearch)
        Word_Search->setFocus(Qt::OtherFocusReason);
    else
        DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal::B_LocalizaClick()
{
    const ui::HourglassCursor hourglass;
    const QString texto = Word_Search->text().trimmed().toUpper();
    // For " ana " this gives "%ANA%", or "ANA%" and "%ANA" for the other two kinds. An empty text
    // gives "%%" or "%".
    QString padrao = QLatin1Char('%') + texto + QLatin1Char('%');
    if (RadioIniciado->isChecked())
        padrao = texto + QLatin1Char('%');
    else if (RadioFinalizado->isChecked())
        padrao = QLatin1Char('%') + texto;
    Query.Close();
    // A statement without this parameter simply opens unfiltered.
    if (db::Param* p = Query.params().FindParam(parametroPesquisa))
        p->setAsString(padrao);
    Query.Open();
}

void TF_PesquisaGlobal::Word_SearchChange()
{
    // The query is the caller's until the dialog shows it.
    if (isVisible())
        B_LocalizaClick();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(ui::GridColumn* Column)
{
    if (Column)
        OrdenaGrid(context().dialogs(), *DBGrid1, *Column);
}

void TF_PesquisaGlobal::DBGrid1DblClick() { B_OK->click(); }

void OrdenaGrid(ui::Dialogs& dialogs, ui::DbGrid& grid, ui::GridColumn& column)
{
    auto* query = dynamic_cast<db::Query*>(grid.dataSet());
    if (!query)
        return;
    const ui::HourglassCursor hourglass;
    // Taken before the text changes, because the catch block needs both the old text and its
    // values.
    const QString antigo = query->SQL().Text();
    const std::vector<ValorParametro> parametros = copiaParametros(*query);
    try {
        query->SQL().setText(textoOrdenaGrid(antigo, column.FieldName()));
        // Must come before Open, which runs the statement with these values.
        devolveParametros(*query, parametros);
        query->Close();
        query->Open();
    } catch (const std::exception&) {
        dialogs.messageDlg(QStringLiteral("Erro no filtro!"), ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        query->SQL().setText(antigo);
        devolveParametros(*query, parametros);
        query->Close();
        // An error in this second opening is not caught here and reaches the caller.
        query->Open();
    }
}

TF_PesquisaGlobal& F_PesquisaGlobal(shell::LibraryContext& context)
{
    return dialogoGlobal<TF_PesquisaGlobal>(context, shell::GlobalForm::F_PesquisaGlobal, "F_PesquisaGlobal");
}

} // namespace forms
