#pragma once
// What the slip's preview and print stand on: the system's printer list, the preview window and
// printing on a named printer, each behind a seam so tests script them (CI has no printer).
#include <QString>
#include <QStringList>

namespace report {
struct Document;
class PrintDialogs;
} // namespace report

namespace ui {
class Dialogs;
}

namespace bankslips {

/// The system's printers, in the system's order.
class ListaImpressoras {
public:
    virtual ~ListaImpressoras() = default;
    virtual QStringList nomes() const = 0;
};

/// The printers of the print system (QPrinterInfo).
class ImpressorasDoSistema final : public ListaImpressoras {
public:
    QStringList nomes() const override;
};

/// Shows prepared pages and returns when the user closes them.
class VisualizacaoRelatorio {
public:
    virtual ~VisualizacaoRelatorio() = default;
    virtual void visualizar(const report::Document& documento) = 0;
};

/// The report layer's preview window, modal; its save and print buttons use the services given
/// (borrowed).
class JanelaVisualizacao final : public VisualizacaoRelatorio {
public:
    JanelaVisualizacao(ui::Dialogs& dialogs, report::PrintDialogs& printDialogs);
    void visualizar(const report::Document& documento) override;

private:
    ui::Dialogs& m_dialogs;
    report::PrintDialogs& m_printDialogs;
};

/// Prints prepared pages without asking.
class ImpressaoRelatorio {
public:
    virtual ~ImpressaoRelatorio() = default;
    /// Prints every page on the printer of that name (empty: the system's default). False when
    /// the print was cancelled.
    virtual bool imprimir(const report::Document& documento, const QString& impressora) = 0;
};

/// Prints through the report layer on a QPrinter.
class ImpressaoNaImpressora final : public ImpressaoRelatorio {
public:
    bool imprimir(const report::Document& documento, const QString& impressora) override;
};

/// The services of one user of the slips (borrowed by the slip's outputs).
struct ServicosBoleto {
    ListaImpressoras& impressoras;
    VisualizacaoRelatorio& visualizacao;
    ImpressaoRelatorio& impressao;
};

} // namespace bankslips
