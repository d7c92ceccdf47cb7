// The report preview window.
#include "forms/TF_Preview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/report/PageView.h"
#include "platform/report/PrintDialogs.h"
#include "platform/report/Report.h"
#include "platform/ui/Guard.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/TNumEdit.h"
#include "shell/LibraryContext.h"

namespace forms {

namespace {

// Builds the modal preview window and drives a page viewer from its buttons, menu shortcuts, zoom
// list and page box. Execute stores the caller's report and enters the dialog loop; the show event
// then leads to FormShow, which generates the document and hands it to the viewer. From there the
// viewer's signals keep the page box and status label current, while leaving the box or pressing
// Enter in it sends its number back to the viewer. The flag m_executed limits the extra generation
// on entering the page box to one per showing. Construction connects the handlers last, after the
// widgets are filled.
QToolButton* speedButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* b = new ui::SpeedButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Creates every widget, lays them out, then builds the menu and connects the signals. No report is
// known yet, so nothing is generated here.
TF_Preview::TF_Preview(shell::LibraryContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    ppViewer1 = new report::PageView(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setZoom(report::ZoomMode::PageWidth);
    QPalette palette = ppViewer1->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    // The surround keeps the palette's dark role: the button shadow colour.
    ppViewer1->setPalette(palette);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    B_Sair = speedButton(panel, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    B_Imprime = speedButton(panel, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                            QStringLiteral("Imprimir o relatório"));
    SpeedButton3 =
        speedButton(panel, QStringLiteral("SpeedButton3"), QStringLiteral("|<"), QStringLiteral("Primeira página"));
    SpeedButton4 =
        speedButton(panel, QStringLiteral("SpeedButton4"), QStringLiteral("<"), QStringLiteral("Página anterior"));
    SpeedButton5 =
        speedButton(panel, QStringLiteral("SpeedButton5"), QStringLiteral(">"), QStringLiteral("Próxima página"));
    SpeedButton6 =
        speedButton(panel, QStringLiteral("SpeedButton6"), QStringLiteral(">|"), QStringLiteral("Última página"));
    // The paging buttons show only their arrows.
    for (QToolButton* b : {SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton6})
        b->setFixedSize(32, 26);
    NumEdit1 = new ui::TNumEdit(panel, context.formatSettings());
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(Qt::AlignCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setFixedWidth(60);
    AdrockComboBox1 = new QComboBox(panel);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    AdrockComboBox1->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    // Taken after addItems, so the size hint already covers the widest entry.
    AdrockComboBox1->setMinimumWidth(AdrockComboBox1->sizeHint().width());
    L_Status = new QLabel(panel);
    L_Status->setObjectName(QStringLiteral("L_Status"));

    auto* row = new QHBoxLayout(panel);
    row->addWidget(B_Sair);
    row->addWidget(B_Imprime);
    row->addWidget(SpeedButton3);
    row->addWidget(SpeedButton4);
    row->addWidget(new QLabel(QStringLiteral("Paginação"), panel));
    row->addWidget(NumEdit1);
    row->addWidget(SpeedButton5);
    row->addWidget(SpeedButton6);
    row->addWidget(new QLabel(QStringLiteral("Zoom"), panel));
    row->addWidget(AdrockComboBox1);
    // Stretch 1 gives the status text the spare width, so the buttons stay together on the left.
    row->addWidget(L_Status, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ppViewer1, 1);
    layout->addWidget(panel);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // One row of the context menu, with the shortcut that also works while the menu is closed. The
    // print and close rows click their buttons instead of calling the handlers, so both routes run
    // the same connected slot.
    struct Entrada {
        const char* texto;
        QKeySequence atalho;
        std::function<void()> acao;
    };
    const Entrada entradas[] = {
        {"Imprime", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { B_Imprime->click(); }},
        {"Ir para página ...", QKeySequence(Qt::CTRL | Qt::Key_G),
         [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); }},
        {"Zoom", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }},
        {"Sair", QKeySequence(Qt::Key_Escape), [this] { B_Sair->click(); }},
    };
    for (const Entrada& e : entradas) {
        QAction* a = PopupMenu1->addAction(QString::fromUtf8(e.texto));
        a->setShortcut(e.atalho);
        a->setShortcutContext(Qt::WindowShortcut);
        // The action is captured by value because the local array entradas is gone once the
        // constructor returns.
        ui::connectGuarded(a, &QAction::triggered, this, [acao = e.acao] { acao(); });
        // Also adding the action to the window is what keeps its shortcut active; in a closed
        // popup menu alone it would not fire.
        addAction(a);
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_Preview::B_SairClick);
    ui::connectGuarded(B_Imprime, &QToolButton::clicked, this, &TF_Preview::B_ImprimeClick);
    ui::connectGuarded(SpeedButton3, &QToolButton::clicked, this, [this] { ppViewer1->firstPage(); });
    ui::connectGuarded(SpeedButton4, &QToolButton::clicked, this, [this] { ppViewer1->priorPage(); });
    ui::connectGuarded(SpeedButton5, &QToolButton::clicked, this, [this] { ppViewer1->nextPage(); });
    ui::connectGuarded(SpeedButton6, &QToolButton::clicked, this, [this] { ppViewer1->lastPage(); });
    // Connected only after addItems: filling an empty combo box selects its first entry and emits
    // currentIndexChanged, which would otherwise run the handler during construction.
    ui::connectGuarded(AdrockComboBox1, &QComboBox::currentIndexChanged, this, &TF_Preview::AdrockComboBox1Change);
    ui::connectGuarded(ppViewer1, &report::PageView::pageChanged, this, &TF_Preview::ppViewer1PageChange);
    ui::connectGuarded(ppViewer1, &report::PageView::statusChanged, this, &TF_Preview::ppViewer1StatusChange);
    // The box passes its keys to NumEdit1KeyDown through this callback, while its focus changes
    // arrive through the event filter installed below.
    NumEdit1->OnKeyDown = [this](QKeyEvent& key) { ui::guarded(this, [&] { NumEdit1KeyDown(key); }); };
    NumEdit1->installEventFilter(this);
}

TF_Preview::~TF_Preview() = default;

// Only the address of the report is kept, so the report must stay alive until exec returns. The
// pointer has to be set before exec, because the show event raised inside it already generates the
// pages.
void TF_Preview::Execute(report::Report& report)
{
    m_report = &report;
    setWindowState(Qt::WindowMaximized);
    exec();
}

// Every show event runs FormShow, so a reused window starts again with page-width zoom and a newly
// generated document.
void TF_Preview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui::guarded(this, [this] { FormShow(); });
}

// Resets the state of one showing and loads the document. Without a report the viewer keeps the
// document it has, but the zoom, page box and status are still refreshed.
void TF_Preview::FormShow()
{
    m_executed = false;
    {
        // Selecting the entry in code is not a change by the user.
        const QSignalBlocker block(AdrockComboBox1);
        AdrockComboBox1->setCurrentIndex(0);
    }
    // Set by hand because the blocked signal above keeps AdrockComboBox1Change from applying entry
    // 0.
    ppViewer1->setZoom(report::ZoomMode::PageWidth);
    if (m_report)
        ppViewer1->setDocument(m_report->Generate(m_context.clock().now()));
    // Focus goes to the viewer and not to the page box, where gaining focus would generate the
    // report a second time.
    ppViewer1->setFocus();
    // Called directly so that the box and the label are filled even if the viewer has emitted no
    // signal for the new document.
    ppViewer1PageChange();
    ppViewer1StatusChange();
}

// Generates the report again with the current clock time and returns to the page that was on
// screen. The page number has to be read before setDocument replaces the document. m_report must
// not be null; NumEdit1Enter checks this.
void TF_Preview::generate()
{
    const int page = ppViewer1->currentPage();
    ppViewer1->setDocument(m_report->Generate(m_context.clock().now()));
    ppViewer1->setCurrentPage(page);
}

void TF_Preview::B_SairClick() { close(); }

// Prints the document held by the viewer without generating it anew, so the paper matches the
// pages on screen.
void TF_Preview::B_ImprimeClick() { report::print(ppViewer1->document(), m_context.printDialogs()); }

// Chooses the zoom by the entry's text, so the three named captions must stay identical to those
// added in the constructor. Any other entry must be a whole number with a percent sign: "75%"
// loses the sign and becomes 75.
void TF_Preview::AdrockComboBox1Change()
{
    const QString item = AdrockComboBox1->currentText();
    if (item == QStringLiteral("Largura da Página"))
        ppViewer1->setZoom(report::ZoomMode::PageWidth);
    else if (item == QStringLiteral("Página Inteira"))
        ppViewer1->setZoom(report::ZoomMode::WholePage);
    else if (item == QStringLiteral("Tamanho Normal"))
        ppViewer1->setZoom(report::ZoomMode::Percent, 100);
    else
        ppViewer1->setZoom(report::ZoomMode::Percent, QString(item).remove(QLatin1Char('%')).toInt());
    // If the page box did not have the focus, this raises FocusIn and so NumEdit1Enter; the first
    // zoom change of a showing can therefore also regenerate the report.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// Runs when the page box gains focus. The flag is set only after generate returns, so a generation
// that throws is tried again on the next entry.
void TF_Preview::NumEdit1Enter()
{
    if (m_executed || !m_report)
        return;
    generate();
    m_executed = true;
}

// Goes to the page typed in the box. Because ppViewer1PageChange writes each new page into the
// box, leaving it unedited asks for the page already shown.
void TF_Preview::NumEdit1Exit() { ppViewer1->setCurrentPage(qRound(NumEdit1->Value())); }

// Lets the viewer be read from the keyboard while the focus stays in the page box. Keys not listed
// return early and remain ordinary input for the edit.
void TF_Preview::NumEdit1KeyDown(QKeyEvent& key)
{
    // An exact comparison: Ctrl+Shift+Home does not count as Ctrl and scrolls to the top of the
    // page instead of going to the first one.
    const bool ctrl = key.modifiers() == Qt::ControlModifier;
    switch (key.key()) {
    case Qt::Key_Return:
    // Enter reuses the exit handler, so the page changes without the box losing focus.
    case Qt::Key_Enter: NumEdit1Exit(); break;
    case Qt::Key_PageUp:
        // At the top edge the previous page opens at its bottom, so reading continues upwards:
        // from the top of page 3 to the end of page 2. On page 1, or away from the edge, it only
        // scrolls.
        if (ppViewer1->atTop() && ppViewer1->currentPage() > 1) {
            ppViewer1->priorPage();
            ppViewer1->scrollToBottom();
        } else
            ppViewer1->scrollVertically(-10);
        break;
    case Qt::Key_PageDown:
        // The mirror case: the bottom of page 2 of 5 leads to the top of page 3, while on page 5
        // the key only scrolls.
        if (ppViewer1->atBottom() && ppViewer1->currentPage() < ppViewer1->pageCount()) {
            ppViewer1->nextPage();
            ppViewer1->scrollToTop();
        } else
            ppViewer1->scrollVertically(10);
        break;
    case Qt::Key_Home: ctrl ? ppViewer1->firstPage() : ppViewer1->scrollToTop(); break;
    case Qt::Key_End: ctrl ? ppViewer1->lastPage() : ppViewer1->scrollToBottom(); break;
    case Qt::Key_Up: ppViewer1->scrollVertically(-1); break;
    case Qt::Key_Down: ppViewer1->scrollVertically(1); break;
    case Qt::Key_Left: ppViewer1->scrollHorizontally(-1); break;
    case Qt::Key_Right: ppViewer1->scrollHorizontally(1); break;
    default: return;
    }
    key.ignore(); // handled here: not a key for the edit
}

void TF_Preview::ppViewer1PageChange() { NumEdit1->setValue(ppViewer1->currentPage()); }

void TF_Preview::ppViewer1StatusChange() { L_Status->setText(ppViewer1->statusText()); }

// Turns the page box's focus changes into NumEdit1Enter and NumEdit1Exit. The base class result is
// returned, so the event itself is not swallowed and the edit still processes it.
bool TF_Preview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NumEdit1) {
        if (event->type() == QEvent::FocusIn)
            ui::guarded(this, [this] { NumEdit1Enter(); });
        else if (event->type() == QEvent::FocusOut)
            ui::guarded(this, [this] { NumEdit1Exit(); });
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace forms
