// The accounting-inconsistency list.
#include "forms/TF_ProcessarContabilizacaoInconsistencia.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Format.h"
#include "platform/report/PrintDialogs.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ModalLoop.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace forms {

// Shows the recorded accounting inconsistencies in a read-only grid and prints them as a report,
// both fed by one query. The constructor sets the SQL, the grid and the report layout but does not
// open the query; ReabreConsulta does that and returns the row count, and MostraModal then shows
// the window. FormCreate prepares the company and period texts, which RelatorioBeforePrint copies
// into the report header when it is printed. The query and data source are members while the grid
// is a child widget, so the destructor has to separate them first.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(shell::LibraryContext& context,
                                                                                   QWidget* parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(context.session(), QStringLiteral("Data_Base")),
      DS_Inconsistencia(&Q_Inconsistencia), m_context(context)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(885, 560);

    B_Imprime =
        addSpeedButton(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"));
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this,
                       &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick);

    // The grid shows DESCRICAO, the first 250 characters, while the report prints DESCRICAO_ERRO,
    // which comes in through I.*. A message of 400 characters is thus cut in the grid but complete
    // in the report's field, so both columns must stay in the SELECT.
    Q_Inconsistencia.SQL().Add(QStringLiteral(
        "SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO I"));
    Q_Inconsistencia.SQL().Add(QStringLiteral("ORDER BY DATA, ESPECIE"));

    cxGrid1 = new ui::GridView(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The list is for viewing only; rows are not edited here.
    cxGrid1->setEditing(false);
    cxGrid1
        ->addColumn(QStringLiteral("cxGrid1DBTableView1CODIGO_EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                    QStringLiteral("Empresa"))
        .setFooterSummary(ui::GridSummaryKind::Count, QStringLiteral("Total:,0"));
    cxGrid1->addColumn(QStringLiteral("cxGrid1DBTableView1DATA"), QStringLiteral("DATA"), QStringLiteral("Data"))
        .setKind(ui::GridColumnKind::Date);
    cxGrid1->addColumn(QStringLiteral("cxGrid1DBTableView1CHAVE"), QStringLiteral("CHAVE"), QStringLiteral("Chave"))
        .setWidth(140);
    cxGrid1->addColumn(QStringLiteral("cxGrid1DBTableView1ESPECIE"), QStringLiteral("ESPECIE"),
                       QStringLiteral("Espécie"));
    cxGrid1->addColumn(QStringLiteral("cxGrid1DBTableView1DOCUMENTO"), QStringLiteral("DOCUMENTO"),
                       QStringLiteral("Documento"));
    cxGrid1
        ->addColumn(QStringLiteral("cxGrid1DBTableView1DESCRICAO"), QStringLiteral("DESCRICAO"),
                    QStringLiteral("Descrição"))
        .setWidth(420);
    cxGrid1->setFooterVisible(true);
    cxGrid1->setDataSource(&DS_Inconsistencia);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);
    // Comes after setWindowTitle, because the report takes its title from the window.
    CriaRelatorio();
}

// Lays out the report once: a page header with the title, company, period and column captions, and
// a detail band with one field under each caption. Called only from the constructor, since each
// call would add the bands again.
void TF_ProcessarContabilizacaoInconsistencia::CriaRelatorio()
{
    using report::ElementKind;
    Relatorio.Title = windowTitle();
    Relatorio.DataSet = &Q_Inconsistencia;
    Relatorio.PageOrientation = report::Orientation::Portrait;
    Relatorio.Margins = QMarginsF(6.35, 6.35, 6.35, 19.05);
    // Calls the virtual method, so an override in a derived class also takes effect when printing.
    Relatorio.BeforePrint = [this](report::Report&) { RelatorioBeforePrint(); };
    const QFont arial8(QStringLiteral("Arial"), 8);
    QFont bold8 = arial8;
    bold8.setBold(true);

    report::Band& header = Relatorio.addBand(report::BandKind::PageHeader, QStringLiteral("ppHeaderBand1"));
    // Read after orientation and margins are set; the lines and the last column below are sized
    // from it.
    const double width = header.Width();
    header.Height = 100;
    report::Element& title = header.addLabel(QStringLiteral("ppLabel1"),
                                             QStringLiteral("Relação Inconsistências Contabilização"), 0, 4, width);
    title.Height = 24;
    title.Alignment = Qt::AlignRight;
    title.Font = QFont(QStringLiteral("Arial"), 14, QFont::Bold);
    header.add(ElementKind::Line, QStringLiteral("ppLine1")).Top = 32;
    header.element(QStringLiteral("ppLine1"))->Width = width;
    header.addLabel(QStringLiteral("ppLabel2"), QStringLiteral("Empresa:"), 0, 40, 62).Font = bold8;
    // Created with an empty caption, since the company name is not known until FormCreate. The
    // pointer is kept so that RelatorioBeforePrint can fill it in. Starting at 66 with width - 66,
    // the label ends exactly at the right edge.
    pplbEmpresa = &header.addLabel(QStringLiteral("pplbEmpresa"), {}, 66, 40, width - 66);
    header.addLabel(QStringLiteral("ppLabel3"), QStringLiteral("Período:"), 0, 56, 62).Font = bold8;
    pplbPeriodo = &header.addLabel(QStringLiteral("pplbPeriodo"), {}, 66, 56, width - 66);
    header.add(ElementKind::Line, QStringLiteral("ppLine2")).Top = 74;
    header.element(QStringLiteral("ppLine2"))->Width = width;
    header.add(ElementKind::Line, QStringLiteral("ppLine3")).Top = 95;
    header.element(QStringLiteral("ppLine3"))->Width = width;

    report::Band& detail = Relatorio.addBand(report::BandKind::Detail, QStringLiteral("ppDetailBand1"));
    detail.Height = 15;
    // Each column title over its field.
    struct Coluna {
        const char* titulo;
        const char* campo;
        double left, width;
        ElementKind kind;
    };
    // Each column must end before the next begins: the description runs from 198 to 198 + 305 =
    // 503, and the date starts at 515. The last column takes whatever remains after 590, so the
    // band has to be wider than that. The description is a Memo because its text can be long.
    const Coluna colunas[] = {
        {"Empresa", "CODIGO_EMPRESA", 0, 60, ElementKind::DataText},
        {"Espécie", "ESPECIE", 64, 56, ElementKind::DataText},
        {"Documento", "DOCUMENTO", 124, 70, ElementKind::DataText},
        {"Descrição", "DESCRICAO_ERRO", 198, 305, ElementKind::Memo},
        {"Data", "DATA", 515, 70, ElementKind::DataText},
        {"Chave", "CHAVE", 590, width - 590, ElementKind::DataText},
    };
    for (const Coluna& c : colunas) {
        // Top 79 places the captions between the lines at 74 and 95.
        header.addLabel(QStringLiteral("ppLabel_") + c.campo, QString::fromUtf8(c.titulo), c.left, 79, c.width).Font =
            bold8;
        report::Element& e = detail.add(c.kind, QStringLiteral("ppDB_") + c.campo);
        e.DataField = QString::fromUtf8(c.campo);
        e.Left = c.left;
        e.Top = 1;
        e.Width = c.width;
        // With Top 1 the field ends at 14, inside the detail band's height of 15.
        e.Height = 13;
        e.Font = arial8;
    }
}

// The data source is destroyed as a member right after this body, but the grid only later, when
// the widget base class deletes its children. Detaching it here keeps the grid from holding a
// pointer to a destroyed object.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    cxGrid1->setDataSource(nullptr);
}

