// The shared part of the R-4040 and R-4080 entry dialogs.
#include "reinf/forms/DialogoDirf.h"

#include <QKeyEvent>
#include <QToolButton>

#include "platform/ui/DbEdit.h"
#include "platform/ui/Guard.h"

namespace reinf {

// Ties the company and income-nature editors to their search and check, which m_entrada carries
// out. A key press goes through eventFilter to the editor's key handler, which passes it on with
// the matching lookup button; a click opens the search, and the search gets the exit handler as
// its callback, so picked and typed codes share one check. The derived dialog must create the
// editors and buttons before it calls ligaEmpresaENatureza, because the pointers start null.
DialogoDirf::DialogoDirf(shell::LibraryContext& context, QWidget* pOwner, db::DataSource& registro,
                         double pCodigoEmpresa, Naturezas naturezas)
    : TF_DetailGrid5(context, pOwner), m_entrada(context, registro, pCodigoEmpresa, this), m_registro(registro),
      m_naturezas(std::move(naturezas))
{
}

// Members are destroyed only after this body, so m_entrada and m_teclas still exist during the
// call.
DialogoDirf::~DialogoDirf() { EntradaDirf::soltaEditores(this); }

QToolButton* DialogoDirf::botao(const char* nome)
{
    auto* b = new QToolButton(clientArea());
    b->setObjectName(QLatin1String(nome));
    b->setText(QStringLiteral("..."));
    // A click leaves the focus in the code editor, so opening the lookup does not begin by leaving
    // that editor.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

ui::DbEdit* DialogoDirf::mostrado(const char* nome, const char* campo)
{
    auto* e = liga(new ui::DbEdit(clientArea()), nome, campo);
    e->setReadOnly(true);
    // Read-only alone would still let Tab and clicks stop here.
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

void DialogoDirf::ligaTecla(ui::DbEdit* editor, std::function<void(QKeyEvent&)> handler)
{
    editor->installEventFilter(this);
    m_teclas.emplace_back(editor, std::move(handler));
}

void DialogoDirf::ligaEmpresaENatureza()
{
    ligaTecla(Edit_CodigoEmpresa, [this](QKeyEvent& k) { Edit_CodigoEmpresaKeyDown(k); });
    ligaTecla(Edit_CodigoNaturezaRendimento, [this](QKeyEvent& k) { Edit_CodigoNaturezaRendimentoKeyDown(k); });
    ui::connectGuarded(SpB_CodigoEmpresa, &QToolButton::clicked, this, &DialogoDirf::SpB_CodigoEmpresaClick);
    ui::connectGuarded(Edit_CodigoEmpresa, &ui::DbEdit::exited, this, &DialogoDirf::Edit_CodigoEmpresaExit);
    ui::connectGuarded(SpB_NaturezaRendimento, &QToolButton::clicked, this, &DialogoDirf::SpB_NaturezaRendimentoClick);
    ui::connectGuarded(Edit_CodigoNaturezaRendimento, &ui::DbEdit::exited, this,
                       &DialogoDirf::Edit_CodigoNaturezaRendimentoExit);
}

// The code editors' key-down handlers see their keys first.
bool DialogoDirf::eventFilter(QObject* watched, QEvent* event)
{
    // The first entry for the editor returns, so a second handler registered for the same editor
    // would not run. Other events, and keys of unregistered objects, go to the base class.
    if (event->type() == QEvent::KeyPress)
        for (const auto& [editor, handler] : m_teclas)
            if (watched == editor)
                return EntradaDirf::teclaDoEditor(this, *static_cast<QKeyEvent*>(event), handler);
    return TF_DetailGrid5::eventFilter(watched, event);
}

void DialogoDirf::Edit_CodigoEmpresaKeyDown(QKeyEvent& Key) { EntradaDirf::teclaPesquisa(Key, SpB_CodigoEmpresa); }

void DialogoDirf::Edit_CodigoNaturezaRendimentoKeyDown(QKeyEvent& Key)
{
    EntradaDirf::teclaPesquisa(Key, SpB_NaturezaRendimento);
}

void DialogoDirf::SpB_CodigoEmpresaClick()
{
    // Code and name: the name is searched.
    m_entrada.pesquisa(Edit_CodigoEmpresa, QStringLiteral("CODIGO_EMPRESA"), m_entrada.sqlPesquisaEmpresa(), 2,
                       m_entrada.valoresEmpresa(), [this] { Edit_CodigoEmpresaExit(); });
}

void DialogoDirf::Edit_CodigoEmpresaExit() { m_entrada.verificaEmpresa(Edit_CodigoEmpresa); }

void DialogoDirf::SpB_NaturezaRendimentoClick()
{
    // The search takes the same group and exception as the exit check, so both work from one rule;
    // no parameter values are passed.
    m_entrada.pesquisa(Edit_CodigoNaturezaRendimento, QStringLiteral("CODIGO_NATUREZA_RENDIMENTO"),
                       EntradaDirf::sqlPesquisaNatureza(m_naturezas.grupo, m_naturezas.excecao), 2, {},
                       [this] { Edit_CodigoNaturezaRendimentoExit(); });
}

void DialogoDirf::Edit_CodigoNaturezaRendimentoExit()
{
    m_entrada.verificaNatureza(Edit_CodigoNaturezaRendimento, m_naturezas.grupo, m_naturezas.excecao,
                               m_naturezas.foraDoGrupo);
}

} // namespace reinf
