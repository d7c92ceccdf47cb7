/*
 * Checks that the company typed or chosen for an establishment shares the CNPJ root of the
 * apportionment company, and holds the row back while it does not. The editor writes only whole
 * numbers or blanks to the row, so the check reads the editor's own text and then looks the
 * company up with the same root condition the lookup list uses. A refusal sets a flag that the
 * wrapped before-post handler tests, and a later check clears it. The object must be destroyed
 * while the data source and the editor still exist, since its destructor touches both.
 */
#include "reinf/forms/EmpresaEstabelecimento.h"

#include <QLabel>

#include "platform/core/Errors.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/Dialogs.h"

namespace reinf {

// The text needs the alias E in the outer query and a value bound to :empresa_apuracao. Only the
// first 8 characters count: 12345678000195 and 12345678000276 both give 12345678 and match. If the
// bound company does not exist the subquery is Null, and no company matches.
QString condicaoRaizEmpresa()
{
    return QStringLiteral("SUBSTR(KAVRO.SO_NUMERO(E.CGC), 1, 8) = (SELECT SUBSTR(KAVRO.SO_NUMERO(A.CGC), 1, 8)\n"
                          "         FROM KAVRO_FIS.EMPRESA A WHERE A.CODIGO_EMPRESA = :empresa_apuracao)");
}

void EditCodigo::writeText(db::Field& field, const QString& text) const
{
    // " 12 " and an empty text reach the field, the latter so that a code can be erased. "-" or
    // "12a" leaves the field at its former value.
    bool inteiro = false;
    text.trimmed().toLongLong(&inteiro);
    if (inteiro || text.trimmed().isEmpty())
        DbEdit::writeText(field, text);
}

namespace {

// The companies sharing the apportionment company's CNPJ root (its first 8 digits).
QString empresasDaRaiz()
{
    return QStringLiteral("SELECT E.CODIGO_EMPRESA, E.RAZAO_SOCIAL FROM KAVRO_FIS.EMPRESA E\n WHERE ")
        + condicaoRaizEmpresa();
}

} // namespace

EmpresaEstabelecimento::EmpresaEstabelecimento(db::DataSource& estabelecimento, double codigoEmpresaApuracao)
    : m_estabelecimento(estabelecimento), m_empresaApuracao(codigoEmpresaApuracao)
{
    // The original only warned: an establishment outside the company group was stored.
    db::Dataset* ds = m_estabelecimento.DataSet();
    // The handler found here is kept and runs after the lock's test, so it is not called for a
    // refused row.
    m_antesDeGravar = ds->BeforePost;
    ds->BeforePost = [this](db::Dataset& d) {
        if (m_recusada)
            throw core::Abort();
        if (m_antesDeGravar)
            m_antesDeGravar(d);
    };
}

EmpresaEstabelecimento::~EmpresaEstabelecimento()
{
    // The wrapper captures this object and must not outlive it. Putting back the saved handler
    // also discards one assigned since the constructor ran, so nested wrappers have to be undone
    // in reverse order.
    if (db::Dataset* ds = m_estabelecimento.DataSet())
        ds->BeforePost = m_antesDeGravar;
    if (m_editor)
        m_editor->setDataSource(nullptr);
}

ui::DbEdit* EmpresaEstabelecimento::criaEditor(QWidget* parent)
{
    m_editor = new EditCodigo(parent);
    m_editor->setObjectName(QStringLiteral("edtEmpresa"));
    m_editor->setDataSource(&m_estabelecimento);
    m_editor->setDataField(QStringLiteral("CODIGO_EMPRESA"));
    return m_editor;
}

QString EmpresaEstabelecimento::consultaPesquisa() const
{
    return empresasDaRaiz() + QStringLiteral(" ORDER BY E.CODIGO_EMPRESA");
}

forms::ValoresParametros EmpresaEstabelecimento::valoresPesquisa() const
{
    return {{QStringLiteral("empresa_apuracao"), core::Variant(m_empresaApuracao)}};
}

void EmpresaEstabelecimento::escolhida(const core::Variant& codigo, ui::Dialogs& dialogos)
{
    if (codigo.isNull())
        return;
    db::Dataset& ds = *m_estabelecimento.DataSet();
    if (!db::isEditing(ds))
        ds.Edit();
    // The code goes into the row first because the check reads the bound editor, which must show
    // the new code by then.
    ds.FieldByName(QStringLiteral("CODIGO_EMPRESA")).setValue(codigo);
    verifica(dialogos);
}

void EmpresaEstabelecimento::mostraNome()
{
    if (nome)
        nome->setText(m_estabelecimento.DataSet()->FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString());
}

void EmpresaEstabelecimento::verifica(ui::Dialogs& dialogos)
{
    db::Dataset& ds = *m_estabelecimento.DataSet();
    // The label follows the check even while the row is only being browsed; the field is written
    // only in edit or insert.
    const auto defineNome = [&](const core::Variant& valor) {
        if (db::isEditing(ds))
            ds.FieldByName(QStringLiteral("RAZAO_SOCIAL")).setValue(valor);
        if (nome)
            nome->setText(valor.toString());
    };
    // Ends in a throw, so the code after a call to it runs only for input that passed. The flag is
    // set first and stays set after the abort, until another check starts.
    const auto recusa = [&](const char* texto) {
        m_recusada = true;
        defineNome(core::Variant());
        dialogos.messageBox(QString::fromUtf8(texto), QString::fromUtf8("Informações do estabelecimento"),
                            ui::MessageIcon::Error, ui::MessageButtons::OK);
        if (m_editor)
            m_editor->setFocus();
        throw core::Abort();
    };
    m_recusada = false;
    const QString texto =
        m_editor ? m_editor->text().trimmed() : ds.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsString();
    if (texto.isEmpty()) {
        defineNome(core::Variant());
        return;
    }
    bool inteiro = false;
    const qlonglong codigo = texto.toLongLong(&inteiro);
    if (!inteiro)
        recusa("Náo foi informada uma empresa válida!");
    // The cast requires the data source's dataset to be a db::Query, as only that gives the
    // connection here.
    const core::Variant razao = razaoSocialNaRaiz(*static_cast<db::Query*>(&ds)->database(), m_empresaApuracao, codigo);
    if (razao.isNull())
        recusa("Não foi encontrada a empresa informada!");
    defineNome(razao);
}

core::Variant razaoSocialNaRaiz(db::Database& banco, double empresaApuracao, qlonglong codigo)
{
    db::Query consulta(&banco);
    // The base text ends inside its WHERE clause, so one more AND narrows the group to a single
    // code.
    consulta.SQL().setText(empresasDaRaiz() + QStringLiteral(" AND E.CODIGO_EMPRESA = :codigo_empresa"));
    consulta.ParamByName(QStringLiteral("empresa_apuracao")).setValue(core::Variant(empresaApuracao));
    consulta.ParamByName(QStringLiteral("codigo_empresa")).setValue(core::Variant(codigo));
    consulta.Open();
    return consulta.IsEmpty() ? core::Variant() : consulta.FieldByName(QStringLiteral("RAZAO_SOCIAL")).Value();
}

} // namespace reinf
