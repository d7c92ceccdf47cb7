// The application's error dialog and the road of the accounting inconsistencies.
#include "shell/TF_Erro.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QtMath>

#include <algorithm>

#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/DiskFailure.h"
#include "platform/db/LockRefusal.h"
#include "platform/db/Query.h"
#include "platform/ui/DiskFailureText.h"
#include "platform/ui/Guard.h"
#include "platform/ui/LockRefusalText.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/ErroComAviso.h"

namespace shell {

namespace {
const QString alias = QStringLiteral("Data_Base");
constexpr int largura = 479;
constexpr int altura = 208;

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return mensagemBruta(e);
    } catch (...) {
        return QStringLiteral("Erro desconhecido");
    }
}

// The dialog's background: white, a pale band at the top and a navy frame line.
QPixmap fundo(int h)
{
    QPixmap pixmap(largura, h);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    QLinearGradient band(0, 0, 0, 60);
    band.setColorAt(0, QColor(214, 226, 246));
    band.setColorAt(1, Qt::white);
    painter.fillRect(0, 0, largura, 60, band);
    painter.setPen(QColor(0, 0, 128));
    painter.drawRect(0, 0, largura - 1, h - 1);
    return pixmap;
}
} // namespace

QString mensagemBruta(const std::exception& error)
{
    QString raw = QString::fromUtf8(error.what());
    // The database's own text, when the layer put a context before it, is part of the raw text.
    if (const auto* e = dynamic_cast<const core::Error*>(&error)) {
        const QString technical = QString::fromStdString(e->technical());
        if (!technical.isEmpty() && !raw.contains(technical))
            raw += QLatin1Char('\n') + technical;
    }
    return raw;
}

TF_Erro::TF_Erro(db::Session& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_session(session)
{
    setObjectName(QStringLiteral("F_Erro"));
    setWindowTitle(QStringLiteral("Mensagem"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(16, 16, 48, 48);
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(font);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: navy; background: transparent; }"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addAction(QStringLiteral("Copiar informações técnicas"));
    Copiarinformaestcnicas1->setObjectName(QStringLiteral("Copiarinformaestcnicas1"));
    Fechar1 = PopupMenu1->addAction(QStringLiteral("Fechar"));
    Fechar1->setObjectName(QStringLiteral("Fechar1"));
    Fechar1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Fechar1->setShortcutContext(Qt::WindowShortcut);
    addAction(Fechar1);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(Memo1->viewport()->mapToGlobal(pos)); });
    ui::connectGuarded(Copiarinformaestcnicas1, &QAction::triggered, this, &TF_Erro::Copiarinformaestcnicas1Click);
    ui::connectGuarded(Fechar1, &QAction::triggered, this, &TF_Erro::SpeedButton1Click);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&OK"));
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    QFont bold = font;
    bold.setBold(true);
    SpeedButton1->setFont(bold);
    SpeedButton1->setStyleSheet(QStringLiteral("QToolButton { color: navy; }"));
    ui::connectGuarded(SpeedButton1, &QToolButton::clicked, this, &TF_Erro::SpeedButton1Click);
    dispoe(altura);
}

void TF_Erro::dispoe(int h)
{
    setFixedSize(largura, h);
    Image1->setGeometry(0, 0, largura, h);
    Image1->setPixmap(fundo(h));
    Memo1->setGeometry(80, 16, largura - 96, h - 68);
    SpeedButton1->setGeometry(largura - 96, h - 44, 80, 28);
}

int TF_Erro::alturaDoTexto() const
{
    // The text laid out as the memo lays it out, line by line; as narrow as with its scroll bar,
    // which shows while the text is taller than the memo.
    Memo1->ensurePolished();
    const QTextDocument* documento = Memo1->document();
    const qreal margem = documento->documentMargin();
    const qreal largo = Memo1->width() - Memo1->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2 * margem;
    qreal alto = 2 * margem;
    for (QTextBlock bloco = documento->begin(); bloco.isValid(); bloco = bloco.next()) {
        QTextLayout layout(bloco.text(), documento->defaultFont());
        layout.setTextOption(documento->defaultTextOption());
        layout.beginLayout();
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
            linha.setLeadingIncluded(true);
            linha.setLineWidth(largo);
            alto += linha.height();
        }
        layout.endLayout();
    }
    return qCeil(alto) + 2;
}

TF_Erro::~TF_Erro() = default;

void TF_Erro::Translate(QObject* Sender, const std::exception& E)
{
    // Nested errors keep their own origin; the outer one gets its own back.
    const QPointer<QObject> anterior = m_origem;
    m_origem = Sender;
    const auto restaura = qScopeGuard([this, anterior] { m_origem = anterior; });
    if (const auto* comAviso = dynamic_cast<const ErroComAviso*>(&E)) {
        // The failure is translated alone; what became of the action follows the translation.
        mostraTraduzida(mensagemBruta(core::Error(comAviso->falha(), comAviso->technical())), {},
                        QString::fromStdString(comAviso->aviso()));
        return;
    }
    const QString raw = mensagemBruta(E);
    if (raw.contains(QLatin1String("CTB_ONLINE")))
        inconsistencias(raw);
    else
        mostraTraduzida(raw, {});
}

