// The listings' preview window.
#include "platform/report/ReportPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/report/PageView.h"
#include "platform/report/PrintDialogs.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

namespace report {

// Builds the window in a fixed order: the view first, then the buttons, then the bar that collects
// them. The document ends up in the view, and saving and printing read it back from there, so the
// window keeps no second copy. `dialogs` and `printDialogs` are kept as references and must
// outlive the window.
ReportPreview::ReportPreview(Document document, ui::Dialogs& dialogs, PrintDialogs& printDialogs, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_printDialogs(printDialogs)
{
    setObjectName(QStringLiteral("ReportPreview"));
    // The title is read here because `document` is moved into the view below and must not be used
    // after that.
    setWindowTitle(document.title);
    // Added to the flags already set, so the dialog keeps its own; a plain assignment would drop
    // them.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setWindowState(Qt::WindowMaximized);
    m_view = new PageView(this);
    m_view->setZoom(ZoomMode::WholePage);
    m_view->setDocument(std::move(document));

    auto* bar = new QHBoxLayout;
    auto* status = new QLabel(this);
    status->setObjectName(QStringLiteral("Status"));
    ui::connectGuarded(addButton(QStringLiteral("First"), QStringLiteral("|<"), QStringLiteral("Primeira página")),
                       &QToolButton::clicked, this, [this] { m_view->firstPage(); });
    ui::connectGuarded(addButton(QStringLiteral("Prior"), QStringLiteral("<"), QStringLiteral("Página anterior")),
                       &QToolButton::clicked, this, [this] { m_view->priorPage(); });
    ui::connectGuarded(addButton(QStringLiteral("Next"), QStringLiteral(">"), QStringLiteral("Próxima página")),
                       &QToolButton::clicked, this, [this] { m_view->nextPage(); });
    ui::connectGuarded(addButton(QStringLiteral("Last"), QStringLiteral(">|"), QStringLiteral("Última página")),
                       &QToolButton::clicked, this, [this] { m_view->lastPage(); });
    ui::connectGuarded(addButton(QStringLiteral("WholePage"), QStringLiteral("Página inteira"),
                                 QStringLiteral("Página inteira")),
                       &QToolButton::clicked, this, [this] { m_view->setZoom(ZoomMode::WholePage); });
    ui::connectGuarded(addButton(QStringLiteral("PageWidth"), QStringLiteral("Largura"),
                                 QStringLiteral("Largura da página")),
                       &QToolButton::clicked, this, [this] { m_view->setZoom(ZoomMode::PageWidth); });
    ui::connectGuarded(addButton(QStringLiteral("Zoom100"), QStringLiteral("100%"), QStringLiteral("Tamanho normal")),
                       &QToolButton::clicked, this, [this] { m_view->setZoom(ZoomMode::Percent, 100); });
    ui::connectGuarded(addButton(QStringLiteral("Print"), QStringLiteral("Imprimir"), QStringLiteral("Imprimir")),
                       &QToolButton::clicked, this, &ReportPreview::printPages);
    ui::connectGuarded(addButton(QStringLiteral("Save"), QStringLiteral("Salvar"), QStringLiteral("Salvar em PDF")),
                       &QToolButton::clicked, this, &ReportPreview::savePdf);
    ui::connectGuarded(addButton(QStringLiteral("Close"), QStringLiteral("Fechar"), QStringLiteral("Fechar")),
                       &QToolButton::clicked, this, [this] { close(); });
    // Gathers the buttons by type, in the order the addButton calls created them, which is
    // therefore the order on the bar. A button added after this loop would not appear there. The
    // search also goes into nested widgets, so a QToolButton inside the view would be picked up
    // too.
    for (QToolButton* b : findChildren<QToolButton*>())
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(status);
    connect(m_view, &PageView::statusChanged, status, &QLabel::setText);
    // The document was set before the connection above existed, so the first text is fetched by
    // hand; later ones arrive through the signal.
    status->setText(m_view->statusText());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    // The stretch of 1 gives the view all the height the bar leaves.
    layout->addWidget(m_view, 1);
}

// Only creates the button as a child of the window; placing it is left to the constructor's loop,
// which finds it through that parent.
QToolButton* ReportPreview::addButton(const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

void ReportPreview::savePdf()
{
    ui::FileDialogOptions options;
    options.title = QStringLiteral("Salvar relatório");
    options.filter = QStringLiteral("Arquivo PDF (*.pdf)|*.pdf");
    options.defaultExt = QStringLiteral("pdf");
    // Suggests the document's title as the name: "Clientes" gives "Clientes.pdf".
    options.fileName = m_view->document().title + QStringLiteral(".pdf");
    const std::optional<QString> path = m_dialogs.saveFileName(options);
    // No path means no file was chosen, and nothing is written.
    if (path)
        writePdf(m_view->document(), *path);
}

void ReportPreview::printPages() { print(m_view->document(), m_printDialogs); }

} // namespace report
