#pragma once
// The record-edit dialog template: a modal dialog that inserts, edits, shows or deletes the current
// record of a caller's query (cached updates with an update object), saving it in one transaction.
// It reads the user's rights, turns into a read-only view when changes are forbidden, asks before
// discarding changes and orders a standard grid by a column title.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/core/Variant.h"

#include "forms/TF_Global_Form5.h"

class QAction;
class QKeyEvent;
class QMenu;
class QToolButton;

namespace db {
class Dataset;
class ERecordConflict;
class Query;
struct Bookmark;
enum class UpdateStatus;
} // namespace db
namespace shell {
class LibraryContext;
}
namespace ui {
class FormTranslation;
class GridColumn;
} // namespace ui

namespace forms {

class KeyPreview;

/// What closing the form does, as the close handler leaves it.
enum class CloseAction {
    None, ///< the form stays open
    Hide, ///< the form closes (the modal loop ends)
};

/// One component the read-only mode switched off, with its state from before. Entry 0 is the
/// form itself and keeps its show handler.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    /// Its exact class name, which decides what is given back.
    QString SavedClass;
    /// A speed button's or menu item's former enabled state.
    bool Enabled = true;
    /// A standard grid's former read-only state.
    bool ReadOnly = false;
    /// The form's show handler (entry 0 only).
    std::function<void()> OnShow;
};