// Prepares the header texts after the base class has done its own creation work. They are computed
// once per window, so later prints reuse the same company and period.
void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = shell::RazaoSocialEmpresa(shell::EmpresaAtual().toDouble());
    const QString hoje = core::DateToStr(shell::DataHoraServidor(), m_context.formatSettings());
    // Start and end are the same day, giving a period of the form "day a day".
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

// Runs from the report's BeforePrint hook. The texts are copied this late because the layout is
// built in the constructor, before FormCreate has set them.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    pplbEmpresa->Caption = sEmpresaContabil;
    pplbPeriodo->Caption = sPeriodoContabil;
}

// Generates the report anew on each click, stamped with the context's clock, and passes the result
// to the print dialogs.
void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    report::print(Relatorio.Generate(m_context.clock().now()), m_context.printDialogs());
}

// Closes before opening so that the statement is executed again and picks up rows recorded since
// the last call. The result is the record count after reopening, 0 when nothing was recorded.
int TF_ProcessarContabilizacaoInconsistencia::ReabreConsulta()
{
    Q_Inconsistencia.Close();
    Q_Inconsistencia.Open();
    return Q_Inconsistencia.RecordCount();
}

void TF_ProcessarContabilizacaoInconsistencia::MostraModal() { ui::showModal(this); }

// Create also runs FormCreate, which a plain constructor call would not. Ownership moves from its
// pointer to the returned one, so the caller destroys the window through the interface type, which
// needs a virtual destructor there.
std::unique_ptr<shell::JanelaInconsistencias> CriaJanelaInconsistencias(shell::LibraryContext& context)
{
    return std::unique_ptr<shell::JanelaInconsistencias>(
        Create<TF_ProcessarContabilizacaoInconsistencia>(context).release());
}

} // namespace forms
