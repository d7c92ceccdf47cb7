#pragma once
// The list of the accounting-posting inconsistencies a failed online posting recorded, shown by
// the error dialog, with its printed report.
#include <memory>

#include <QString>

#include "forms/TF_Single_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "shell/TF_Erro.h"

class QToolButton;

namespace shell {
class LibraryContext;
}
namespace ui {
class GridView;
}

namespace forms {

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
    /// The printed list: A4 portrait, title, company and period, one line per row with the
    /// whole description.
    report::Report Relatorio;
    report::Element* pplbEmpresa = nullptr;
    report::Element* pplbPeriodo = nullptr;

    /// Prints the report through the print dialog.
    virtual void B_ImprimeClick();
    virtual void RelatorioBeforePrint();

    // The error dialog's view of the window.
    int ReabreConsulta() override;
    void MostraModal() override;

protected:
    void FormCreate() override;

private:
    void CriaRelatorio();
    shell::LibraryContext& m_context;
};

/// The window as the error dialog creates it (its creation handler run).
std::unique_ptr<shell::JanelaInconsistencias> CriaJanelaInconsistencias(shell::LibraryContext& context);

} // namespace forms