class TF_DetailGrid5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    /// Queries run on "Data_Base" of the context's session; questions go through its dialogs
    /// service; the texts follow the data module's translation dispatcher.
    explicit TF_DetailGrid5(shell::LibraryContext& context, QWidget* parent = nullptr);
    ~TF_DetailGrid5() override;

    // --- entry operations (the caller creates the dialog, calls one, frees the dialog)
    /// Inserts a record into `MTable` and shows the dialog modally; an unsaved record is cancelled
    /// afterwards. Without the right to insert, nothing is inserted or shown and the user is told why.
    void NovoRegistro(db::Query& MTable);
    /// Puts the current record of `MTable` in edit and shows the dialog modally, as a read-only
    /// view when changes are forbidden; an unsaved record is cancelled afterwards.
    void AlteraRegistro(db::Query& MTable);
    /// Deletes the current record of `MTable` in one transaction, after the question IDS_0 when
    /// `Pergunta` is set (`Retorno` stands for the answer otherwise: 6 is Yes). Without the right
    /// to delete nothing is asked or deleted, and the user is told why. Errors are rolled back and raised again.
    void ExcluiRegistro(db::Query& MTable, bool Pergunta, int Retorno);
    /// Shows the current record of `MTable` with saving and inserting off; closing asks nothing,
    /// saves nothing and cancels what was typed.
    void ConsultaRegistro(db::Query& MTable);

    // --- operations on MainTable, for descendants
    /// Inserts a record (a silent abort without the right to insert).
    void Novo();
    /// Puts the record in edit state.
    void Altera();
    /// The save transaction: posts, applies the cached updates, runs OnCommit(false) and commits
    /// whatever transaction is active (starting one when none is). A failure rolls back, puts the
    /// record back in edit with its updates pending and is raised again. Saving an existing record
    /// without the right to change it tells the user why, then aborts silently.
    void Grava();
    /// Cancels every pending cached update of MainTable.
    void Cancela();
    /// A grid's after-post and after-delete: the cached updates of `grade` written at once. When
    /// the database refuses them (another session's write lock, a constraint, a full disk) the
    /// change stays pending for the next post or Grava, and the error (AlteracaoPendente) says so
    /// after its own text. A change no retry can store (its row deleted, or its key changed, by
    /// another session) holds no other back: it is dropped with its row and the user told so,
    /// naming the row, while the others are written. While a record dialog's save writes the
    /// dataset in its transaction, it writes nothing: that save writes the change and commits it.
    void aplicaGrade(db::Dataset& grade);
    /// Whether `grade` holds a change of its own: pending after a refused write, a new row, or a
    /// value typed into its edit and not posted that its update statement would write (a mark or a
    /// joined name typed alone is no change).
    static bool gradeAlterada(db::Dataset& grade);
    /// The one way the form closes a grid's query, to reopen it or to leave it closed: a query
    /// holding a change (gradeAlterada) stays open as it is, its edit and current row included,
    /// for Grava or the closing's question.
    void fechaGrade(db::Dataset& grade);
    /// Closes and opens `grade` again through fechaGrade: one holding a change is kept as it is.
    void reabreGrade(db::Dataset& grade);
    /// Before an action that will replace the rows of `grade`: a change it holds is asked about
    /// (IDS_1). Yes stores it (a refusal is raised, and the action must not run), No drops it;
    /// Cancel keeps it and is false: the action must not run. True when nothing is held.
    bool decideAlteracaoGrade(db::Dataset& grade);
    /// The same before an action on the whole record, over every grid of gradesDoRegistro: one
    /// question for all of them.
    bool decideAlteracoesGrades();
    /// Makes a pending edit reach its field, running the focused data edit's exit handler once.
    void ExecutaOnExit();
    /// Orders the query of `Column`'s grid by the column, at the query markers, and reopens it.
    void CliqueTitulo(ui::GridColumn& Column);

    // --- handlers bound by name; a descendant's override calls the template's first
    /// The form became active: switches to the read-only view when one is due.
    virtual void FormActivate();
    /// The form is closing: asks IDS_1 about unsaved changes (Cancel leaves Action at None).
    virtual void FormClose(CloseAction& Action);
    /// Key preview: the Enter rule (memos keep Enter). `Key` arrives ignored; accepting it consumes it.
    virtual void FormKeyPress(QKeyEvent& Key);
    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();
    /// Closes the form when FormClose lets it: the questions are asked here, never inside a close
    /// event, so no second close can end the form under a question still open. False when the
    /// form stays.
    bool Fecha();
    virtual void Novo1Click();
    virtual void Grava1Click();
    virtual void Sair1Click();

    // --- fields
    /// The caller's query the dialog works on (borrowed); set by every entry operation.
    db::Query* MainTable = nullptr;
    /// The control focused when the form is shown; at creation the form's focus widget (a
    /// descendant designates it by giving it the focus in its constructor).
    QPointer<QWidget> FirstTabField;
    /// Run inside the save transaction after the updates were applied: false after a save, true
    /// after a delete. Raising rolls the transaction back.
    std::function<void(bool)> OnCommit;
    /// Never called by the template.
    std::function<void()> OnCancel;
    /// The rights of the last entry operation; true forbids.
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    // --- components
    QAction* Template_Separator1 = nullptr;
    QToolButton* B_Novo = nullptr;
    QToolButton* B_Grava = nullptr;
    QAction* Template_Separator2 = nullptr;
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Novo1 = nullptr;
    QAction* Grava1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Sair1 = nullptr;
    /// For descendants' grids; its items have no handlers of the template's.
    QMenu* PopupMenu2 = nullptr;
    QAction* Adiciona1 = nullptr;
    QAction* Modifica1 = nullptr;
    QAction* Exclui1 = nullptr;
    ui::FormTranslation* siLang_F_DetailGrid5 = nullptr;

protected:
    /// Installs the empty hooks and takes the form's focus widget as FirstTabField.
    void FormCreate() override;
    /// Focuses FirstTabField when it can take the focus.
    void FormShow() override;

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    shell::LibraryContext& context() const { return m_context; }
    /// Controls of a descendant that write (lookup buttons that fill a field, buttons that add,
    /// change or remove rows): the read-only view switches them off with the rest.
    void marcaEscrita(std::initializer_list<QWidget*> controles);
    /// Grids of the form that write through aplicaGrade: a change one of them holds, pending or
    /// still in its edit, is the record's too. Grava posts and writes it, closing asks about it as
    /// about a changed record, and answering not to save drops it (the grid shows what is stored).
    void gradesDoRegistro(std::initializer_list<db::Dataset*> grades);
    /// The fields that name a row of `grade` to the user (captioned as the form's grids show
    /// them), as a change that cannot be stored is told; without them, the fields of its key.
    void identificaLinhas(db::Dataset& grade, QStringList campos);