void TF_Erro::mostraTraduzida(const QString& raw, const QString& falhas, const QString& aviso)
{
    sMensagemTecnica = falhas.isEmpty() ? raw : raw + QLatin1Char('\n') + falhas;
    QString mensagem;
    if (const auto trava = db::LockRefusal::findIn(raw.toStdString())) {
        // The folder's lock another session holds is said without asking the database, whose
        // translation would wait for that same lock, in the session's language.
        mensagem = ui::lockRefusalMessage(trava->refusal, m_idioma ? m_idioma() : 1);
    } else if (const auto disco = db::DiskFailure::findIn(raw.toStdString())) {
        // Nor a disk that refuses writes: said in the session's language, its file named.
        mensagem = ui::diskFailureMessage(disco->failure, m_idioma ? m_idioma() : 1);
    } else {
        try {
            db::Query query(m_session, alias);
            query.SQL().Add(QStringLiteral("select kavro.pkg_erro.mensagem_erro(:1) mensagem from dual"));
            query.ParamByName(QStringLiteral("1")).setAsString(raw);
            query.Open();
            mensagem = query.FieldByName(QStringLiteral("mensagem")).AsString();
        } catch (...) {
            // Without a translation the user still reads the original message, never an error
            // about the error; the failure joins the technical information.
            sMensagemTecnica +=
                QStringLiteral("\nFalha ao traduzir a mensagem: ") + describe(std::current_exception());
        }
    }
    if (mensagem.trimmed().isEmpty())
        mensagem = raw;
    if (!aviso.isEmpty())
        mensagem += QLatin1Char('\n') + aviso;
    Memo1->setPlainText(mensagem);
    if (isVisible()) {
        // An error while the dialog is up (a nested loop): it is shown on its own.
        ui::Application* app = ui::Application::instance();
        if (app)
            app->dialogs().messageDlg(mensagem, ui::MsgDlgType::Error, ui::MsgDlgBtn::OK);
        return;
    }
    exibeSobreJanela();
}

QWidget* TF_Erro::janelaDaOrigem() const
{
    for (QObject* o = m_origem.data(); o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->window() != this && w->window()->isVisible())
            return w->window();
    return nullptr;
}

void TF_Erro::exibeSobreJanela()
{
    // The window whose handler failed, unless a modal window stands over it: the active window
    // may not be that one yet (a question that just closed gives the focus back later).
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == this)
        modal = nullptr;
    QWidget* origem = janelaDaOrigem();
    QWidget* janela = modal && origem != modal && !modal->isAncestorOf(origem) ? modal : origem;
    if (!janela)
        janela = QApplication::activeWindow();
    if (janela == this)
        janela = nullptr;
    // Owned by that window while it shows (so the window manager keeps it over it), then by the
    // application again: the window may go long before this dialog does.
    const QPointer<QWidget> dono = parentWidget();
    const bool troca = janela && janela != dono.data();
    if (troca)
        setParent(janela, windowFlags());
    QScreen* tela = janela ? janela->screen() : screen();
    // The designed size, taller when the message needs more lines (a lock naming many files),
    // within the screen: the message shows whole.
    const int limite = tela ? tela->availableGeometry().height() : altura;
    dispoe(std::clamp(alturaDoTexto() + 68, altura, std::max(altura, limite)));
    if (tela) {
        QRect lugar(QPoint(), frameGeometry().size());
        lugar.moveCenter(janela ? janela->frameGeometry().center() : tela->availableGeometry().center());
        move(ui::placeInside(lugar, tela->availableGeometry()).topLeft());
    }
    exec();
    if (troca)
        setParent(dono, windowFlags());
}

void TF_Erro::executa(const QString& block)
{
    db::Query query(m_session, alias);
    query.SQL().Add(block);
    query.ExecSQL();
}

void TF_Erro::inconsistencias(const QString& raw)
{
    try {
        executa(QStringLiteral("BEGIN")
                + QStringLiteral("  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;")
                + QStringLiteral("END;"));
    } catch (...) {
        // Nothing was recorded: the table stays as the database left it, and the user reads
        // the posting's message instead of nothing.
        mostraTraduzida(raw,
                        QStringLiteral("Falha ao gravar as inconsistências: ") + describe(std::current_exception()));
        return;
    }

    QString falhas;
    try {
        if (!m_janela)
            throw core::Error("A janela de inconsistências contábeis não está disponível.");
        std::unique_ptr<JanelaInconsistencias> janela = m_janela();
        if (janela && janela->ReabreConsulta() > 0)
            janela->MostraModal();
    } catch (...) {
        falhas = QStringLiteral("Falha ao listar as inconsistências: ") + describe(std::current_exception());
    }
    // Whatever happened above, the window is gone and the inconsistencies are cleared.
    try {
        executa(QStringLiteral("BEGIN") + QStringLiteral("  KAVRO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                + QStringLiteral("  DELETE KAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    } catch (...) {
        falhas += (falhas.isEmpty() ? QString() : QStringLiteral("\n"))
            + QStringLiteral("Falha ao limpar as inconsistências: ") + describe(std::current_exception());
    }
    if (!falhas.isEmpty())
        mostraTraduzida(raw, falhas);
}

void TF_Erro::SpeedButton1Click() { done(QDialog::Accepted); }

QString TF_Erro::informacoesTecnicas() const
{
    return QStringList{QStringLiteral("****** Mensagem Exibida ******"), Memo1->toPlainText(), QString(),
                       QStringLiteral("****** Mensagem Técnica ******"), sMensagemTecnica}
        .join(QLatin1Char('\n'));
}

void TF_Erro::Copiarinformaestcnicas1Click() { QApplication::clipboard()->setText(informacoesTecnicas()); }

} // namespace shell
