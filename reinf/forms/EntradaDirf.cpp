/*
 * Runs the exit checks and lookups of two code editors on a shared row, and blocks the row's post
 * while a check stands refused. Each check reads the editor's text, queries the database, and
 * either clears its own bit in a mask and writes the code with its description, or calls the
 * refusal, which sets the bit and aborts. The wrapped before-post handler aborts while the mask is
 * not zero. A lookup writes the chosen code to the row and then runs the same exit check, so typed
 * and chosen codes follow one path.
 */
#include "reinf/forms/EntradaDirf.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

#include "forms/TF_PesquisaGlobal5.h"
#include "platform/core/Errors.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "reinf/forms/EmpresaEstabelecimento.h"
#include "shell/LibraryContext.h"

namespace reinf {

EntradaDirf::EntradaDirf(shell::LibraryContext& context, db::DataSource& registro, double empresaApuracao,
                         QObject* parent)
    : QObject(parent), m_context(context), m_registro(registro), m_empresaApuracao(empresaApuracao)
{
    db::Dataset& ds = *m_registro.DataSet();
    m_antesDeGravar = ds.BeforePost;
    // One outstanding bit is enough to stop the post: with Empresa (1) and Natureza (2) both
    // refused the mask is 3, and accepting the company leaves 2, which still aborts. The earlier
    // handler runs only once the mask is zero.
    ds.BeforePost = [this](db::Dataset& d) {
        if (m_recusadas != 0)
            throw core::Abort();
        if (m_antesDeGravar)
            m_antesDeGravar(d);
    };
    Pesquisa = [this](const QString& sql, int resultado, int campo, int operador,
                      const forms::ValoresParametros& valores) {
        // The cast gives a null owner when the parent is not a widget.
        auto janela = forms::Create<forms::TF_PesquisaGlobal5>(m_context, qobject_cast<QWidget*>(this->parent()));
        return janela->Open(sql, resultado, campo, operador, forms::pgWordSearch, QString(), valores);
    };
}

// The wrapper captures this object, so the earlier handler has to be back before the object goes.
// The dataset may already be detached, hence the test.
EntradaDirf::~EntradaDirf()
{
    if (db::Dataset* ds = m_registro.DataSet())
        ds->BeforePost = m_antesDeGravar;
}

db::Dataset& EntradaDirf::registro() const { return *m_registro.DataSet(); }

// Valid only while the row's dataset is a db::Query, because the cast is not checked.
db::Database& EntradaDirf::banco() const { return *static_cast<db::Query&>(registro()).database(); }

void EntradaDirf::define(const QString& campo, const core::Variant& valor)
{
    db::Dataset& ds = registro();
    if (!db::isEditing(ds))
        ds.Edit();
    ds.FieldByName(campo).setValue(valor);
}

void EntradaDirf::teclaPesquisa(QKeyEvent& Key, QAbstractButton* botao)
{
    if (Key.key() != Qt::Key_F3)
        return;
    // Accepting the key is what teclaDoEditor reports as handled. It comes before the click, so
    // the key counts as taken even if the lookup ends in an exception.
    Key.accept();
    botao->click();
}

bool EntradaDirf::teclaDoEditor(QObject* dialogo, QKeyEvent& tecla, const std::function<void(QKeyEvent&)>& handler)
{
    // Qt creates key events already accepted, so the flag is lowered before the handler runs;
    // otherwise every key would look handled. The former state is put back afterwards, and the
    // result travels only in the return value.
    const bool antes = tecla.isAccepted();
    tecla.ignore();
    ui::guarded(dialogo, [&] { handler(tecla); });
    const bool tratada = tecla.isAccepted();
    tecla.setAccepted(antes);
    return tratada;
}

void EntradaDirf::soltaEditores(QWidget* dialogo)
{
    // The search goes through all nested children but finds just these two editor classes. Another
    // kind of bound widget added to a dialog needs its own loop.
    for (ui::DbEdit* e : dialogo->findChildren<ui::DbEdit*>())
        e->setDataSource(nullptr);
    for (ui::DbMemo* m : dialogo->findChildren<ui::DbMemo*>())
        m->setDataSource(nullptr);
}

void EntradaDirf::pesquisa(ui::DbEdit* editor, const QString& campo, const QString& sql, int coluna,
                           const forms::ValoresParametros& valores, const std::function<void()>& saida)
{
    editor->setFocus(Qt::OtherFocusReason);
    const core::Variant escolhido = Pesquisa(sql, 1, coluna, 3, valores);
    // A cancelled lookup changes neither the row nor a refusal already standing.
    if (escolhido.isNull())
        return;
    define(campo, escolhido);
    // Runs after the code is in the row, so that the check can read it from the bound editor and
    // fill in the description.
    saida();
}

QString EntradaDirf::sqlPesquisaEmpresa() const
{
    return QString::fromUtf8("SELECT E.CODIGO_EMPRESA \"Código\", E.RAZAO_SOCIAL \"Razão Social\"\n"
                             "  FROM KAVRO_FIS.EMPRESA E\n WHERE ")
        + condicaoRaizEmpresa() + QStringLiteral("\n ORDER BY E.CODIGO_EMPRESA");
}

forms::ValoresParametros EntradaDirf::valoresEmpresa() const
{
    return {{QStringLiteral("empresa_apuracao"), core::Variant(m_empresaApuracao)}};
}

QString EntradaDirf::sqlPesquisaNatureza(int grupo, std::optional<int> excecao)
{
    // The parentheses keep the ATIVA test over both alternatives. With grupo 5 and excecao 12 the
    // filter reads N.ATIVA = 1 AND (N.GRUPO = 5 OR N.CODIGO_NATUREZA_RENDIMENTO = 12).
    QString sql = QString::fromUtf8("SELECT N.CODIGO_NATUREZA_RENDIMENTO \"Código\", SUBSTR(N.DESCRICAO, 1, 190) "
                                    "\"Descrição\"\n  FROM KAVRO_FIS.NATUREZA_RENDIMENTOS N\n"
                                    " WHERE N.ATIVA = 1 AND (N.GRUPO = %1")
                      .arg(grupo);
    if (excecao)
        sql += QStringLiteral(" OR N.CODIGO_NATUREZA_RENDIMENTO = %1").arg(*excecao);
    return sql + QStringLiteral(")\n ORDER BY N.CODIGO_NATUREZA_RENDIMENTO");
}

QString EntradaDirf::codigo(const ui::DbEdit* editor) { return editor->text().trimmed(); }

void EntradaDirf::recusa(Verificacao verificacao, const QString& texto, const QString& limpa, ui::DbEdit* editor)
{
    // The bit is set before the message and the throw, so the row is already locked when the user
    // sees the warning. The description is cleared only in a row being edited; a browsed row is
    // not put in edit for it.
    m_recusadas |= verificacao;
    if (db::isEditing(registro()))
        registro().FieldByName(limpa).Clear();
    m_context.dialogs().messageDlg(texto, ui::MsgDlgType::Warning, ui::MsgDlgBtn::OK);
    // A hidden or disabled editor cannot take the focus.
    if (editor && editor->isEnabled() && editor->isVisible())
        editor->setFocus(Qt::OtherFocusReason);
    throw core::Abort();
}

void EntradaDirf::verificaEmpresa(ui::DbEdit* editor)
{
    const QString texto = codigo(editor);
    // An empty code is accepted and lifts an earlier refusal, with the code and name both set to
    // Null.
    if (texto.isEmpty()) {
        aceita(Empresa);
        define(QStringLiteral("CODIGO_EMPRESA"), core::Variant());
        define(QStringLiteral("RAZAO_SOCIAL"), core::Variant());
        return;
    }
    bool inteiro = false;
    const qlonglong numero = texto.toLongLong(&inteiro);
    // A text such as "12a" skips the query and meets the same refusal as an unknown company.
    const core::Variant razao = inteiro ? razaoSocialNaRaiz(banco(), m_empresaApuracao, numero) : core::Variant();
    if (razao.isNull())
        recusa(Empresa,
               QString::fromUtf8("Atenção! Empresa ") + texto + QString::fromUtf8(" inválida ou não cadastrada."),
               QStringLiteral("RAZAO_SOCIAL"), editor);
    aceita(Empresa);
    define(QStringLiteral("CODIGO_EMPRESA"), core::Variant(numero));
    define(QStringLiteral("RAZAO_SOCIAL"), razao);
}

void EntradaDirf::verificaNatureza(ui::DbEdit* editor, int grupo, std::optional<int> excecao, const QString& textoGrupo)
{
    const QString texto = codigo(editor);
    if (texto.isEmpty()) {
        aceita(Natureza);
        define(QStringLiteral("DESCRICAO"), core::Variant());
        return;
    }
    bool inteiro = false;
    const qlonglong numero = texto.toLongLong(&inteiro);
    db::Query q(&banco());
    q.SQL().setText(
        QStringLiteral("SELECT SUBSTR(N.DESCRICAO, 1, 190) DESCRICAO, N.GRUPO\n"
                       "  FROM KAVRO_FIS.NATUREZA_RENDIMENTOS N WHERE N.CODIGO_NATUREZA_RENDIMENTO = :codigo"));
    // Null equals nothing in SQL, so a text that is no number finds no row and falls into the
    // refusal below.
    q.ParamByName(QStringLiteral("codigo")).setValue(inteiro ? core::Variant(numero) : core::Variant());
    q.Open();
    if (q.IsEmpty())
        recusa(Natureza,
               QString::fromUtf8("Atenção! Código Natureza Rendimento ") + texto
                   + QString::fromUtf8(" inválido ou não cadastrado."),
               QStringLiteral("DESCRICAO"), editor);
    // With grupo 5 and excecao 12, code 12 passes even if it belongs to group 7, while code 13 of
    // group 7 is refused.
    if (q.FieldByName(QStringLiteral("GRUPO")).AsInteger() != grupo && (!excecao || numero != *excecao))
        recusa(Natureza, textoGrupo, QStringLiteral("DESCRICAO"), editor);
    aceita(Natureza);
    define(QStringLiteral("CODIGO_NATUREZA_RENDIMENTO"), core::Variant(numero));
    define(QStringLiteral("DESCRICAO"), q.FieldByName(QStringLiteral("DESCRICAO")).Value());
}

} // namespace reinf
