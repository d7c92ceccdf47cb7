#pragma once
// The application's error dialog: every error of a handler ends in Translate, which has the
// database translate the raw message and shows it, keeping the raw text for copying; a failed
// online accounting posting ("CTB_ONLINE") instead records, lists and clears its inconsistencies.
#include <exception>
#include <functional>
#include <memory>

#include <QDialog>
#include <QPointer>
#include <QString>

#include "platform/ui/ExceptionHandler.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;

namespace db {
class Session;
}

namespace shell {

/// The accounting-inconsistency window as the error dialog drives it (it is built by the forms
/// layer, above this one).
class JanelaInconsistencias {
public:
    virtual ~JanelaInconsistencias() = default;
    /// Reopens the window's query; the number of inconsistencies recorded.
    virtual int ReabreConsulta() = 0;
    /// Shows the window modally.
    virtual void MostraModal() = 0;
};
using JanelaInconsistenciasFactory = std::function<std::unique_ptr<JanelaInconsistencias>()>;

class TF_Erro : public QDialog, public ui::ExceptionHandler {
    Q_OBJECT
public:
    /// Queries run on "Data_Base" of `session` (borrowed; it outlives the dialog).
    explicit TF_Erro(db::Session& session, QWidget* parent = nullptr);
    ~TF_Erro() override;

    /// The application's exception handler. Never leaves an error unshown: when the translation
    /// or the inconsistency road fails, the raw message is shown with the failure as technical
    /// information.
    void Translate(QObject* Sender, const std::exception& E);
    void handleException(QObject* sender, const std::exception& error) override { Translate(sender, error); }

    /// Ends the dialog with OK (also "Fechar" and Enter).
    void SpeedButton1Click();
    /// Puts the shown and the technical message on the clipboard.
    void Copiarinformaestcnicas1Click();

    /// Who builds the inconsistency window (set by the start-up block).
    void setJanelaInconsistencias(JanelaInconsistenciasFactory factory) { m_janela = std::move(factory); }
    /// The session's language at each error (set by the start-up block; without it Portuguese):
    /// the folder's lock refusal is said in it.
    void setIdioma(std::function<int()> idioma) { m_idioma = std::move(idioma); }

    /// The clipboard text of Copiarinformaestcnicas1Click.
    QString informacoesTecnicas() const;
    /// The raw text of the error being shown.
    const QString& MensagemTecnica() const { return sMensagemTecnica; }

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;

private:
    /// Shows `raw` as the database words it, `aviso` after it; `falhas` joins the technical text.
    void mostraTraduzida(const QString& raw, const QString& falhas, const QString& aviso = {});
    void inconsistencias(const QString& raw);
    void executa(const QString& block);
    /// Shows the dialog modally over the window the user works in, owned by it meanwhile.
    void exibeSobreJanela();
    /// Lays the dialog out `h` pixels high.
    void dispoe(int h);
    /// The height the memo needs to show its whole text.
    int alturaDoTexto() const;
    /// The shown window the failed handler belongs to (its own, or the first shown one above it).
    QWidget* janelaDaOrigem() const;

    db::Session& m_session;
    JanelaInconsistenciasFactory m_janela;
    std::function<int()> m_idioma;
    QString sMensagemTecnica;
    QPointer<QObject> m_origem; ///< the handler's object while its error is shown
};

/// The message a raw text becomes in Translate: the text of an error as the database sees it.
QString mensagemBruta(const std::exception& error);

} // namespace shell