private:
    void leFlags();
    void aplicaPermissoes();
    void desfazSomenteLeitura();
    void cancelaRegistroPendente();
    /// Tells the user why an insert, change or delete was refused (`chave`: the text's key).
    void recusa(const QString& chave);
    int SavedObjectsCount() const { return static_cast<int>(SavedObjects.size()); }

    shell::LibraryContext& m_context;
    std::unique_ptr<KeyPreview> m_keyPreview;
    /// The read-only mode's saved states; grows with the form (no fixed bound).
    std::vector<TSavedObject> SavedObjects;
    /// The next activation switches to the read-only view.
    bool SaveObjectsNow = false;
    /// ConsultaRegistro is showing the dialog.
    bool m_consulta = false;
    /// Fecha is deciding (a question may be open); its close went ahead.
    bool m_decidindoFechamento = false;
    bool m_fechamentoDecidido = false;
    /// Whether the record was inserted by this dialog (Novo) or taken as it stood (Altera).
    enum class Origem { Inserido, Existente };
    /// The record as Novo or Altera took it, or as Grava stored it: what this dialog changed is
    /// measured against it. A change it held then is its caller's, not this dialog's.
    struct Entrada {
        Origem origem = Origem::Existente;
        /// Its cached state.
        db::UpdateStatus estado{};
        /// Its values, field by field (a new record's defaults).
        std::vector<core::Variant> valores;
        /// A save of this dialog posted it since, and was refused: the cache holds what it posted.
        bool postado = false;
    };
    Entrada m_entrada;
    void tomaRegistro();
    /// What putting the record back as taken takes; Nada when this dialog changed nothing in it.
    enum class Volta {
        Nada,
        /// Its cached change undone: all of it is this dialog's (a new record leaves).
        Reverte,
        /// The values taken written back: the change the record held then is its caller's.
        Repoe,
    };
    /// The one rule of what this dialog changed in its record, asked by the closing's question
    /// and by the answer not to save.
    Volta voltaDoRegistro() const;
    /// The record shows other values than as taken.
    bool difereDaEntrada() const;
    /// The record holds a change made in this dialog and not stored.
    bool registroAlteradoAqui() const { return voltaDoRegistro() != Volta::Nada; }
    /// Answering not to save: the record is put back as taken, and the grids' changes dropped.
    void desfazAlteracoes(const std::vector<db::Dataset*>& grades);
    /// A change dropped because no retry could store it: the database's words and the row.
    struct Descarte {
        std::string falha;
        QString linha;
    };
    /// ApplyUpdates of `ds`, dropping each change that conflicts (named in `descartes`) and
    /// writing the others. A conflict of `proprio`, the record this dialog edits, is raised as it
    /// is: without it nothing of the dialog can go.
    void aplicaDescartando(db::Dataset& ds, std::vector<Descarte>& descartes, const db::Bookmark* proprio = nullptr);
    QString descreveLinha(db::Dataset& ds, const db::ERecordConflict& conflito) const;
    /// Tells the user which changes were dropped; inside a transaction, once it has ended.
    void avisaDescartes(const std::vector<Descarte>& descartes);
    QStringList textoDescartes(const std::vector<Descarte>& descartes) const;
    std::vector<std::pair<db::Dataset*, QStringList>> m_identificacoes;
    std::vector<QPointer<QWidget>> m_escrita;
    std::vector<db::Dataset*> m_grades;
    /// The grids of gradesDoRegistro holding a change: pending, or typed into an edit not posted.
    std::vector<db::Dataset*> gradesPendentes() const;
    bool decideAlteracoes(const std::vector<db::Dataset*>& grades);
    /// Rethrows the failure being handled with, after its text, the changes dropped and (when
    /// `pendente`) the sentence that the change stays pending, then as AlteracaoPendente.
    [[noreturn]] void recusaPendente(const std::vector<Descarte>& descartes = {}, bool pendente = true) const;
};

} // namespace forms
