// The accounting-inconsistency list.
#include "forms/TF_ProcessarContabilizacaoInconsistencia.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "platform/core/Errors.h"
#include "platform/core/Format.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/ModalLoop.h"
#include "shell/LibraryContext.h"
#include "shell/U_KAVRO.h"

namespace forms {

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

    Q_Inconsistencia.SQL().Add(QStringLiteral(
        "SELECT I.*, SUBSTR(I.DESCRICAO_ERRO, 1, 250) DESCRICAO FROM KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO I"));
    Q_Inconsistencia.SQL().Add(QStringLiteral("ORDER BY DATA, ESPECIE"));

    cxGrid1 = new ui::GridView(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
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
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    cxGrid1->setDataSource(nullptr);
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = shell::RazaoSocialEmpresa(shell::EmpresaAtual().toDouble());
    const QString hoje = core::DateToStr(shell::DataHoraServidor(), m_context.formatSettings());
    sPeriodoContabil = hoje + QStringLiteral(" a ") + hoje;
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    Relatorio.pplbEmpresa = sEmpresaContabil;
    Relatorio.pplbPeriodo = sPeriodoContabil;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    Relatorio.DeviceType = QStringLiteral("Printer");
    RelatorioBeforePrint();
    if (!Imprime)
        throw core::Error("A impressão de relatórios não está disponível nesta versão.");
    Imprime(Relatorio, Q_Inconsistencia);
}

int TF_ProcessarContabilizacaoInconsistencia::ReabreConsulta()
{
    Q_Inconsistencia.Close();
    Q_Inconsistencia.Open();
    return Q_Inconsistencia.RecordCount();
}

void TF_ProcessarContabilizacaoInconsistencia::MostraModal() { ui::showModal(this); }

std::unique_ptr<shell::JanelaInconsistencias> CriaJanelaInconsistencias(shell::LibraryContext& context)
{
    return std::unique_ptr<shell::JanelaInconsistencias>(
        Create<TF_ProcessarContabilizacaoInconsistencia>(context).release());
}

} // namespace forms
