#pragma once
// The list of the accounting-posting inconsistencies a failed online posting recorded, shown by
// the error dialog, with its printed report.
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "forms/TF_Single_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "shell/TF_Erro.h"

class QToolButton;

namespace shell {
class LibraryContext;
}
namespace ui {
class GridView;
}

namespace forms {

/// What the report `Relatorio` prints: page, header labels, column titles and the detail fields,
/// on the window's query. The banded-report layer draws it; until it exists printing goes
/// through the ImprimeRelatorio seam.
struct RelatorioInconsistencia {
    QString Titulo = QStringLiteral("Relação Inconsistências Contabilização");
    QString PaperName = QStringLiteral("A4");
    bool Retrato = true;
    // Margins in millimetres.
    double MargemEsquerda = 6.35, MargemDireita = 6.35, MargemSuperior = 6.35, MargemInferior = 19.05;
    /// "Screen" by default; "Printer" when the print button runs it.
    QString DeviceType = QStringLiteral("Screen");
    QString pplbEmpresa;
    QString pplbPeriodo;
    QStringList TitulosColunas{QStringLiteral("Empresa"),   QStringLiteral("Espécie"), QStringLiteral("Documento"),
                               QStringLiteral("Descrição"), QStringLiteral("Data"),    QStringLiteral("Chave")};
    /// Detail band: these fields, then DESCRICAO_ERRO as a memo that stretches the band (Arial 8).
    QStringList CamposDetalhe{QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("ESPECIE"), QStringLiteral("DATA"),
                              QStringLiteral("CHAVE"), QStringLiteral("DOCUMENTO")};
    QString CampoMemo = QStringLiteral("DESCRICAO_ERRO");
};

/// Prints the report over the rows of `dados` (the report layer shows its print dialog).
using ImprimeRelatorio = std::function<void(const RelatorioInconsistencia& relatorio, db::Dataset& dados)>;

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5, public shell::JanelaInconsistencias {
    Q_OBJECT
public:
    /// Queries on "Data_Base" of the context's session.
    explicit TF_ProcessarContabilizacaoInconsistencia(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    db::Query Q_Inconsistencia;
    db::DataSource DS_Inconsistencia;
    ui::GridView* cxGrid1 = nullptr;
    QToolButton* B_Imprime = nullptr;
    RelatorioInconsistencia Relatorio;
    /// The printing seam; unset, printing reports that it is not available.
    ImprimeRelatorio Imprime;

    virtual void B_ImprimeClick();
    virtual void RelatorioBeforePrint();

    // The error dialog's view of the window.
    int ReabreConsulta() override;
    void MostraModal() override;

protected:
    void FormCreate() override;

private:
    shell::LibraryContext& m_context;
};

/// The window as the error dialog creates it (its creation handler run).
std::unique_ptr<shell::JanelaInconsistencias> CriaJanelaInconsistencias(shell::LibraryContext& context);

} // namespace forms
