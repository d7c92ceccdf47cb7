#pragma once
// The slip outputs' services for tests: a scripted printer list, a preview that closes itself and
// a print that goes to a PDF file or is cancelled; each records how it was used.
#include <functional>

#include <QString>
#include <QStringList>

#include "bankslips/forms/ServicosBoleto.h"
#include "platform/report/Document.h"

namespace slipforms {

class ScriptedPrinters final : public bankslips::ListaImpressoras {
public:
    QStringList nomes() const override { return printers; }
    QStringList printers;
};

class ScriptedPreview final : public bankslips::VisualizacaoRelatorio {
public:
    void visualizar(const report::Document& documento) override
    {
        ++calls;
        last = documento;
        if (whileShown)
            whileShown();
    }
    int calls = 0;
    report::Document last;
    /// Run while the "window" is open.
    std::function<void()> whileShown;
};

class ScriptedPrint final : public bankslips::ImpressaoRelatorio {
public:
    /// An empty path cancels.
    explicit ScriptedPrint(QString path = {}) : m_path(std::move(path)) {}
    bool imprimir(const report::Document& documento, const QString& impressora) override
    {
        ++calls;
        printer = impressora;
        pages = documento.pageCount();
        if (whilePrinting)
            whilePrinting();
        if (m_path.isEmpty())
            return false;
        report::writePdf(documento, m_path);
        return true;
    }
    int calls = 0;
    QString printer;
    int pages = 0;
    std::function<void()> whilePrinting;

private:
    QString m_path;
};

} // namespace slipforms
