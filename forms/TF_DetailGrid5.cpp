// The record-edit dialog template.
#include "forms/TF_DetailGrid5.h"

#include <algorithm>
#include <utility>

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>

#include "forms/AlteracaoPendente.h"
#include "forms/EnterKey.h"
#include "forms/KeyPreview.h"
#include "forms/Permissoes.h"
#include "platform/core/Errors.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/UpdateSQL.h"
#include "platform/ui/DbComboBox.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbLookupCombo.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/GridColumn.h"
#include "platform/ui/GridView.h"
#include "platform/ui/Guard.h"
#include "platform/ui/HourglassCursor.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/Translation.h"
#include "shell/ErroComAviso.h"
#include "shell/LibraryContext.h"
#include "shell/TDataModule_Library.h"
#include "shell/U_KAVRO.h"

namespace forms {

namespace {

std::vector<ui::TranslatedText> translations()
{
    return {
        {QStringLiteral("IDS_0"),
         {QStringLiteral("Deseja excluir registro?"), QStringLiteral("¿Desea borrar el registro?"),
          QStringLiteral("Do you delete record?")}},
        {QStringLiteral("IDS_1"),
         {QStringLiteral("Dados alterados. Deseja gravar o registro?"),
          QStringLiteral("Datos modificados. ¿Desea grabar el registro?"), QStringLiteral("Do you save record?")}},
        // Why an entry operation or a save was refused.
        {QStringLiteral("SemDireitoIncluir"),
         {QStringLiteral("Usuário sem permissão para incluir registros."),
          QStringLiteral("Usuario sin permiso para incluir registros."),
          QStringLiteral("User not allowed to insert records.")}},
        {QStringLiteral("SemDireitoAlterar"),
         {QStringLiteral("Usuário sem permissão para alterar registros."),
          QStringLiteral("Usuario sin permiso para modificar registros."),
          QStringLiteral("User not allowed to change records.")}},
        // After the refusal of a grid's write: what became of the change.
        {QStringLiteral("AlteracaoPendente"),
         {QStringLiteral("A alteração não foi gravada e continua pendente: \"Grava\" ou a próxima alteração a "
                         "grava."),
          QStringLiteral("La modificación no fue grabada y sigue pendiente: \"Graba\" o la próxima modificación "
                         "la graba."),
          QStringLiteral("The change was not saved and is still pending: \"Save\" or the next change saves it.")}},
        // A change no retry can store, dropped: %1 names its row.
        {QStringLiteral("AlteracaoDescartada"),
         {QStringLiteral("A alteração da linha \"%1\" não pode ser gravada, pois o registro foi alterado ou excluído "
                         "por outra sessão: ela foi descartada e a grade mostra o que está gravado."),
          QStringLiteral("La modificación de la fila \"%1\" no puede ser grabada, pues el registro fue modificado o "
                         "borrado por otra sesión: fue descartada y la grilla muestra lo que está grabado."),
          QStringLiteral("The change of the row \"%1\" cannot be saved, as the record was changed or deleted by "
                         "another session: it was dropped and the grid shows what is saved.")}},
        {QStringLiteral("SemDireitoExcluir"),
         {QStringLiteral("Usuário sem permissão para excluir registros."),
          QStringLiteral("Usuario sin permiso para borrar registros."),
          QStringLiteral("User not allowed to delete records.")}},
        {QStringLiteral("B_Novo"), {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")}},
        {QStringLiteral("Novo1"), {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")}},
        {QStringLiteral("B_Grava"), {QStringLiteral("&Grava"), QStringLiteral("&Graba"), QStringLiteral("&Save")}},
        {QStringLiteral("Grava1"), {QStringLiteral("&Grava"), QStringLiteral("&Graba"), QStringLiteral("&Save")}},
        {QStringLiteral("B_Sair"), {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}},
        {QStringLiteral("Sair1"), {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")}},
        {QStringLiteral("Adiciona1"), {QStringLiteral("&Adiciona"), QStringLiteral("&Añade"), QStringLiteral("&Adds")}},
        {QStringLiteral("Exclui1"), {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")}},
    };
}

// A failed rollback must not hide the error that caused it.
void rollbackQuietly(db::Database& database) noexcept
{
    try {
        if (database.InTransaction())
            database.Rollback();
    } catch (...) {
    }
}

// Marks the record's dataset as written by this save while its transaction runs.
class GravacaoEmCurso {
public:
    explicit GravacaoEmCurso(db::Dataset& registro) : m_registro(registro), m_antes(registro.SavedByTransaction())
    {
        m_registro.setSavedByTransaction(true);
    }
    ~GravacaoEmCurso() { m_registro.setSavedByTransaction(m_antes); }
    GravacaoEmCurso(const GravacaoEmCurso&) = delete;
    GravacaoEmCurso& operator=(const GravacaoEmCurso&) = delete;

private:
    db::Dataset& m_registro;
    bool m_antes;
};

// Detaches the edit and post handlers of a dataset while the record is put back as it was.
class SemGatilhosDeEdicao {
public:
    explicit SemGatilhosDeEdicao(db::Dataset& ds)
        : m_ds(ds), m_beforeEdit(std::exchange(ds.BeforeEdit, nullptr)),
          m_afterEdit(std::exchange(ds.AfterEdit, nullptr)), m_beforePost(std::exchange(ds.BeforePost, nullptr)),
          m_afterPost(std::exchange(ds.AfterPost, nullptr))
    {
    }
    ~SemGatilhosDeEdicao()
    {
        m_ds.BeforeEdit = std::move(m_beforeEdit);
        m_ds.AfterEdit = std::move(m_afterEdit);
        m_ds.BeforePost = std::move(m_beforePost);
        m_ds.AfterPost = std::move(m_afterPost);
    }
    SemGatilhosDeEdicao(const SemGatilhosDeEdicao&) = delete;
    SemGatilhosDeEdicao& operator=(const SemGatilhosDeEdicao&) = delete;

private:
    db::Dataset& m_ds;
    db::Dataset::Event m_beforeEdit, m_afterEdit, m_beforePost, m_afterPost;
};

// Runs `steps` in the connection's one transaction (started when none is active) and commits
// whatever transaction is active, also one the caller started; any error rolls back whatever is
// active, runs `onFailure` and goes on.
template <typename Steps, typename OnFailure>
void inTransaction(db::Database& database, Steps steps, OnFailure onFailure)
{
    if (!database.InTransaction())
        database.StartTransaction();
    try {
        steps();
        if (database.InTransaction())
            database.Commit();
    } catch (...) {
        rollbackQuietly(database);
        onFailure();
        throw;
    }
}

QAction* menuItem(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& shortcut = {})
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setShortcut(shortcut);
    return item;
}

// The classes the read-only mode switches, by exact class: descendants of these are left alone.
bool isSpeedButton(const QObject* o) { return o->metaObject() == &ui::SpeedButton::staticMetaObject; }
bool isMenuItem(const QObject* o)
{
    return o->metaObject() == &QAction::staticMetaObject && qobject_cast<const QMenu*>(o->parent());
}
bool isStandardGrid(const QObject* o) { return o->metaObject() == &ui::DbGrid::staticMetaObject; }
// Data-aware editors bound to a record (the display-only ones excepted): a read-only view must
// not take typing.
bool isDataEditor(QObject* o)
{
    if (auto* e = qobject_cast<ui::DbEdit*>(o))
        return e->DataSource() && !e->isReadOnly();
    if (auto* m = qobject_cast<ui::DbMemo*>(o))
        return m->DataSource() && !m->isReadOnly();
    if (auto* c = qobject_cast<ui::DbLookupCombo*>(o))
        return c->DataSource();
    if (auto* c = qobject_cast<ui::DbComboBox*>(o))
        return c->DataSource();
    return false;
}

// The fields the modify statement of `grade` writes (":FIELD", upper-cased); empty when it has
// none, and then every field counts.
QSet<QString> camposEscritos(db::Dataset& grade)
{
    QSet<QString> campos;
    db::UpdateSQL* atualizacao = grade.UpdateObject();
    if (!atualizacao)
        return campos;
    static const QRegularExpression parametro(QStringLiteral(":([A-Za-z_][A-Za-z0-9_$#]*)"));
    for (const QRegularExpressionMatch& m : parametro.globalMatch(atualizacao->ModifySQL().Text())) {
        const QString nome = m.captured(1).toUpper();
        if (!nome.startsWith(QLatin1String("OLD_")))
            campos.insert(nome);
    }
    return campos;
}

// The form's components in creation order within each parent, parents before their children.
template <typename Visit> void visitComponents(QObject* parent, Visit& visit)
{
    for (QObject* child : parent->children()) {
        visit(child);
        visitComponents(child, visit);
    }
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(shell::LibraryContext& context, QWidget* parent)
    : TF_Global_Form5(parent), m_context(context)
{
    setObjectName(QStringLiteral("F_DetailGrid5"));
    // Single border, system menu and minimize.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    Template_Separator1 = ToolBar1->addSeparator();
    Template_Separator1->setObjectName(QStringLiteral("Template_Separator1"));
    B_Novo = addSpeedButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                            QStringLiteral("Gravar e inserir um registro"));
    B_Grava =
        addSpeedButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"), QStringLiteral("Gravar e fechar a tela"));
    Template_Separator2 = ToolBar1->addSeparator();
    Template_Separator2->setObjectName(QStringLiteral("Template_Separator2"));
    B_Sair = addSpeedButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));
    ui::connectGuarded(B_Novo, &QToolButton::clicked, this, &TF_DetailGrid5::B_NovoClick);
    ui::connectGuarded(B_Grava, &QToolButton::clicked, this, &TF_DetailGrid5::B_GravaClick);
    ui::connectGuarded(B_Sair, &QToolButton::clicked, this, &TF_DetailGrid5::B_SairClick);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = menuItem(PopupMenu1, QStringLiteral("Novo1"), QStringLiteral("&Novo"), QKeySequence(Qt::Key_Insert));
    Grava1 =
        menuItem(PopupMenu1, QStringLiteral("Grava1"), QStringLiteral("&Grava"), QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Sair1 = menuItem(PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape));
    for (QAction* item : {Novo1, Grava1, Sair1}) {
        item->setShortcutContext(Qt::WindowShortcut);
        addAction(item); // the shortcuts work anywhere in the window
    }
    ui::connectGuarded(Novo1, &QAction::triggered, this, &TF_DetailGrid5::Novo1Click);
    ui::connectGuarded(Grava1, &QAction::triggered, this, &TF_DetailGrid5::Grava1Click);
    ui::connectGuarded(Sair1, &QAction::triggered, this, &TF_DetailGrid5::Sair1Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    // Its shortcuts act only where a descendant's grid takes the menu.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 =
        menuItem(PopupMenu2, QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"), QKeySequence(Qt::Key_Insert));
    Modifica1 =
        menuItem(PopupMenu2, QStringLiteral("Modifica1"), QStringLiteral("&Modifica"), QKeySequence(Qt::Key_Return));
    Exclui1 = menuItem(PopupMenu2, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                       QKeySequence(Qt::CTRL | Qt::Key_Delete));

    shell::TDataModule_Library* dataModule = context.DataModule_Library();
    siLang_F_DetailGrid5 =
        new ui::FormTranslation(this, dataModule ? &dataModule->siLangDispatcher_Main : nullptr, translations());
    siLang_F_DetailGrid5->setObjectName(QStringLiteral("siLang_F_DetailGrid5"));

    // Key preview: keys of the form's controls pass here first.
    m_keyPreview = std::make_unique<KeyPreview>(this, [this](QKeyEvent& key) { FormKeyPress(key); });
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

// ---------------------------------------------------------------- handlers

void TF_DetailGrid5::FormCreate()
{
    TF_Global_Form5::FormCreate();
    OnCommit = [](bool) {};
    OnCancel = [] {};
    FirstTabField = focusWidget();
}

void TF_DetailGrid5::FormShow()
{
    TF_Global_Form5::FormShow();
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::FormKeyPress(QKeyEvent& Key)
{
    // The record dialogs' kit grids are typed into cell by cell (the detail form's R-1050, R-4010
    // and R-4020 rows): Enter there ends a cell's edit and goes to the next column.
    if (applyEnterRule(this, Key, MemoEnter::KeepsEnter, KitGridEnter::NextColumn))
        Key.accept();
}

void TF_DetailGrid5::FormActivate()
{
    if (!SaveObjectsNow)
        return;
    const auto escreve = [this](QObject* component) {
        return std::find(m_escrita.begin(), m_escrita.end(), component) != m_escrita.end();
    };
    show();
    raise();
    // A view still in force gives its states back first, so they are kept, not the ones it set.
    desfazSomenteLeitura();
    TSavedObject form;
    form.SavedObject = this;
    form.SavedClass = QString::fromLatin1(metaObject()->className());
    form.OnShow = std::move(OnShow);
    OnShow = nullptr;
    SavedObjects.push_back(std::move(form));
    auto record = [this, &escreve](QObject* component) {
        TSavedObject saved;
        saved.SavedObject = component;
        saved.SavedClass = QString::fromLatin1(component->metaObject()->className());
        if (isSpeedButton(component) && component != B_Sair) {
            auto* button = static_cast<QWidget*>(component);
            saved.Enabled = button->isEnabled();
            button->setEnabled(false);
        } else if (isMenuItem(component) && component != Sair1) {
            auto* item = static_cast<QAction*>(component);
            saved.Enabled = item->isEnabled();
            item->setEnabled(false);
        } else if (isStandardGrid(component)) {
            auto* grid = static_cast<ui::DbGrid*>(component);
            saved.ReadOnly = grid->ReadOnly();
            grid->setReadOnly(true);
        } else if (auto* view = qobject_cast<ui::GridView*>(component)) {
            // Grid views and data editors go too: a view that takes typing is no view.
            saved.ReadOnly = !view->Editing();
            view->setEditing(false);
        } else if (isDataEditor(component) || escreve(component)) {
            auto* control = static_cast<QWidget*>(component);
            saved.Enabled = control->isEnabled();
            control->setEnabled(false);
        } else {
            return;
        }
        SavedObjects.push_back(std::move(saved));
    };
    visitComponents(this, record);
    SaveObjectsNow = false;
}

void TF_DetailGrid5::FormClose(CloseAction& Action)
{
    if (!MainTable || NO_Update || m_consulta)
        return;
    if (db::isEditing(*MainTable))
        ExecutaOnExit();
    // Only what was changed here is asked about: other changes the caller's query holds, pending
    // for its own Grava, are the caller's.
    const std::vector<db::Dataset*> grades = gradesPendentes();
    if (grades.empty() && !registroAlteradoAqui())
        return;
    const ui::DialogResult answer =
        m_context.dialogs().messageDlg(siLang_F_DetailGrid5->text(QStringLiteral("IDS_1")),
                                       ui::MsgDlgType::Confirmation,
                                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No | ui::MsgDlgBtn::Cancel);
    if (answer == ui::DialogResult::Yes) {
        Grava();
    } else if (answer == ui::DialogResult::No) {
        desfazAlteracoes(grades);
    } else {
        Action = CloseAction::None;
    }
}

void TF_DetailGrid5::B_NovoClick()
{
    ExecutaOnExit();
    Grava();
    Novo();
    // The descendant prepares the new record as on opening.
    if (OnShow)
        OnShow();
}

void TF_DetailGrid5::B_GravaClick()
{
    ExecutaOnExit();
    Grava();
    Fecha();
}

void TF_DetailGrid5::B_SairClick() { Fecha(); }

bool TF_DetailGrid5::Fecha()
{
    if (m_decidindoFechamento)
        return false; // its question is still open
    CloseAction action = CloseAction::Hide;
    bool decidido = false;
    {
        m_decidindoFechamento = true;
        struct Fim {
            bool& flag;
            ~Fim() { flag = false; }
        } fim{m_decidindoFechamento};
        // A failed save keeps the dialog open; the guard has shown the error.
        decidido = ui::guarded(this, [&] { FormClose(action); }) && action != CloseAction::None;
    }
    if (!decidido)
        return false;
    m_fechamentoDecidido = true;
    const bool fechou = close();
    m_fechamentoDecidido = false;
    return fechou;
}

void TF_DetailGrid5::Novo1Click() { B_Novo->click(); }
void TF_DetailGrid5::Grava1Click() { B_Grava->click(); }
void TF_DetailGrid5::Sair1Click() { B_Sair->click(); }

bool TF_DetailGrid5::event(QEvent* event)
{
    const bool handled = TF_Global_Form5::event(event);
    if (event->type() == QEvent::WindowActivate)
        ui::guarded(this, [this] { FormActivate(); });
    return handled;
}

void TF_DetailGrid5::closeEvent(QCloseEvent* event)
{
    if (m_fechamentoDecidido) {
        TF_Global_Form5::closeEvent(event);
        return;
    }
    // The window's close box and close() by code: decided outside the close event. While a
    // question of the form is open, another close waits for its answer.
    event->ignore();
    if (!m_decidindoFechamento)
        QMetaObject::invokeMethod(
            this, [this] { Fecha(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- entry operations

void TF_DetailGrid5::NovoRegistro(db::Query& MTable)
{
    MainTable = &MTable;
    leFlags();
    desfazSomenteLeitura();
    aplicaPermissoes();
    if (NO_Insert) {
        recusa(QStringLiteral("SemDireitoIncluir"));
        return;
    }
    Novo();
    ui::showModal(this);
    cancelaRegistroPendente();
}

void TF_DetailGrid5::AlteraRegistro(db::Query& MTable)
{
    MainTable = &MTable;
    leFlags();
    if (!OnShow && !SavedObjects.empty())
        OnShow = SavedObjects.front().OnShow;
    // A view still in force keeps its controls off until the next NovoRegistro.
    if (SavedObjects.empty())
        aplicaPermissoes();
    SaveObjectsNow = NO_Update;
    Altera();
    ui::showModal(this);
    cancelaRegistroPendente();
}

void TF_DetailGrid5::ExcluiRegistro(db::Query& MTable, bool Pergunta, int Retorno)
{
    leFlags();
    if (NO_Delete) {
        // Nothing asked, nothing deleted, the transaction left alone: only the reason told.
        recusa(QStringLiteral("SemDireitoExcluir"));
        return;
    }
    if (Pergunta)
        Retorno = static_cast<int>(m_context.dialogs().messageDlg(siLang_F_DetailGrid5->text(QStringLiteral("IDS_0")),
                                                                  ui::MsgDlgType::Confirmation,
                                                                  ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No));
    if (Retorno != static_cast<int>(ui::DialogResult::Yes))
        return;
    MainTable = &MTable;
    const db::Bookmark registro = MainTable->GetBookmark();
    std::vector<Descarte> descartes;
    try {
        inTransaction(
            *MainTable->database(),
            [&] {
                const GravacaoEmCurso gravacao(*MainTable);
                MainTable->Delete();
                aplicaDescartando(*MainTable, descartes, &registro);
                OnCommit(true);
            },
            [] {});
    } catch (const AlteracaoPendente&) {
        // The query's own write kept the deletion pending and said so: it stays, for Grava or
        // the next change.
        throw;
    } catch (...) {
        // Only this deletion is undone: other changes the caller's query holds stay its own.
        try {
            MainTable->revertRecord(registro);
        } catch (...) {
            // The deletion's own error is the one to report.
        }
        if (!descartes.empty())
            recusaPendente(descartes, false);
        throw;
    }
    MainTable->CommitUpdates();
    avisaDescartes(descartes);
}

void TF_DetailGrid5::ConsultaRegistro(db::Query& MTable)
{
    MainTable = &MTable;
    // Each of the four gets its own former state back.
    struct Estado {
        QPointer<QObject> componente;
        bool enabled;
    };
    auto enabled = [](QObject* o) {
        auto* action = qobject_cast<QAction*>(o);
        return action ? action->isEnabled() : static_cast<QWidget*>(o)->isEnabled();
    };
    auto setEnabled = [](QObject* o, bool on) {
        if (auto* action = qobject_cast<QAction*>(o))
            action->setEnabled(on);
        else
            static_cast<QWidget*>(o)->setEnabled(on);
    };
    std::vector<Estado> estados;
    for (QObject* o : std::initializer_list<QObject*>{B_Grava, B_Novo, Grava1, Novo1}) {
        estados.push_back({o, enabled(o)});
        setEnabled(o, false);
    }
    m_consulta = true;
    ui::showModal(this);
    m_consulta = false;
    for (const Estado& e : estados)
        if (e.componente)
            setEnabled(e.componente, e.enabled);
    // A view: what was typed is dropped, the caller's query goes back to browse.
    cancelaRegistroPendente();
}

// ---------------------------------------------------------------- operations on MainTable

void TF_DetailGrid5::Novo()
{
    if (NO_Insert) {
        recusa(QStringLiteral("SemDireitoIncluir"));
        throw core::Abort();
    }
    MainTable->Insert();
    tomaRegistro();
}

void TF_DetailGrid5::Altera()
{
    MainTable->Edit();
    tomaRegistro();
}

void TF_DetailGrid5::tomaRegistro()
{
    // Altera on an empty query inserts too.
    const bool inserindo = MainTable->State() == db::DataSetState::Insert;
    m_entrada.origem = inserindo ? Origem::Inserido : Origem::Existente;
    // A record being inserted has no cached state of its own yet.
    m_entrada.estado =
        !inserindo && MainTable->Active() ? MainTable->updateStatus() : db::UpdateStatus::Unmodified;
    m_entrada.valores.clear();
    for (int i = 0; i < MainTable->FieldCount(); ++i)
        m_entrada.valores.push_back(MainTable->Fields(i).Value());
    m_entrada.postado = false;
}

bool TF_DetailGrid5::difereDaEntrada() const
{
    const std::vector<core::Variant>& valores = m_entrada.valores;
    // Other columns than when taken: the record taken is no longer there to compare with.
    if (static_cast<int>(valores.size()) != MainTable->FieldCount())
        return false;
    const core::FormatSettings& fs = MainTable->formatSettings();
    for (int i = 0; i < MainTable->FieldCount(); ++i) {
        const db::Field& campo = MainTable->Fields(i);
        const core::Variant& antes = valores[static_cast<std::size_t>(i)];
        // Numbers and dates as the user reads them (1800 typed over 1800.0 is no change); a blob
        // by its bytes.
        const bool blob = campo.DataType() == db::FieldType::Blob || campo.DataType() == db::FieldType::Graphic;
        if (blob ? campo.Value() != antes : campo.Value().toString(fs) != antes.toString(fs))
            return true;
    }
    return false;
}

TF_DetailGrid5::Volta TF_DetailGrid5::voltaDoRegistro() const
{
    if (!MainTable->CachedUpdates() || !MainTable->Active())
        return Volta::Nada;
    const db::UpdateStatus estado = MainTable->updateStatus();
    if (m_entrada.origem == Origem::Inserido
        && (MainTable->State() == db::DataSetState::Insert || estado == db::UpdateStatus::Inserted)) {
        // Not stored yet, the record is all this dialog's: posted (a refused save), or typed into
        // (one that holds only its defaults is nothing to save).
        return estado == db::UpdateStatus::Inserted || difereDaEntrada() ? Volta::Reverte : Volta::Nada;
    }
    if (m_entrada.estado == db::UpdateStatus::Unmodified) {
        // Stored when taken (or since): whatever is cached or typed is this dialog's.
        return estado != db::UpdateStatus::Unmodified || shell::RegistroAlterado(MainTable) ? Volta::Reverte
                                                                                             : Volta::Nada;
    }
    // It held its caller's change when taken: only what differs from the record as taken is this
    // dialog's, typed or posted by a refused save (the cache holds it, whatever the edit shows).
    return m_entrada.postado || difereDaEntrada() ? Volta::Repoe : Volta::Nada;
}

void TF_DetailGrid5::desfazAlteracoes(const std::vector<db::Dataset*>& grades)
{
    if (MainTable->Active()) {
        switch (voltaDoRegistro()) {
        case Volta::Nada: MainTable->Cancel(); break;
        case Volta::Reverte: MainTable->revertRecord(MainTable->GetBookmark()); break;
        case Volta::Repoe: {
            MainTable->Cancel();
            // Nobody posts anything here: the cache gets back what it held, without the caller's
            // edit and post handlers (checks, defaults, writes of its own).
            const SemGatilhosDeEdicao semGatilhos(*MainTable);
            MainTable->Edit();
            for (int i = 0; i < MainTable->FieldCount(); ++i) {
                const core::Variant& antes = m_entrada.valores[static_cast<std::size_t>(i)];
                if (MainTable->Fields(i).Value() != antes)
                    MainTable->Fields(i).setValue(antes);
            }
            MainTable->Post();
            break;
        }
        }
    }
    for (db::Dataset* grade : grades)
        grade->CancelUpdates();
}

void TF_DetailGrid5::Grava()
{
    const bool registroNovo =
        MainTable->State() == db::DataSetState::Insert || MainTable->updateStatus() == db::UpdateStatus::Inserted;
    if (NO_Update && !registroNovo) {
        recusa(QStringLiteral("SemDireitoAlterar"));
        throw core::Abort();
    }
    // A grid's edit is posted first, on its own (its after-post writes it): posted inside the
    // save, it would count as written before the save commits.
    for (db::Dataset* grade : gradesPendentes())
        grade->CheckBrowseMode();
    const std::vector<db::Dataset*> grades = gradesPendentes();
    std::vector<Descarte> descartes;
    try {
        inTransaction(
            *MainTable->database(),
            [&] {
                const GravacaoEmCurso gravacao(*MainTable);
                m_entrada.postado = true;
                MainTable->Post();
                const db::Bookmark registro = MainTable->GetBookmark();
                aplicaDescartando(*MainTable, descartes, &registro);
                for (db::Dataset* grade : grades)
                    aplicaDescartando(*grade, descartes);
                OnCommit(false);
            },
            [this] {
                // Back in edit with the updates pending, so a later save can retry them.
                try {
                    MainTable->Edit();
                } catch (...) {
                    // The save's own error is the one to report.
                }
            });
    } catch (const db::ERecordConflict&) {
        // The record itself can never be stored as it stands: nothing waits for a retry.
        if (!descartes.empty())
            recusaPendente(descartes, false);
        throw;
    } catch (...) {
        if (!grades.empty() || !descartes.empty())
            recusaPendente(descartes, !grades.empty());
        throw;
    }
    MainTable->CommitUpdates();
    for (db::Dataset* grade : grades)
        grade->CommitUpdates();
    // Stored: what the dialog changes from here on is measured against the record as stored.
    tomaRegistro();
    avisaDescartes(descartes);
}

void TF_DetailGrid5::Cancela()
{
    if (MainTable && MainTable->Active())
        MainTable->CancelUpdates();
}

void TF_DetailGrid5::aplicaGrade(db::Dataset& grade)
{
    // Posted inside a save's transaction (an entry dialog's Grava on this grid's row): that save
    // writes the change and counts it stored only once it commits; written and counted here, a
    // save that then rolled back would leave it showing as stored.
    if (grade.SavedByTransaction())
        return;
    std::vector<Descarte> descartes;
    try {
        aplicaDescartando(grade, descartes);
    } catch (...) {
        recusaPendente(descartes);
    }
    grade.CommitUpdates();
    avisaDescartes(descartes);
}

void TF_DetailGrid5::aplicaDescartando(db::Dataset& ds, std::vector<Descarte>& descartes, const db::Bookmark* proprio)
{
    // The one place that tells a change no retry can store from one refused for now: a conflict
    // is dropped and the apply goes on with the others; anything else leaves them all pending.
    for (;;) {
        try {
            ds.ApplyUpdates();
            return;
        } catch (const db::ERecordConflict& conflito) {
            if (proprio && conflito.record() == *proprio)
                throw;
            descartes.push_back({conflito.what(), descreveLinha(ds, conflito)});
            ds.dropRecord(conflito.record());
        }
    }
}

QString TF_DetailGrid5::descreveLinha(db::Dataset& ds, const db::ERecordConflict& conflito) const
{
    std::vector<int> campos;
    for (const auto& [grade, nomes] : m_identificacoes)
        if (grade == &ds)
            for (const QString& nome : nomes)
                if (db::Field* f = ds.FindField(nome))
                    campos.push_back(f->Index());
    if (campos.empty())
        campos = conflito.keyFields();
    // Each field captioned as a grid of the form shows it.
    const auto titulo = [&](const db::Field& campo) {
        for (ui::GridView* g : findChildren<ui::GridView*>())
            if (g->dataSet() == &ds)
                for (int i = 0; i < g->ColumnCount(); ++i)
                    if (g->Columns(i).FieldName().compare(campo.FieldName(), Qt::CaseInsensitive) == 0
                        && !g->Columns(i).Caption().trimmed().isEmpty())
                        return g->Columns(i).Caption();
        return campo.DisplayLabel();
    };
    QStringList partes;
    for (int i : campos) {
        const db::Field& campo = ds.Fields(i);
        const core::Variant valor = static_cast<std::size_t>(i) < conflito.values().size()
            ? conflito.values()[static_cast<std::size_t>(i)]
            : core::Variant();
        partes << titulo(campo) + QStringLiteral(": ") + campo.displayTextOf(valor);
    }
    return partes.join(QStringLiteral(", "));
}

QStringList TF_DetailGrid5::textoDescartes(const std::vector<Descarte>& descartes) const
{
    QStringList linhas;
    for (const Descarte& d : descartes)
        linhas << siLang_F_DetailGrid5->text(QStringLiteral("AlteracaoDescartada")).arg(d.linha);
    return linhas;
}

void TF_DetailGrid5::avisaDescartes(const std::vector<Descarte>& descartes)
{
    if (descartes.empty())
        return;
    const std::exception_ptr aviso =
        std::make_exception_ptr(shell::ErroComAviso(core::Error(descartes.front().falha),
                                                    textoDescartes(descartes).join(QLatin1Char('\n')).toStdString()));
    // The other changes are stored: the caller goes on. No question waits while a transaction
    // holds the lock.
    const db::Database* banco = MainTable ? MainTable->database() : nullptr;
    if (banco && banco->InTransaction())
        QMetaObject::invokeMethod(
            this, [this, aviso] { ui::handleException(this, aviso); }, Qt::QueuedConnection);
    else
        ui::handleException(this, aviso);
}

void TF_DetailGrid5::identificaLinhas(db::Dataset& grade, QStringList campos)
{
    m_identificacoes.emplace_back(&grade, std::move(campos));
}

void TF_DetailGrid5::gradesDoRegistro(std::initializer_list<db::Dataset*> grades)
{
    m_grades.insert(m_grades.end(), grades.begin(), grades.end());
}

std::vector<db::Dataset*> TF_DetailGrid5::gradesPendentes() const
{
    std::vector<db::Dataset*> pendentes;
    for (db::Dataset* grade : m_grades)
        if (gradeAlterada(*grade))
            pendentes.push_back(grade);
    return pendentes;
}

bool TF_DetailGrid5::gradeAlterada(db::Dataset& grade)
{
    if (!grade.Active())
        return false;
    if (grade.UpdatesPending())
        return true;
    if (grade.State() == db::DataSetState::Insert)
        return grade.Modified();
    if (grade.State() != db::DataSetState::Edit || !grade.Modified())
        return false;
    const QSet<QString> escritos = camposEscritos(grade);
    for (int i = 0; i < grade.FieldCount(); ++i) {
        const db::Field& campo = grade.Fields(i);
        if ((escritos.isEmpty() || escritos.contains(campo.FieldName().toUpper()))
            && !(campo.Value() == campo.OldValue()))
            return true;
    }
    return false;
}

void TF_DetailGrid5::fechaGrade(db::Dataset& grade)
{
    // Closing would drop the change without a word, and the refusal said it stays pending.
    if (!gradeAlterada(grade))
        grade.Close();
}

void TF_DetailGrid5::reabreGrade(db::Dataset& grade)
{
    fechaGrade(grade);
    if (!grade.Active())
        grade.Open();
}

bool TF_DetailGrid5::decideAlteracaoGrade(db::Dataset& grade) { return decideAlteracoes({&grade}); }

bool TF_DetailGrid5::decideAlteracoesGrades() { return decideAlteracoes(m_grades); }

bool TF_DetailGrid5::decideAlteracoes(const std::vector<db::Dataset*>& grades)
{
    std::vector<db::Dataset*> alteradas;
    for (db::Dataset* grade : grades)
        if (gradeAlterada(*grade))
            alteradas.push_back(grade);
    if (alteradas.empty())
        return true;
    const ui::DialogResult answer =
        m_context.dialogs().messageDlg(siLang_F_DetailGrid5->text(QStringLiteral("IDS_1")),
                                       ui::MsgDlgType::Confirmation,
                                       ui::MsgDlgBtn::Yes | ui::MsgDlgBtn::No | ui::MsgDlgBtn::Cancel);
    if (answer == ui::DialogResult::Yes) {
        for (db::Dataset* grade : alteradas) {
            // The post writes it (the grid's after-post); a change already posted is written here.
            grade->CheckBrowseMode();
            if (grade->UpdatesPending())
                aplicaGrade(*grade);
        }
        return true;
    }
    if (answer == ui::DialogResult::No) {
        for (db::Dataset* grade : alteradas)
            grade->CancelUpdates(); // the edit too
        return true;
    }
    return false;
}

void TF_DetailGrid5::recusaPendente(const std::vector<Descarte>& descartes, bool pendente) const
{
    if (descartes.empty() && !pendente)
        throw;
    const QString texto = siLang_F_DetailGrid5->text(QStringLiteral("AlteracaoPendente"));
    // The notices after the failure's own text: those it carries already (a grid's own write met
    // inside this save), the changes dropped, and last whether the change stays pending.
    const auto relanca = [&](const core::Error& falha, QStringList avisos, bool fica) {
        avisos.removeAll(texto);
        for (const QString& linha : textoDescartes(descartes))
            if (!avisos.contains(linha))
                avisos << linha;
        if (fica)
            avisos << texto;
        const std::string aviso = avisos.join(QLatin1Char('\n')).toStdString();
        if (fica)
            throw AlteracaoPendente(falha, aviso);
        throw shell::ErroComAviso(falha, aviso);
    };
    // Anything but the system's own failures (the silent abort among them) goes on as it was.
    try {
        throw;
    } catch (const shell::ErroComAviso& e) {
        relanca(core::Error(e.falha(), e.technical()),
                QString::fromStdString(e.aviso()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                pendente || dynamic_cast<const AlteracaoPendente*>(&e));
    } catch (const core::Error& e) {
        relanca(e, {}, pendente);
    }
    throw; // unreachable: relanca always throws
}

void TF_DetailGrid5::ExecutaOnExit()
{
    const QPointer<QWidget> focused = focusWidget();
    auto* edit = qobject_cast<ui::DbEdit*>(focused.data());
    struct Refocus {
        const QPointer<QWidget>& control;
        ~Refocus()
        {
            if (control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
                control->setFocus(Qt::OtherFocusReason);
        }
    } refocus{focused};
    if (!focused)
        return;
    {
        // The exit handler is detached while the edit loses the focus and writes its text.
        const QSignalBlocker detached(edit);
        focused->clearFocus();
    }
    if (edit && focused)
        emit edit->exited(); // once, the edit box as sender
}

void TF_DetailGrid5::CliqueTitulo(ui::GridColumn& Column)
{
    const ui::HourglassCursor hourglass;
    auto* query = dynamic_cast<db::Query*>(Column.view().dataSet());
    if (!query)
        return;
    // Read before the text changes: closing the query drops the grid's columns, this one too.
    QString campo = Column.FieldName();
    db::SqlStrings& sql = query->SQL();
    const int marcador = sql.lastIndexContaining(QStringLiteral("/* Clausula ORDER BY */"));
    // A marker on the very first line counts as absent.
    if (marcador > 0) {
        while (sql.Count() > marcador)
            sql.Delete(sql.Count() - 1);
    } else {
        sql.Add(QStringLiteral("/* Clausula WHERE */"));
    }
    sql.Add(QStringLiteral("/* Clausula ORDER BY */"));
    sql.Add(QStringLiteral("ORDER BY \"") + campo.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
    query->Open();
}

// ---------------------------------------------------------------- private

void TF_DetailGrid5::leFlags()
{
    const Permissoes flags = lePermissoes(m_context);
    NO_Insert = flags.NO_Insert;
    NO_Update = flags.NO_Update;
    NO_Delete = flags.NO_Delete;
}

void TF_DetailGrid5::aplicaPermissoes()
{
    // The dialog's own ways to insert and delete follow the rights, not only the list's buttons.
    B_Novo->setEnabled(!NO_Insert);
    Novo1->setEnabled(!NO_Insert);
    Adiciona1->setEnabled(!NO_Insert);
    Exclui1->setEnabled(!NO_Delete);
}

void TF_DetailGrid5::desfazSomenteLeitura()
{
    for (int i = 0; i < SavedObjectsCount(); ++i) {
        TSavedObject& saved = SavedObjects[i];
        if (i == 0) {
            OnShow = std::move(saved.OnShow);
            continue;
        }
        if (!saved.SavedObject)
            continue; // freed since
        if (saved.SavedClass == QLatin1String(ui::SpeedButton::staticMetaObject.className()))
            static_cast<QWidget*>(saved.SavedObject.data())->setEnabled(saved.Enabled);
        else if (saved.SavedClass == QLatin1String(QAction::staticMetaObject.className()))
            static_cast<QAction*>(saved.SavedObject.data())->setEnabled(saved.Enabled);
        else if (saved.SavedClass == QLatin1String(ui::DbGrid::staticMetaObject.className()))
            static_cast<ui::DbGrid*>(saved.SavedObject.data())->setReadOnly(saved.ReadOnly);
        else if (auto* view = qobject_cast<ui::GridView*>(saved.SavedObject.data()))
            view->setEditing(!saved.ReadOnly);
        else if (auto* control = qobject_cast<QWidget*>(saved.SavedObject.data()))
            control->setEnabled(saved.Enabled); // a data editor or a descendant's writing control
    }
    SavedObjects.clear();
    SaveObjectsNow = false;
}

void TF_DetailGrid5::marcaEscrita(std::initializer_list<QWidget*> controles)
{
    for (QWidget* controle : controles)
        m_escrita.emplace_back(controle);
}

void TF_DetailGrid5::recusa(const QString& chave)
{
    m_context.dialogs().messageDlg(siLang_F_DetailGrid5->text(chave), ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
}

void TF_DetailGrid5::cancelaRegistroPendente()
{
    if (MainTable && MainTable->Active() && db::isEditing(*MainTable))
        MainTable->Cancel();
}

} // namespace forms
